// SPDX-License-Identifier: MIT
#include "TestSupport.h"

#include "Png.h"
#include "platform/win32/WideText.h"
#include "tests/support/Await.h"
#include "ui/win32/GdiObjects.h"
#include "ui/win32/MessagePump.h"

#include <thread>
#include <vector>

namespace vellmark::win32_ui_test {

using Clock = std::chrono::steady_clock;

// Gives window tests a way to wait, click, look and capture while this thread's windows stay
// alive. The waits here pump the calling thread's messages between checks, because its windows can
// paint and react only when that thread handles them. Clicking and screenshots are built on the
// same conditional wait. A helper process is started and matched to its first visible window by
// process ID, and it is ended before its handles are closed. Window searches pass a struct through
// the enumeration callback's LPARAM to carry the criteria in and the result out.
void PumpFor(std::chrono::milliseconds duration) {
    const auto end = Clock::now() + duration;
    while (Clock::now() < end) {
        win32_ui::PumpPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    return testing::AwaitWith(
        condition,
        [] {
            // Pumping here lets a condition about this thread's own windows come true during the
            // wait.
            win32_ui::PumpPendingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        limit);
}

bool Painted(HWND window) {
    // With no rectangle and no erase, GetUpdateRect only reports whether an update region is
    // pending and leaves it in place for the real WM_PAINT.
    if (!::IsWindowVisible(window) || ::GetUpdateRect(window, nullptr, FALSE))
        return false;
    bool painted = true;
    ::EnumChildWindows(
        window,
        [](HWND child, LPARAM value) -> BOOL {
            // Hidden children get no WM_PAINT, so a pending region in one must not keep the answer
            // false.
            if (::IsWindowVisible(child) && ::GetUpdateRect(child, nullptr, FALSE))
                *reinterpret_cast<bool*>(value) = false;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&painted));
    return painted;
}

namespace {

std::wstring OwnFolder() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Keeps the trailing separator, so a file name can be appended directly: for "C:\t\a.exe" the
    // last separator is at index 4 and the first 5 characters, "C:\t\", remain.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

struct WindowSearch {
    DWORD processID;
    HWND found;
};

// Returns the first visible top-level window the enumeration meets for the process, or null; the
// callback's FALSE stops the enumeration at that match.
HWND VisibleWindowOf(DWORD processID) {
    WindowSearch search{processID, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM value) -> BOOL {
            auto& search = *reinterpret_cast<WindowSearch*>(value);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (owner == search.processID && ::IsWindowVisible(window)) {
                search.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

HelperWindow::HelperWindow(const std::wstring& mode) {
    const std::wstring program = OwnFolder() + kHelperName;
    // The quotes keep a path with spaces as one argument. The string is not const because
    // CreateProcessW may write to its command line buffer.
    std::wstring commandLine = L"\"" + program + L"\" " + mode;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // On failure the handles and window_ stay null, which HasEnded and the destructor both accept.
    // Callers learn of it through a null Window().
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &info_))
        return;
    ::WaitForInputIdle(info_.hProcess, 10000);
    (void)testing::Await(
        [this] { return (window_ = VisibleWindowOf(info_.dwProcessId)) != nullptr; });
}

// End needs the process handle, so it has to run before the handles are closed.
HelperWindow::~HelperWindow() {
    End();
    if (info_.hThread != nullptr)
        ::CloseHandle(info_.hThread);
    if (info_.hProcess != nullptr)
        ::CloseHandle(info_.hProcess);
}

bool HelperWindow::HasEnded(std::chrono::milliseconds wait) const {
    // A process that never started counts as ended. With the default wait of 0 this is a poll that
    // returns at once.
    return info_.hProcess == nullptr ||
           ::WaitForSingleObject(info_.hProcess, static_cast<DWORD>(wait.count())) == WAIT_OBJECT_0;
}

// Only the process this object started, by its own handle.
void HelperWindow::End() {
    // Past this check TerminateProcess only begins the ending, so the wait after it gives the
    // process up to 5 seconds to be gone.
    if (HasEnded())
        return;
    ::TerminateProcess(info_.hProcess, 1);
    ::WaitForSingleObject(info_.hProcess, 5000);
}

// Moves the real cursor, so the click goes to whatever window lies at that point of the screen.
// The waits read this thread's key state, so the window is expected to belong to this thread.
void ClickAt(HWND window, POINT client) {
    POINT screen = client;
    ::ClientToScreen(window, &screen);
    ::SetCursorPos(screen.x, screen.y);
    INPUT inputs[2] = {};
    for (INPUT& input : inputs)
        input.type = INPUT_MOUSE;
    // Without a move flag, both events take effect where SetCursorPos has put the cursor.
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // This thread's button state follows the input it has taken from its
    // queue: each press and release is handled once it shows there.
    ::SendInput(1, &inputs[0], sizeof(INPUT));
    (void)PumpUntil([] { return ::GetKeyState(VK_LBUTTON) < 0; });
    ::SendInput(1, &inputs[1], sizeof(INPUT));
    (void)PumpUntil([] { return ::GetKeyState(VK_LBUTTON) >= 0; });
    // Handles what the release handler may have posted, so its effects are in place on return.
    win32_ui::PumpPendingMessages();
}

void TypeKey(WORD key, bool withAlt) {
    std::vector<INPUT> inputs;
    const auto add = [&inputs](WORD code, DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    if (withAlt)
        add(VK_MENU, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    if (withAlt)
        add(VK_MENU, KEYEVENTF_KEYUP);
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

namespace {

// Turns the configured path into a Windows one: "/src/shots" becomes "Z:/src/shots" and then
// "Z:\src\shots".
std::wstring ScreenshotFolder() {
    std::wstring folder = win32_backend::WideFromUtf8(VELLMARK_SCREENSHOTS);
    // A Unix path is the same path on wine's drive Z:.
    if (!folder.empty() && folder.front() == L'/')
        folder = L"Z:" + folder;
    for (wchar_t& c : folder)
        if (c == L'/')
            c = L'\\';
    return folder;
}

} // namespace

bool SaveScreenshot(HWND window, const std::string& name) {
    ::RedrawWindow(window, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    (void)PumpUntil([window] { return Painted(window); });
    RECT place{};
    ::GetWindowRect(window, &place);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    if (width <= 0 || height <= 0)
        return false;

    void* bits = nullptr;
    const win32_ui::UniqueBitmap bitmap = win32_ui::TopDownBitmap(width, height, bits);
    if (!bitmap)
        return false;
    HDC memory = ::CreateCompatibleDC(nullptr);
    HGDIOBJ previous = ::SelectObject(memory, bitmap.get());
    // What the window's own device context shows, frame included.
    HDC source = ::GetWindowDC(window);
    const bool copied = ::BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY) != 0;
    ::ReleaseDC(window, source);
    ::GdiFlush();
    std::vector<std::uint32_t> pixels(static_cast<std::uint32_t*>(bits),
                                      static_cast<std::uint32_t*>(bits) + width * height);
    ::SelectObject(memory, previous);
    ::DeleteDC(memory);
    if (!copied)
        return false;
    return SavePicture(name, width, height, pixels);
}

bool SavePicture(const std::string& name, int width, int height,
                 const std::vector<std::uint32_t>& pixels) {
    const std::wstring folder = ScreenshotFolder();
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return WritePng(folder + L"\\" + win32_backend::WideFromUtf8(name) + L".png", width, height,
                    pixels);
}

std::string WindowText(HWND window) {
    // Holds 1023 characters and the terminator; a longer caption is cut.
    wchar_t buffer[1024] = {};
    const int length = ::GetWindowTextW(window, buffer, 1024);
    return win32_backend::Utf8FromWide({buffer, static_cast<std::size_t>(length > 0 ? length : 0)});
}

std::vector<HWND> FindWindowsOf(DWORD threadID, std::string_view captionStart) {
    struct Search {
        std::string_view captionStart;
        std::vector<HWND> found;
    } search{captionStart, {}};
    ::EnumThreadWindows(
        threadID,
        [](HWND window, LPARAM value) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(value);
            // An empty start matches every visible window of the thread.
            if (::IsWindowVisible(window) && WindowText(window).starts_with(search.captionStart))
                search.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindEndProgramDialog(DWORD threadID) {
    const std::vector<HWND> found = FindWindowsOf(threadID, "End Program");
    return found.empty() ? nullptr : found.front();
}

} // namespace vellmark::win32_ui_test
