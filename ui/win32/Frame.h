// SPDX-License-Identifier: MIT
// Frame1 of the main window: a borderless child window that holds the list
// and the button, painted in a colour of its own, and hands its children's
// notifications on to the window it lies on.
#pragma once

#include "ui/win32/GdiObjects.h"
#include "ui/win32/WindowClass.h"

namespace vellmark::win32_ui {

class Frame final : public MessageTarget {
public:
    Frame(HWND parent, const RECT& place);
    ~Frame() override;
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    HWND Handle() const { return window_; }
    // The brush the frame paints its background with; the frame does not
    // own it.
    void SetBackground(HBRUSH brush);
    HBRUSH Background() const { return background_; }

    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    UniqueBrush designedBackground_;
    HBRUSH background_;
    HWND window_;
};

} // namespace vellmark::win32_ui
