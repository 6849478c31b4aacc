// SPDX-License-Identifier: MIT
// Image1 of the "End Program" dialog: a child window that shows a picture
// object, scaled to its size.
#pragma once

#include "ui/win32/MCreatePicture.h"
#include "ui/win32/WindowClass.h"

namespace vellmark::win32_ui {

class PictureBox final : public MessageTarget {
public:
    PictureBox(HWND parent, const RECT& place);
    ~PictureBox() override;
    PictureBox(const PictureBox&) = delete;
    PictureBox& operator=(const PictureBox&) = delete;

    HWND Handle() const { return window_; }
    // Null shows nothing.
    void SetPicture(MCreatePicture::Picture picture);
    bool HasPicture() const { return picture_ != nullptr; }
    // The icon handle the picture shows; null for none or another kind.
    HICON PictureIcon() const;

    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HDC dc, const RECT& area) const;

    MCreatePicture::Picture picture_;
    HWND window_;
};

} // namespace vellmark::win32_ui
