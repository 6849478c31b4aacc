// SPDX-License-Identifier: MIT
#include "ui/win32/PictureBox.h"

namespace vellmark::win32_ui {

namespace {

// Shows an OLE picture object in a child window, stretched to the client area. SetPicture takes
// the picture over and invalidates the window; the later WM_PAINT draws it through Paint, which
// WM_PRINTCLIENT also uses. Icons are drawn by their handle, other kinds by the picture's own
// Render.
constexpr wchar_t kPictureClass[] = L"VellmarkPicture";

// Holds a picture's IPicture interface for one scope. QueryInterface adds a reference and the
// destructor gives it back; a null source leaves the pointer null, which the users test for.
struct PictureInterface {
    IPicture* picture = nullptr;
    explicit PictureInterface(IPictureDisp* source) {
        if (source != nullptr)
            source->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture));
    }
    ~PictureInterface() {
        if (picture != nullptr)
            picture->Release();
    }
    // A copy would release the same reference twice.
    PictureInterface(const PictureInterface&) = delete;
    PictureInterface& operator=(const PictureInterface&) = delete;
};

} // namespace

PictureBox::PictureBox(HWND parent, const RECT& place) {
    RegisterTargetClass(kPictureClass, nullptr);
    window_ =
        CreateTargetWindow(0, kPictureClass, L"", WS_CHILD | WS_VISIBLE, place, parent, *this);
}

PictureBox::~PictureBox() {
    if (::IsWindow(window_))
        ::DestroyWindow(window_);
}

void PictureBox::SetPicture(MCreatePicture::Picture picture) {
    // The assignment releases the picture shown before.
    picture_ = std::move(picture);
    ::InvalidateRect(window_, nullptr, TRUE);
}

HICON PictureBox::PictureIcon() const {
    const PictureInterface picture(picture_.get());
    SHORT type = PICTYPE_NONE;
    OLE_HANDLE handle = 0;
    if (picture.picture == nullptr || picture.picture->get_Type(&type) != S_OK ||
        type != PICTYPE_ICON || picture.picture->get_Handle(&handle) != S_OK)
        return nullptr;
    // OLE_HANDLE has 32 bits, so it is widened before it becomes a pointer-sized handle. The icon
    // still belongs to the picture and is not the caller's to destroy.
    return reinterpret_cast<HICON>(static_cast<std::uintptr_t>(handle));
}

void PictureBox::Paint(HDC dc, const RECT& area) const {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (HICON icon = PictureIcon(); icon != nullptr) {
        ::DrawIconEx(dc, area.left, area.top, icon, width, height, 0, nullptr, DI_NORMAL);
        return;
    }
    const PictureInterface picture(picture_.get());
    // HIMETRIC units are hundredths of a millimetre. For a height of 2540, one inch, Render starts
    // at 2540 and runs -2540, reading from the top edge down, so the picture comes out upright.
    OLE_XSIZE_HIMETRIC pictureWidth = 0;
    OLE_YSIZE_HIMETRIC pictureHeight = 0;
    if (picture.picture == nullptr || picture.picture->get_Width(&pictureWidth) != S_OK ||
        picture.picture->get_Height(&pictureHeight) != S_OK)
        return;
    // Pictures are measured in HIMETRIC, bottom up.
    picture.picture->Render(dc, area.left, area.top, width, height, 0, pictureHeight, pictureWidth,
                            -pictureHeight, nullptr);
}

LRESULT PictureBox::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = ::BeginPaint(window, &paint);
        RECT area{};
        ::GetClientRect(window, &area);
        Paint(dc, area);
        ::EndPaint(window, &paint);
        return 0;
    }
    // The sender supplies the device context, so there is no BeginPaint here.
    case WM_PRINTCLIENT: {
        RECT area{};
        ::GetClientRect(window, &area);
        Paint(reinterpret_cast<HDC>(wParam), area);
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT area{};
        ::GetClientRect(window, &area);
        ::FillRect(reinterpret_cast<HDC>(wParam), &area, ::GetSysColorBrush(COLOR_BTNFACE));
        // Nonzero tells the system that the background is done.
        return 1;
    }
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace vellmark::win32_ui
