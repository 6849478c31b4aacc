// SPDX-License-Identifier: MIT
// The twips scale of the screen, and twips places as RECTs and back.
#pragma once

#include "platform/win32/WindowsApi.h"
#include "ui/TwipsScale.h"

namespace vellmark::win32_ui {

// By the screen's logical DPI (GetDeviceCaps LOGPIXELSX and LOGPIXELSY).
TwipsScale ScreenScale();
RECT RectOf(const TwipsScale& scale, const TwipsRect& place);
TwipsRect TwipsOf(const TwipsScale& scale, const RECT& pixels);

} // namespace vellmark::win32_ui
