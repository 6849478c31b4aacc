// SPDX-License-Identifier: MIT
// TabStrip1: a tab widget whose page area is known at once, before the
// widget has laid itself out.
#pragma once

#include <QTabWidget>

namespace vellmark {

class TabStrip : public QTabWidget {
public:
    using QTabWidget::QTabWidget;
    // The part below the tabs, in the tab strip's own coordinates.
    QRect ClientArea() const;
};

} // namespace vellmark
