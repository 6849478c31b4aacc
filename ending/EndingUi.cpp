// SPDX-License-Identifier: MIT
#include "ending/EndingUi.h"

namespace vellmark {

namespace {
// Not owned: the object must outlive its scope.
EndingUi* installedUi = nullptr;
}

EndingUi* CurrentEndingUi() {
    return installedUi;
}

ScopedEndingUi::ScopedEndingUi(EndingUi& ui) : previous_(installedUi) {
    installedUi = &ui;
}

ScopedEndingUi::~ScopedEndingUi() {
    // Scopes must end in reverse order, or this could reinstate a stale pointer.
    installedUi = previous_;
}

} // namespace vellmark
