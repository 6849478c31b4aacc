// SPDX-License-Identifier: MIT
// The system of the machine the program runs on: one instance for the life
// of the program.
#pragma once

#include "platform/System.h"

namespace vellmark {

System& NativeSystem();

// Lets the native system start reading what it will soon be asked about
// the running processes, while the program makes its window; the first
// call that needs it waits for it. Nothing where it would not pay.
void LookAheadAtProcesses();

} // namespace vellmark
