// SPDX-License-Identifier: MIT
// Owners of the GDI and user objects that the windows make.
#pragma once

#include "platform/win32/WindowsApi.h"

#include <memory>
#include <type_traits>

namespace vellmark::win32_ui {

struct IconDeleter {
    void operator()(HICON icon) const { ::DestroyIcon(icon); }
};
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { ::DeleteObject(object); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;
using UniqueBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;

struct WindowDeleter {
    void operator()(HWND window) const {
        if (::IsWindow(window))
            ::DestroyWindow(window);
    }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDeleter>;

// A 32-bit colour bitmap of width x height, top row first; bits points at
// its pixels (0x00RRGGBB each). Null on failure.
UniqueBitmap TopDownBitmap(int width, int height, void*& bits);

// The font the system uses for message boxes and dialogs.
UniqueFont MessageFont();

// Gives every child of window the font.
void SetFontOnChildren(HWND window, HFONT font);

} // namespace vellmark::win32_ui
