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

ScopedSystem::ScopedSystem(System& system) : previous_(&CurrentSystem()) { installed = &system; }
ScopedSystem::~ScopedSystem() { installed = previous_; }

} // namespace vellmark
