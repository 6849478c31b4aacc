// SPDX-License-Identifier: MIT
#include "RunAgain.h"

#include "tests/support/Await.h"

#include <memory>

namespace vellmark::win32_ui_test {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};

} // namespace

std::optional<DWORD> RunThisProgramAgain(const std::wstring& arguments) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return std::nullopt;
    std::wstring commandLine = L"\"" + std::wstring(path, length) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // Its output goes where this program's goes.
    if (!::CreateProcessW(path, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &info))
        return std::nullopt;
    ::CloseHandle(info.hThread);
    const std::unique_ptr<void, HandleCloser> process(info.hProcess);
    // A test of its own: as patient as this one's waits, several times.
    constexpr DWORD kLimit = 4 * static_cast<DWORD>(testing::kPatience.count());
    DWORD code = 0;
    if (::WaitForSingleObject(process.get(), kLimit) != WAIT_OBJECT_0) {
        // Only the process started here, by its own handle.
        ::TerminateProcess(process.get(), 1);
        ::WaitForSingleObject(process.get(), kLimit);
        return std::nullopt;
    }
    if (!::GetExitCodeProcess(process.get(), &code))
        return std::nullopt;
    return code;
}

} // namespace vellmark::win32_ui_test
