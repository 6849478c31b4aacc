// SPDX-License-Identifier: MIT
#include "platform/NativeSystem.h"
#include "platform/System.h"

namespace vellmark {

namespace {
System* installed = nullptr;
}

System& CurrentSystem() {
    if (installed == nullptr)
        installed = &NativeSystem();
    return *installed;
}

// Saves the installed pointer as it is, so that installing a system never
// brings up the native one (nullptr restores the native default).
ScopedSystem::ScopedSystem(System& system) : previous_(installed) {
    installed = &system;
}
ScopedSystem::~ScopedSystem() {
    installed = previous_;
}

} // namespace vellmark
