// SPDX-License-Identifier: MIT
// The one way into the Windows headers. Every file that calls Windows
// includes this header and no Windows header of its own.
//
// The headers define many names as macros for their A/W or K32 forms, and
// ten of those are the names of System's methods (PostMessage, GetClassName,
// EnumProcesses, ...). They are undefined here, so that System is spelled
// the same everywhere; the backend calls the W or K32 functions by their
// full names (K32EnumProcesses is the function that psapi's EnumProcesses
// is on every system this program runs on).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2
#endif

// windows.h first: the others build on its types.
// clang-format off
#include <windows.h>
#include <objbase.h>
#include <ole2.h>
#include <olectl.h>
#include <commctrl.h>
#include <psapi.h>
#include <shellapi.h>
// clang-format on

// Names of the seam that the headers take as macros.
#undef EnumProcesses
#undef EnumProcessModules
#undef FormatMessage
#undef GetClassName
#undef GetModuleBaseName
#undef GetModuleFileNameEx
#undef GetModuleInformation
#undef GetProcessMemoryInfo
#undef GetSystemDirectory
#undef GetWindowLong
#undef PostMessage
#undef QueryFullProcessImageName
