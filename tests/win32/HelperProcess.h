// SPDX-License-Identifier: MIT
// The tests' own Win32 helper programs (helpers/), started by a test and
// ended by it: each helper watches the test that started it and ends with
// it, and the object terminates its helper when it goes.
#pragma once

#include "platform/win32/WindowsApi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellmark::win32_testing {

// The helper programs and the classes of their windows.
inline constexpr wchar_t kCloses[] = L"vellmark-test-Closes.exe";
inline constexpr wchar_t kIgnores[] = L"vellmark-test-Ignores.exe";
inline constexpr wchar_t kOwned[] = L"vellmark-test-Owned.exe";
inline constexpr wchar_t kHidden[] = L"vellmark-test-Hidden.exe";
inline constexpr wchar_t kWaiting[] = L"vellmark-test-Waiting.exe";

inline constexpr wchar_t kClosesClass[] = L"VellmarkCloses";
inline constexpr wchar_t kIgnoresClass[] = L"VellmarkIgnores";
inline constexpr wchar_t kOwnerClass[] = L"VellmarkOwner";
inline constexpr wchar_t kOwnedClass[] = L"VellmarkOwned";
inline constexpr wchar_t kHiddenClass[] = L"VellmarkHidden";

// Exit codes of the window helpers (helpers/HelperWindow.h).
inline constexpr DWORD kMainClosed = 40;
inline constexpr DWORD kOwnedAsked = 41;

std::string Utf8(std::wstring_view text);

// The full path of a helper program.
std::wstring HelperPath(const wchar_t* program);
// The command line that starts a helper for this test process.
std::wstring HelperCommandLine(const wchar_t* program);

// Whether this process can make windows: under wine only with a display.
bool HasDisplay();

// A top-level window of the process with the class, or null.
HWND FindWindowOf(DWORD pid, const wchar_t* className);

class HelperProcess {
public:
    // Starts the helper with the show-window code and returns once it is
    // ready: its window with readyClass is there, or, without one, its
    // system libraries are loaded. With onlyRights, the process grants
    // everyone those rights and no others (the test keeps its own handle).
    // Throws std::runtime_error when the helper does not get ready.
    HelperProcess(const wchar_t* program, const wchar_t* readyClass = nullptr,
                  int show = SW_SHOWNORMAL, std::optional<DWORD> onlyRights = std::nullopt);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    std::int32_t Pid() const { return static_cast<std::int32_t>(info_.dwProcessId); }
    HWND Window(const wchar_t* className) const {
        return FindWindowOf(info_.dwProcessId, className);
    }
    // The exit code once the helper has ended within the time.
    std::optional<DWORD> AwaitExit(DWORD milliseconds = 20000);
    bool Running();
    // Terminates it now and waits until it has gone.
    void Terminate();

private:
    PROCESS_INFORMATION info_{};
};

} // namespace vellmark::win32_testing
