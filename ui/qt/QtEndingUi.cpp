// SPDX-License-Identifier: MIT
#include "ui/qt/QtEndingUi.h"

#include "ui/qt/FNotResponding.h"

#include <QCoreApplication>

namespace vellmark {

std::unique_ptr<EndProgramDialog> QtEndingUi::CreateEndProgramDialog() {
    return std::make_unique<FNotResponding>(dialogOwner_);
}

void QtEndingUi::PumpEvents() {
    // Handles what is pending, user input included, and returns without waiting, so event handlers
    // can run inside this call.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace vellmark
