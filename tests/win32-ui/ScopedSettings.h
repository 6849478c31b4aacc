// SPDX-License-Identifier: MIT
// Settings that a test changes for as long as it needs them and gives
// back as they were: a registry value of the wine prefix, and an
// environment variable of this process (which programs it starts inherit).
#pragma once

#include "platform/win32/WindowsApi.h"

#include <optional>
#include <string>
#include <vector>

namespace vellmark::win32_ui_test {

class ScopedRegistryValue {
public:
    // Sets the value under root\path (made if missing) to a number or a
    // text; Written() tells whether it was.
    ScopedRegistryValue(HKEY root, std::wstring path, std::wstring name, DWORD number);
    ScopedRegistryValue(HKEY root, std::wstring path, std::wstring name, const std::wstring& text);
    ~ScopedRegistryValue();
    ScopedRegistryValue(const ScopedRegistryValue&) = delete;
    ScopedRegistryValue& operator=(const ScopedRegistryValue&) = delete;

    bool Written() const { return written_; }

private:
    void Write(DWORD type, const void* data, DWORD size);

    HKEY root_;
    std::wstring path_;
    std::wstring name_;
    // The value as it was, or none when there was none.
    std::optional<std::pair<DWORD, std::vector<BYTE>>> before_;
    bool written_ = false;
};

class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(std::wstring name, const std::wstring& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> before_;
};

// The variable's value; none when it is not set.
std::optional<std::wstring> EnvironmentVariable(const std::wstring& name);

} // namespace vellmark::win32_ui_test
