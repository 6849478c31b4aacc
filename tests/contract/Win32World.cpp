// SPDX-License-Identifier: MIT
// The seam contract on the Win32 backend: the tests' own helper programs
// under the real system (or wine), started and ended by the world.
#include "platform/NativeSystem.h"
#include "tests/contract/SeamContract.h"
#include "tests/win32/HelperProcess.h"

#include <vector>

namespace vellmark::contract {
namespace {

using namespace win32_testing;

WindowHandle HandleOf(HWND window) {
    return WindowHandle{reinterpret_cast<std::uintptr_t>(window)};
}

class Win32World final : public SeamWorld {
public:
    System& SystemUnderTest() override { return NativeSystem(); }

    std::int32_t StartWaiting() override { return Start(kWaiting, nullptr).Pid(); }
    std::string WaitingBaseName() override { return Utf8(kWaiting); }
    std::string WaitingPath() override { return Utf8(HelperPath(kWaiting)); }
    std::string WaitingCommandLine() override { return Utf8(HelperCommandLine(kWaiting)); }
    std::string MissingCommandLine() override {
        return Utf8(HelperPath(L"vellmark-no-such-program.exe"));
    }

    // The helper's handles go with it, so that nothing of the world holds
    // the ended process.
    void EndFromOutside(std::int32_t pid) override {
        std::erase_if(helpers_, [pid](const auto& helper) { return helper->Pid() == pid; });
    }
    bool Running(std::int32_t pid) override {
        for (const auto& helper : helpers_) {
            if (helper->Pid() == pid)
                return helper->Running();
        }
        return false;
    }
    // Process IDs are multiples of 4, far below this one.
    std::int32_t UnusedId() override { return 0x7FFFFFFC; }
    void Pause(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }

    // A helper whose access list lets everyone wait on it and nothing more.
    std::optional<std::int32_t> DenyingProcess() override {
        helpers_.push_back(
            std::make_unique<HelperProcess>(kWaiting, nullptr, SW_SHOWNORMAL, SYNCHRONIZE));
        return helpers_.back()->Pid();
    }

    bool HasWindows() override { return HasDisplay(); }
    WindowedProcess StartWindowed(WindowKind kind) override {
        // Each kind's helper program, the class of its unowned window, and
        // of the window that window owns, if any.
        struct Helper {
            const wchar_t* program;
            const wchar_t* unownedClass;
            const wchar_t* ownedClass;
        };
        const Helper helper = [kind]() -> Helper {
            switch (kind) {
            case WindowKind::ClosesOnRequest:
                return {kCloses, kClosesClass, nullptr};
            case WindowKind::IgnoresRequest:
                return {kIgnores, kIgnoresClass, nullptr};
            case WindowKind::OwnedByHidden:
                return {kOwned, kOwnerClass, kOwnedClass};
            case WindowKind::HiddenUnowned:
                break;
            }
            return {kHidden, kHiddenClass, nullptr};
        }();
        // The window whose coming says the helper is ready: the owned one
        // where there is one.
        const wchar_t* readyClass = helper.ownedClass ? helper.ownedClass : helper.unownedClass;
        WindowedProcess process;
        process.pid = Start(helper.program, readyClass).Pid();
        process.unowned = HandleOf(FindWindowOf(process.pid, helper.unownedClass));
        if (helper.ownedClass != nullptr)
            process.owned = HandleOf(FindWindowOf(process.pid, helper.ownedClass));
        process.unownedClass = Utf8(helper.unownedClass);
        return process;
    }

private:
    HelperProcess& Start(const wchar_t* program, const wchar_t* readyClass) {
        helpers_.push_back(std::make_unique<HelperProcess>(program, readyClass));
        return *helpers_.back();
    }

    std::vector<std::unique_ptr<HelperProcess>> helpers_;
};

VELLMARK_SEAM_CONTRACT_FOR(Win32, WorldFactory{"Win32", [] {
                                                   return std::unique_ptr<SeamWorld>(
                                                       std::make_unique<Win32World>());
                                               }});

} // namespace
} // namespace vellmark::contract
