// SPDX-License-Identifier: MIT
// How high a label's text comes out when it is wrapped at the label's
// width, in the label's own font.
#pragma once

#include "platform/win32/WindowsApi.h"

namespace vellmark::win32_ui {

// The height in pixels that a left-aligned static control's text needs
// at the control's client width, as the control breaks it into lines; 0
// for no text or when the control cannot be measured.
int WrappedTextHeight(HWND label);

} // namespace vellmark::win32_ui
