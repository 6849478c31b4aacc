// SPDX-License-Identifier: MIT
// A place on a form in twips (1/1440 inch): the unit the forms are designed
// in. Toolkits turn twips into pixels by the screen's logical DPI.
#pragma once

namespace vellmark {

struct TwipsRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

} // namespace vellmark
