// SPDX-License-Identifier: MIT
#include "ui/qt/TabStrip.h"

#include <QStyle>
#include <QStyleOptionTabWidgetFrame>

namespace vellmark {

QRect TabStrip::ClientArea() const {
    QStyleOptionTabWidgetFrame option;
    // Fills in the present size and tab position, from which the style then works out the page
    // rectangle.
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
}

} // namespace vellmark
