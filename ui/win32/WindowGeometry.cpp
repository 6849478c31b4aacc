/*
 * Lets a layout that works in twips read and move the controls of a window that Windows places in
 * pixels. The getters ask the control for its current rectangle and convert it to twips; the
 * movers convert the other way and call SetWindowPos. No place is cached, so a getter called after
 * a move sees its result. Both directions use the parent's client coordinates for child controls,
 * so a place that was read can be changed and handed back.
 */
#include "ui/win32/WindowGeometry.h"

#include "ui/win32/WindowClass.h"

namespace vellmark::win32_ui {

WindowGeometry::WindowGeometry(HWND window, const win32_ui::TabStrip& tabStrip, HWND frame,
                               HWND list, HWND button)
    : window_(window), tabStrip_(tabStrip), frame_(frame), list_(list), button_(button) {}

double WindowGeometry::ScaleWidth() const {
    RECT client{};
    ::GetClientRect(window_, &client);
    // A client rectangle starts at 0, 0, so its right edge is the width, and in ScaleHeight its
    // bottom edge is the height.
    return scale_.TwipsX(client.right);
}

double WindowGeometry::ScaleHeight() const {
    RECT client{};
    ::GetClientRect(window_, &client);
    return scale_.TwipsY(client.bottom);
}

TwipsRect WindowGeometry::TabStrip() const {
    return scale_.Twips(PlaceInParent(tabStrip_.Handle()));
}

void WindowGeometry::MoveTabStrip(const TwipsRect& place) {
    Move(tabStrip_.Handle(), place);
}

TwipsRect WindowGeometry::TabClientArea() const {
    return scale_.Twips(tabStrip_.ClientArea());
}

TwipsRect WindowGeometry::Frame() const {
    return scale_.Twips(PlaceInParent(frame_));
}

void WindowGeometry::MoveFrame(const TwipsRect& place) {
    Move(frame_, place);
}

TwipsRect WindowGeometry::List() const {
    return scale_.Twips(PlaceInParent(list_));
}

void WindowGeometry::MoveList(const TwipsRect& place) {
    Move(list_, place);
}

TwipsRect WindowGeometry::Button() const {
    return scale_.Twips(PlaceInParent(button_));
}

// Only the position changes: SWP_NOSIZE makes the call ignore the two zero sizes, so the button
// keeps its size in pixels.
void WindowGeometry::MoveButton(double left, double top) {
    ::SetWindowPos(button_, nullptr, scale_.X(left), scale_.Y(top), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowGeometry::Move(HWND control, const TwipsRect& place) const {
    // The edges are converted first and the size is taken as their difference in pixels. The flags
    // keep the stacking order, which makes the null second argument unused, and leave activation
    // alone.
    const RECT pixels = scale_.Rect(place);
    ::SetWindowPos(control, nullptr, pixels.left, pixels.top, pixels.right - pixels.left,
                   pixels.bottom - pixels.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace vellmark::win32_ui
