// SPDX-License-Identifier: MIT
// A window program that the tests start and end: with "closes" it ends
// when its window is asked to close, with "ignores" it stays, and adds
// " asked to close" to its caption so that a test sees the request; "grows"
// closes as "closes" does, and takes 16 MB more memory each time its window
// gets WM_APP.
#include "platform/win32/WindowsApi.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct State {
    bool closes = true;
    std::wstring askedCaption;
    std::vector<std::unique_ptr<char[]>> blocks;
};

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        ::SetWindowLongPtrW(
            window, GWLP_USERDATA,
            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* state = reinterpret_cast<State*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state == nullptr)
        return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_CLOSE:
        if (state->closes)
            ::DestroyWindow(window);
        else
            ::SetWindowTextW(window, state->askedCaption.c_str());
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    case WM_APP: {
        constexpr std::size_t kBlock = 16 * 1024 * 1024;
        auto block = std::make_unique<char[]>(kBlock);
        std::memset(block.get(), 1, kBlock);
        state->blocks.push_back(std::move(block));
        return 0;
    }
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring mode = commandLine != nullptr ? commandLine : L"";
    State state;
    state.closes = mode.find(L"ignores") == std::wstring::npos;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"VellmarkTestWindow";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    ::RegisterClassExW(&windowClass);
    const std::wstring title = L"Vellmark test window " + std::to_wstring(::GetCurrentProcessId());
    state.askedCaption = title + L" asked to close";
    HWND window = ::CreateWindowExW(0, L"VellmarkTestWindow", title.c_str(), WS_OVERLAPPEDWINDOW,
                                    700, 40, 300, 120, nullptr, nullptr, instance, &state);
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
