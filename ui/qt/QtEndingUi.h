// SPDX-License-Identifier: MIT
// The ending routines' user interface on Qt: "End Program" dialogs and a
// pump for pending events.
#pragma once

#include "ending/EndingUi.h"

#include <QPointer>
#include <QWidget>

namespace vellmark {

class QtEndingUi : public EndingUi {
public:
    // The dialogs are transients of the given window (the program's main
    // window), where there is one: the desktop keeps them over it and
    // places them by it.
    explicit QtEndingUi(QWidget* dialogOwner = nullptr) : dialogOwner_(dialogOwner) {}

    std::unique_ptr<EndProgramDialog> CreateEndProgramDialog() override;
    void PumpEvents() override;

private:
    QPointer<QWidget> dialogOwner_;
};

} // namespace vellmark
