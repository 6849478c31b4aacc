// SPDX-License-Identifier: MIT
// The main window as designed: its texts, its size and the places of its
// controls in twips, and its timer's interval. Toolkits build the window
// from these; the layout replaces most places at the first resize.
#pragma once

#include "ui/ReportList.h"
#include "ui/TwipsRect.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vellmark {

inline constexpr std::string_view kProgramCaption = "Vellmark Process Manager";
inline constexpr std::string_view kProcessesTabText = "Processes";
inline constexpr std::string_view kEndProcessCaption = "&End Process";

struct ColumnDesign {
    std::string_view header;
    ColumnAlignment alignment;
};
inline constexpr std::array<ColumnDesign, kColumnCount> kColumns{{
    {"Image Name", ColumnAlignment::Left},
    {"PID", ColumnAlignment::Right},
    {"Mem Usage", ColumnAlignment::Right},
    {"Mem Delta", ColumnAlignment::Right},
}};

namespace MainWindowDesign {
// The window's client area.
inline constexpr double kClientWidth = 6735;
inline constexpr double kClientHeight = 6270;
// On the form.
inline constexpr TwipsRect kTabStrip1{120, 120, 5415, 5655};
// On the form, over the tab strip's client area; it has no border.
inline constexpr TwipsRect kFrame1{240, 480, 5115, 5115};
// On the frame.
inline constexpr TwipsRect kListView1{120, 180, 4875, 4215};
inline constexpr TwipsRect kCommand1{3420, 4560, 1515, 375};
} // namespace MainWindowDesign

inline constexpr int kRefreshIntervalMs = 2000;
// How long "&End Process" gives a process to close before it asks.
inline constexpr std::int32_t kDialogDelayMs = 5000;
// Column widths that each activation of the window puts back.
inline constexpr double kImageNameWidthAtActivation = 1500;
inline constexpr double kPidWidthAtActivation = 600;
// What a list's borders and its vertical scroll bar take of its width.
inline constexpr double kListEdgesAndScrollBar = 330;

} // namespace vellmark
