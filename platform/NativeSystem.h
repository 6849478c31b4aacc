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

// Lets the native system keep as many files open as the system allows the
// program, where it keeps files open on processes; the programs it
// launches from then on get the limit the program started with. Called
// first thing at start.
void RaiseOpenFileLimit();

} // namespace vellmark
