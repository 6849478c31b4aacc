// SPDX-License-Identifier: MIT
// The ending routines' user interface on Qt: "End Program" dialogs and a
// pump for pending events.
#pragma once

#include "ending/EndingUi.h"

namespace vellmark {

class QtEndingUi : public EndingUi {
public:
    std::unique_ptr<EndProgramDialog> CreateEndProgramDialog() override;
    void PumpEvents() override;
};

} // namespace vellmark
