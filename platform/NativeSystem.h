// SPDX-License-Identifier: MIT
// The system of the machine the program runs on: one instance for the life
// of the program.
#pragma once

#include "platform/System.h"

namespace vellmark {

System& NativeSystem();

} // namespace vellmark
