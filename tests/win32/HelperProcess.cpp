// SPDX-License-Identifier: MIT
#include "tests/win32/HelperProcess.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vellmark::win32_testing {

namespace {

// Starts helper programs for the tests and returns only once they are ready to be examined.
// Readiness means either that a window of a given class exists or, for helpers without one, that
// kernel32 shows among the loaded modules. The path and command line are built first, an optional
// access list is attached at creation, and then polling runs until the helper is ready, exits or
// uses up the polls. The started process is terminated and its handles closed both on a failed
// start-up and in the destructor.
constexpr int kReadyPolls = 2000;
// Together with the poll count this allows about 2000 x 10 ms = 20 seconds.
constexpr DWORD kPollMs = 10;

// Widens char by char without decoding, so it is right only for ASCII text.
std::wstring Widened(const char* text) {
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

struct WindowSearch {
    DWORD pid;
    const wchar_t* className;
    HWND found;
};

// Needs both the process and the exact class name to match. Returning FALSE ends the enumeration
// at the first hit, and visibility is not asked, so hidden windows are found too.
BOOL CALLBACK MatchWindow(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[256] = {};
    if (owner == search.pid && GetClassNameW(window, className, 256) > 0 &&
        std::wstring_view(className) == search.className) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// Whether kernel32 is among the modules of the process: its loader is done.
bool LibrariesLoaded(HANDLE process) {
    HMODULE modules[256];
    DWORD needed = 0;
    // This can fail while the process is still starting, which just means not ready yet; the
    // caller polls again.
    if (!K32EnumProcessModules(process, modules, sizeof modules, &needed))
        return false;
    // The needed size covers all modules, even those that did not fit: with 8-byte handles, 2400
    // bytes means 300 modules, of which only the 256 stored may be read.
    const DWORD count = std::min<DWORD>(needed / sizeof(HMODULE), 256);
    for (DWORD i = 0; i < count; ++i) {
        wchar_t name[MAX_PATH] = {};
        if (K32GetModuleBaseNameW(process, modules[i], name, MAX_PATH) > 0 &&
            lstrcmpiW(name, L"kernel32.dll") == 0)
            return true;
    }
    return false;
}

// Security attributes whose access list grants everyone the given rights
// and nothing else.
class GrantOnly {
public:
    explicit GrantOnly(DWORD rights) {
        SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
        if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                      &everyone_))
            throw std::runtime_error("cannot make the SID of everyone");
        // The sum is in bytes but sizes a vector of DWORDs, so the buffer has room to spare. For
        // this SID it is 8 + 12 + 12 = 32 elements, and InitializeAcl is told 32 bytes.
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(everyone_));
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        if (!InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, rights, everyone_) ||
            !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE)) {
            // The destructor does not run when a constructor throws, so the SID is freed by hand.
            FreeSid(everyone_);
            throw std::runtime_error("cannot make an access list");
        }
        attributes_.nLength = sizeof attributes_;
        // The attributes point to descriptor_, which points into acl_. A copy would still refer to
        // the old object's members, hence the deleted copy operations.
        attributes_.lpSecurityDescriptor = &descriptor_;
    }
    ~GrantOnly() { FreeSid(everyone_); }
    GrantOnly(const GrantOnly&) = delete;
    GrantOnly& operator=(const GrantOnly&) = delete;

    SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

private:
    PSID everyone_ = nullptr;
    std::vector<DWORD> acl_; // DWORD-aligned, as an ACL must be
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

} // namespace

std::string Utf8(std::wstring_view text) {
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
    if (text.empty())
        return {};
    // The first call only measures, the second converts. The explicit length means no terminator
    // is counted or written.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                        size, nullptr, nullptr);
    return converted;
}

std::wstring HelperPath(const wchar_t* program) {
    // The helpers sit in a folder given relative to the test program's own.
    std::vector<wchar_t> self(MAX_PATH);
    DWORD length = 0;
    // A result equal to the buffer size means the path was cut, so the buffer doubles, from 260 to
    // 520 and so on. A failure gives 0 and ends the loop.
    while ((length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()))) ==
           self.size())
        self.resize(self.size() * 2);
    std::wstring path(self.data(), length);
    path.erase(path.find_last_of(L'\\') + 1);
    path += Widened(VELLMARK_HELPER_DIR) + L"\\" + program;
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    wchar_t full[MAX_PATH * 2] = {};
    const DWORD fullLength = GetFullPathNameW(path.c_str(), MAX_PATH * 2, full, nullptr);
    // When the buffer is too small the call returns the size it needs, so a large result is no
    // valid length; the unresolved path is used then, as on failure.
    return fullLength > 0 && fullLength < MAX_PATH * 2 ? std::wstring(full, fullLength) : path;
}

std::wstring HelperCommandLine(const wchar_t* program) {
    return L"\"" + HelperPath(program) + L"\" --parent=" + std::to_wstring(GetCurrentProcessId());
}

bool HasDisplay() {
    // Without WS_VISIBLE the probe window never appears on the screen.
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                        nullptr, nullptr);
    if (window == nullptr)
        return false;
    DestroyWindow(window);
    return true;
}

HWND FindWindowOf(DWORD pid, const wchar_t* className) {
    WindowSearch search{pid, className, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HelperProcess::HelperProcess(const wchar_t* program, const wchar_t* readyClass, int show,
                             std::optional<DWORD> onlyRights) {
    std::wstring commandLine = HelperCommandLine(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(show);
    // Must outlive CreateProcessW, which reads through its pointers. The list limits later
    // OpenProcess calls; the handle returned by the creation keeps full access, so the helper can
    // still be waited on and terminated.
    std::optional<GrantOnly> security;
    if (onlyRights)
        security.emplace(*onlyRights);
    if (!CreateProcessW(nullptr, commandLine.data(), security ? security->Attributes() : nullptr,
                        nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_))
        throw std::runtime_error("cannot start a helper program: error " +
                                 std::to_string(GetLastError()));
    // A window helper is idle once it has made and shown its windows and
    // waits in its message loop.
    if (readyClass != nullptr)
        WaitForInputIdle(info_.hProcess, kReadyPolls * kPollMs);
    for (int i = 0; i < kReadyPolls; ++i) {
        if (readyClass != nullptr ? Window(readyClass) != nullptr : LibrariesLoaded(info_.hProcess))
            return;
        // Serves as the pause between polls and also notices at once a helper that has exited
        // early.
        if (WaitForSingleObject(info_.hProcess, kPollMs) == WAIT_OBJECT_0)
            break;
    }
    // Reached when the helper exited or the polls ran out. The destructor will not run after the
    // throw, so its work is done here.
    Terminate();
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
    throw std::runtime_error("a helper program did not get ready");
}

HelperProcess::~HelperProcess() {
    Terminate();
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

std::optional<DWORD> HelperProcess::AwaitExit(DWORD milliseconds) {
    // An empty result means the wait did not see the process end, so it cannot be confused with an
    // exit code of 0.
    if (WaitForSingleObject(info_.hProcess, milliseconds) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return code;
}

bool HelperProcess::Running() {
    return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

void HelperProcess::Terminate() {
    if (Running())
        TerminateProcess(info_.hProcess, 1);
    // Termination completes asynchronously, so this waits up to 20 seconds; for a process that has
    // already ended it returns at once.
    WaitForSingleObject(info_.hProcess, 20000);
}

} // namespace vellmark::win32_testing
