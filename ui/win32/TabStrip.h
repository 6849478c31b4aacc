// SPDX-License-Identifier: MIT
// TabStrip1 of the main window: a tab control of the common controls.
#pragma once

#include "platform/win32/WindowsApi.h"

#include <string>
#include <string_view>

namespace vellmark::win32_ui {

class TabStrip {
public:
    TabStrip(HWND parent, const RECT& place);
    ~TabStrip();
    TabStrip(const TabStrip&) = delete;
    TabStrip& operator=(const TabStrip&) = delete;

    HWND Handle() const { return window_; }
    void AddTab(std::string_view text);
    int TabCount() const;
    std::string TabText(int index) const;
    // The part below the tabs, in the parent's client coordinates.
    RECT ClientArea() const;

private:
    HWND window_;
};

} // namespace vellmark::win32_ui
