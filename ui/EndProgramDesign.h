// SPDX-License-Identifier: MIT
// The "End Program" dialog as designed: the size of its client area and
// the places of its controls in twips. Its texts are with its answer
// logic in ui/EndProgramQuestion.h.
#pragma once

#include "ui/TwipsRect.h"

namespace vellmark::EndProgramDesign {

inline constexpr double kClientWidth = 5295;
inline constexpr double kClientHeight = 3345;
// The picture shows the designed 32-pixel computer icon.
inline constexpr TwipsRect kImage1{180, 180, 480, 480};
inline constexpr TwipsRect kLabel1{960, 240, 4245, 435};
// Every load moves the second line down by this much.
inline constexpr TwipsRect kLabel2{960, 780, 3825, 615};
inline constexpr double kLabel2LoadShift = 30;
// Over the second line's place, shown instead of it in the countdown.
inline constexpr TwipsRect kProgressBar1{960, 840, 3795, 255};
inline constexpr TwipsRect kLabel3{960, 1500, 4065, 855};
// "&End Now", then "Cancel"; "Cancel" comes first in the tab order, has
// the focus at first, and answers Enter and Esc.
inline constexpr TwipsRect kEndNowButton{2820, 2760, 1035, 375};
inline constexpr TwipsRect kCancelButton{4020, 2760, 1035, 375};

} // namespace vellmark::EndProgramDesign
