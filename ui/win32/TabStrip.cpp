// SPDX-License-Identifier: MIT
#include "ui/win32/TabStrip.h"

#include "platform/win32/WideText.h"
#include "ui/win32/WindowClass.h"

namespace vellmark::win32_ui {

TabStrip::TabStrip(HWND parent, const RECT& place)
    : window_(::CreateWindowExW(0, WC_TABCONTROLW, L"",
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, place.left,
                                place.top, place.right - place.left, place.bottom - place.top,
                                parent, nullptr, ThisModule(), nullptr)) {}

TabStrip::~TabStrip() {
    // Destroying a parent window destroys its children too, so the tab control may already be gone
    // when this runs; the check skips the second destroy.
    if (::IsWindow(window_))
        ::DestroyWindow(window_);
}

// Appends: the current tab count is passed as the insert index, so with 2 tabs present the new one
// gets index 2.
void TabStrip::AddTab(std::string_view text) {
    std::wstring wide = win32_backend::WideFromUtf8(text);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    // The item only points at the text, so the wide string has to live until the message returns.
    item.pszText = wide.data();
    ::SendMessageW(window_, TCM_INSERTITEMW, TabCount(), reinterpret_cast<LPARAM>(&item));
}

int TabStrip::TabCount() const {
    return static_cast<int>(::SendMessageW(window_, TCM_GETITEMCOUNT, 0, 0));
}

std::string TabStrip::TabText(int index) const {
    wchar_t buffer[256] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    // The size counts the terminating null, so at most 255 characters of a tab's text come back.
    // An index with no tab gives an empty string.
    item.cchTextMax = 256;
    if (!::SendMessageW(window_, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item)))
        return {};
    return win32_backend::Utf8FromWide(buffer);
}

RECT TabStrip::ClientArea() const {
    // The message turns a tab control's window rectangle into its display area in the same
    // coordinates, so starting from the place in the parent gives a result in the parent's.
    RECT area = PlaceInParent(window_);
    ::SendMessageW(window_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    return area;
}

} // namespace vellmark::win32_ui
