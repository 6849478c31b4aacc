// SPDX-License-Identifier: MIT
// An environment variable as a test sets it, and as it was again when the
// scope ends.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace vellmark::testing {

class ScopedVariable {
public:
    explicit ScopedVariable(std::string name) : name_(std::move(name)) {
        if (const char* value = std::getenv(name_.c_str()))
            saved_ = value;
    }
    ~ScopedVariable() {
        if (saved_)
            ::setenv(name_.c_str(), saved_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    void Set(const std::string& value) { ::setenv(name_.c_str(), value.c_str(), 1); }
    void Clear() { ::unsetenv(name_.c_str()); }

private:
    std::string name_;
    std::optional<std::string> saved_;
};

} // namespace vellmark::testing
