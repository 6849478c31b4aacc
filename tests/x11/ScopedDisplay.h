// SPDX-License-Identifier: MIT
// DISPLAY as a test sets it, and as it was again when the scope ends.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace vellmark::testing {

class ScopedDisplayVariable {
public:
    // Cleared until Set.
    ScopedDisplayVariable() {
        if (const char* value = std::getenv("DISPLAY"))
            saved_ = value;
        ::unsetenv("DISPLAY");
    }
    ~ScopedDisplayVariable() {
        if (saved_)
            ::setenv("DISPLAY", saved_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    ScopedDisplayVariable(const ScopedDisplayVariable&) = delete;
    ScopedDisplayVariable& operator=(const ScopedDisplayVariable&) = delete;
    void Set(const std::string& value) { ::setenv("DISPLAY", value.c_str(), 1); }
    void Clear() { ::unsetenv("DISPLAY"); }

private:
    std::optional<std::string> saved_;
};

} // namespace vellmark::testing
