// SPDX-License-Identifier: MIT
// The seam contract on the simulated system: processes, windows and
// failures are scripted, and time passes only when the system waits.
#include "tests/contract/SeamContract.h"
#include "tests/sim/SimulatedSystem.h"

namespace vellmark::contract {
namespace {

// Backs each call of the contract's world with one simulated system, which the tests also reach
// through SystemUnderTest, so what the world scripts is what the code under test sees. Processes
// enter through AddWaiting, which gives them modules and memory counters; StartWindowed then adds
// windows and a reply to close requests. Process IDs come from a counter, except where an ended
// process's ID is reused.
constexpr char kWaitingPath[] = "C:\\Vellmark\\Waiting.exe";
constexpr std::uint32_t kCloseTakesMs = 50;

class SimulatedWorld final : public SeamWorld {
public:
    System& SystemUnderTest() override { return sim_; }

    std::int32_t StartWaiting() override { return AddWaiting(NextPid()); }
    std::string WaitingBaseName() override { return "Waiting.exe"; }
    std::string WaitingPath() override { return kWaitingPath; }
    // The process that the launch will give is readied with the line.
    std::string WaitingCommandLine() override {
        // AddWaiting runs first, as an argument, so the process exists before the launch names it.
        // Each call adds another process under a new ID.
        sim_.SetLaunch(kWaitingPath, AddWaiting(NextPid()));
        return kWaitingPath;
    }
    std::string MissingCommandLine() override { return "C:\\Vellmark\\NoSuchProgram.exe"; }

    void EndFromOutside(std::int32_t pid) override { sim_.ExitProcess(pid); }
    bool Running(std::int32_t pid) override { return !sim_.Process(pid).ended; }
    // A multiple of 4 like the IDs NextPid gives, but over 500 million steps beyond the first.
    std::int32_t UnusedId() override { return 0x7FFFFFFC; }
    void Pause(std::uint32_t milliseconds) override { sim_.Advance(milliseconds); }

    // What no real system does on demand: the ID given to a new process
    // while the ended one is still held.
    std::optional<std::int32_t> ReuseId(std::int32_t pid) override {
        // The old process must go first to free its ID; AddWaiting then takes that ID directly and
        // leaves the counter alone.
        sim_.RemoveProcess(pid);
        return AddWaiting(pid);
    }
    std::optional<std::int32_t> DenyingProcess() override {
        const std::int32_t pid = StartWaiting();
        sim_.Process(pid).Deny(kProcessTerminate);
        return pid;
    }

    bool HasWindows() override { return true; }
    WindowedProcess StartWindowed(WindowKind kind) override {
        WindowedProcess process;
        process.pid = AddWaiting(NextPid());
        // IDs step by 4, so the thread's ID never meets a process ID from NextPid: 4004 gives
        // 4005, and the next process is 4008.
        const auto thread = static_cast<std::uint32_t>(process.pid) + 1;
        sim::SimProcess& simProcess = sim_.Process(process.pid);
        // Only IgnoresRequest outlives a close request, which matches endsOnRequest in the window
        // contract's cases.
        simProcess.onWindowClose = kind == WindowKind::IgnoresRequest
                                       ? sim::CloseResponse::Ignore()
                                       : sim::CloseResponse::Exit(kCloseTakesMs);
        const bool hidden = kind == WindowKind::OwnedByHidden || kind == WindowKind::HiddenUnowned;
        process.unownedClass = hidden ? "VellmarkHidden" : "VellmarkMain";
        process.unowned = sim_.AddWindow({.pid = process.pid,
                                          .threadID = thread,
                                          .visible = !hidden,
                                          .className = process.unownedClass});
        // Comes after the unowned window, whose handle it needs as owner. For the other kinds
        // process.owned stays empty, and the contract skips its checks.
        if (kind == WindowKind::OwnedByHidden)
            process.owned = sim_.AddWindow({.pid = process.pid,
                                            .threadID = thread,
                                            .owner = process.unowned,
                                            .className = "VellmarkOwned"});
        return process;
    }

private:
    // Yields the value after the addition, so the first ID is 4004.
    std::int32_t NextPid() { return nextPid_ += 4; }
    std::int32_t AddWaiting(std::int32_t pid) {
        sim::SimProcess& process = sim_.AddProcess(pid);
        process.AddModule(kWaitingPath)
            .AddModule("C:\\WINNT\\system32\\ntdll.dll")
            .AddModule("C:\\WINNT\\system32\\kernel32.dll");
        process.counters.WorkingSetSize = 1 << 20;
        process.counters.PeakWorkingSetSize = 1 << 20;
        return pid;
    }

    sim::SimulatedSystem sim_;
    std::int32_t nextPid_ = 4000;
};

VELLMARK_SEAM_CONTRACT_FOR(Simulated, WorldFactory{"Simulated", [] {
                                                       // Each call builds a fresh world, with no processes
                                                       // and the counter back at 4000.
                                                       return std::unique_ptr<SeamWorld>(
                                                           std::make_unique<SimulatedWorld>());
                                                   }});

} // namespace
} // namespace vellmark::contract
