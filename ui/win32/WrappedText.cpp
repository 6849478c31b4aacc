// SPDX-License-Identifier: MIT
#include "ui/win32/WrappedText.h"

#include <string>

namespace vellmark::win32_ui {

namespace {

// A window's device context with a font chosen into it, given back as it
// was.
class FontDc {
public:
    FontDc(HWND window, HFONT font) : window_(window), dc_(::GetDC(window)) {
        if (dc_ != nullptr && font != nullptr)
            previous_ = ::SelectObject(dc_, font);
    }
    ~FontDc() {
        if (dc_ == nullptr)
            return;
        if (previous_ != nullptr)
            ::SelectObject(dc_, previous_);
        ::ReleaseDC(window_, dc_);
    }
    FontDc(const FontDc&) = delete;
    FontDc& operator=(const FontDc&) = delete;

    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
};

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace

int WrappedTextHeight(HWND label) {
    const std::wstring text = TextOf(label);
    RECT client{};
    if (text.empty() || !::GetClientRect(label, &client))
        return 0;
    const FontDc dc(label, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
    if (dc.Get() == nullptr)
        return 0;
    // The flags a left-aligned static control without access keys draws
    // its text with.
    constexpr UINT kLabelFormat = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
    RECT needed{0, 0, client.right, 0};
    if (::DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &needed,
                    kLabelFormat | DT_CALCRECT) == 0)
        return 0;
    return needed.bottom - needed.top;
}

} // namespace vellmark::win32_ui
