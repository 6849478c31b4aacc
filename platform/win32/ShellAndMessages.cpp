// SPDX-License-Identifier: MIT
// The shell's display names, the system's message texts and the debug
// trace.
#include "platform/win32/WideText.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/WindowsApi.h"

#include <iterator>

namespace vellmark::win32_backend {

namespace {

// The shell's calls need COM on the calling thread: joins it for the scope
// where the thread has none yet, and uses what it has otherwise.
class ComScope {
public:
    ComScope()
        : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        if (SUCCEEDED(result_))
            ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

} // namespace

bool Win32System::GetFileDisplayName(std::string_view path, std::string& displayName) {
    // A NUL would end the path early and name another file.
    if (path.find('\0') != std::string_view::npos)
        return false;
    const std::wstring widePath = WideFromUtf8(path);
    const ComScope com;
    SHFILEINFOW info{};
    if (::SHGetFileInfoW(widePath.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME) == 0)
        return false;
    // The whole field, as the shell left it: the caller cuts at the NUL.
    displayName = Utf8FromWide({info.szDisplayName, std::size(info.szDisplayName)});
    return true;
}

std::string Win32System::FormatMessage(std::uint32_t code) {
    wchar_t buffer[1024] = {};
    // Inserts are left as they are: there are no arguments to put in.
    const DWORD length =
        ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         0, buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    return Utf8FromWide({buffer, length});
}

void Win32System::TraceDiagnostic(std::string_view line) {
    std::wstring text = WideFromUtf8(line);
    text += L'\n';
    ::OutputDebugStringW(text.c_str());
}

} // namespace vellmark::win32_backend
