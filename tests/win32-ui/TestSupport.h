// SPDX-License-Identifier: MIT
// What the tests of the Win32 windows share: pumping messages, a helper
// window program as a child process, real mouse input, and screenshots.
#pragma once

#include "platform/win32/WindowsApi.h"
#include "tests/support/Await.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellmark::win32_ui_test {

// Handles this thread's messages for about that long.
void PumpFor(std::chrono::milliseconds duration);
// Pumps until the condition holds or the time is up; the condition's
// last value.
bool PumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = testing::kPatience);
// Whether the window and its visible children are shown and have nothing
// left to paint.
bool Painted(HWND window);

// The helper window program, started with a mode ("closes", "ignores",
// "grows"); ended when the object goes, if it still runs.
class HelperWindow {
public:
    explicit HelperWindow(const std::wstring& mode);
    ~HelperWindow();
    HelperWindow(const HelperWindow&) = delete;
    HelperWindow& operator=(const HelperWindow&) = delete;

    std::int32_t ProcessID() const { return static_cast<std::int32_t>(info_.dwProcessId); }
    HANDLE Process() const { return info_.hProcess; }
    // Its top-level window, once it has one (null if none came).
    HWND Window() const { return window_; }
    bool HasEnded(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const;
    void End();

private:
    PROCESS_INFORMATION info_{};
    HWND window_ = nullptr;
};

// The file name of the helper program.
inline constexpr wchar_t kHelperName[] = L"vellmark-win32-test-window.exe";
// How the caption of an "ignores" helper ends once it was asked to close.
inline constexpr char kAskedToCloseSuffix[] = " asked to close";

// A press and release of the left button at a point of a window's client
// area, through the system's input.
void ClickAt(HWND window, POINT client);

// A press and release of a key, with Alt held if asked, through the
// system's input: it goes to the thread of the window with the keyboard
// focus, which takes it when it next handles its messages.
void TypeKey(WORD key, bool withAlt = false);

// Saves what the window shows as build/windows/screenshots/<name>.png;
// false when it could not be captured or written.
bool SaveScreenshot(HWND window, const std::string& name);
// Saves pixels (0x00RRGGBB, top row first) the same way.
bool SavePicture(const std::string& name, int width, int height,
                 const std::vector<std::uint32_t>& pixels);

// The window's text.
std::string WindowText(HWND window);

// The visible top-level windows of a thread whose caption begins so.
std::vector<HWND> FindWindowsOf(DWORD threadID, std::string_view captionStart);

// A visible top-level window of a thread (this one by default) whose
// caption begins with "End Program"; null for none.
HWND FindEndProgramDialog(DWORD threadID = ::GetCurrentThreadId());

} // namespace vellmark::win32_ui_test
