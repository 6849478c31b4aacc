// SPDX-License-Identifier: MIT
// The designed computer icon as Qt images.
#pragma once

#include <QIcon>
#include <QImage>

namespace vellmark {

// 16 or 32 pixels square.
QImage ComputerImage(int size);
// The main window's icon: both sizes.
QIcon ComputerWindowIcon();

} // namespace vellmark
