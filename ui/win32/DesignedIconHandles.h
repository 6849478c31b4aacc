// SPDX-License-Identifier: MIT
// The designed computer icon as icon handles of the system.
#pragma once

#include "ui/win32/GdiObjects.h"

namespace vellmark::win32_ui {

// The computer icon, 16 or 32 pixels square (any size but 16 gives 32);
// null when the system cannot make it.
UniqueIcon ComputerIconHandle(int size);

} // namespace vellmark::win32_ui
