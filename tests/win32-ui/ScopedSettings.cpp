// SPDX-License-Identifier: MIT
#include "ScopedSettings.h"

#include <utility>

namespace vellmark::win32_ui_test {

ScopedRegistryValue::ScopedRegistryValue(HKEY root, std::wstring path, std::wstring name,
                                         DWORD number)
    : root_(root), path_(std::move(path)), name_(std::move(name)) {
    Write(REG_DWORD, &number, sizeof number);
}

ScopedRegistryValue::ScopedRegistryValue(HKEY root, std::wstring path, std::wstring name,
                                         const std::wstring& text)
    : root_(root), path_(std::move(path)), name_(std::move(name)) {
    Write(REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void ScopedRegistryValue::Write(DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    DWORD oldType = 0;
    DWORD oldSize = 0;
    if (::RegQueryValueExW(key, name_.c_str(), nullptr, &oldType, nullptr, &oldSize) ==
        ERROR_SUCCESS) {
        std::vector<BYTE> old(oldSize);
        if (::RegQueryValueExW(key, name_.c_str(), nullptr, &oldType, old.data(), &oldSize) ==
            ERROR_SUCCESS) {
            old.resize(oldSize);
            before_.emplace(oldType, std::move(old));
        }
    }
    written_ = ::RegSetValueExW(key, name_.c_str(), 0, type, static_cast<const BYTE*>(data),
                                size) == ERROR_SUCCESS;
    ::RegCloseKey(key);
}

ScopedRegistryValue::~ScopedRegistryValue() {
    if (!written_)
        return;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root_, path_.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    if (before_)
        ::RegSetValueExW(key, name_.c_str(), 0, before_->first, before_->second.data(),
                         static_cast<DWORD>(before_->second.size()));
    else
        ::RegDeleteValueW(key, name_.c_str());
    ::RegCloseKey(key);
}

std::optional<std::wstring> EnvironmentVariable(const std::wstring& name) {
    const DWORD size = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name.c_str(), value.data(), size));
    return value;
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::wstring name, const std::wstring& value)
    : name_(std::move(name)), before_(EnvironmentVariable(name_)) {
    ::SetEnvironmentVariableW(name_.c_str(), value.c_str());
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    ::SetEnvironmentVariableW(name_.c_str(), before_ ? before_->c_str() : nullptr);
}

} // namespace vellmark::win32_ui_test
