// SPDX-License-Identifier: MIT
#include "ui/MainWindowLayout.h"

#include <cmath>

namespace vellmark {

namespace {

// Places the controls from the outside in: tab strip, frame, then list and button, each step
// reading geometry that the step before may have changed. The margin is read from the list's left
// edge and written back there, so repeated layouts keep it.
bool HasSize(const TwipsRect& place) {
    return place.width >= 0 && place.height >= 0;
}

} // namespace

void LayOutMainWindow(MainWindowGeometry& window) {
    // Rounded half to even, as the designed values are whole twips anyway.
    const double margin = std::nearbyint(window.List().left);
    const double buttonWidth = std::nearbyint(window.Button().width);

    const double tabMargin = window.TabStrip().left;
    const TwipsRect tabStrip{tabMargin, tabMargin, window.ScaleWidth() - 2 * tabMargin,
                             window.ScaleHeight() - 2 * tabMargin};
    if (HasSize(tabStrip))
        window.MoveTabStrip(tabStrip);

    const TwipsRect frame = window.TabClientArea();
    if (HasSize(frame))
        window.MoveFrame(frame);

    // Read back because the frame's move may have been skipped.
    const TwipsRect placedFrame = window.Frame();
    const double buttonHeight = window.Button().height;
    // Three margins: above the list, between list and button, and below the button. A frame 5115
    // high with margin 120 and button height 375 leaves 4380.
    const TwipsRect list{margin, margin, placedFrame.width - 2 * margin,
                         placedFrame.height - 3 * margin - buttonHeight};
    if (HasSize(list))
        window.MoveList(list);

    window.MoveButton(placedFrame.width - buttonWidth - margin,
                      placedFrame.height - margin - buttonHeight);
}

} // namespace vellmark
