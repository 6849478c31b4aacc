// SPDX-License-Identifier: MIT
#include "tests/ending-linux/RealEnding.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>

namespace vellmark::testing {

namespace {

// The value of a "Name:\tvalue" line of /proc/PID/status, "" if absent.
std::string StatusField(pid_t pid, const std::string& name) {
    std::istringstream lines(ReadVanishingFile("/proc/" + std::to_string(pid) + "/status"));
    // The colon is part of the match, so a name that merely begins a longer one is passed over.
    // For "Threads:\t3" the search for the value starts at the tab after the colon and gives "3".
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(name + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", name.size() + 1));
    return "";
}

} // namespace

Child::Child(const std::string& path, std::vector<std::string> arguments)
    : pid_(SpawnProgram(path, std::move(arguments))) {}

Child::~Child() {
    if (!status_)
        KillAndReap();
}

std::optional<int> Child::AwaitExit(int timeoutMs) {
    const auto exited = [this] {
        // A child can be reaped only once, so later calls answer from the kept status.
        if (status_)
            return true;
        int status = 0;
        // With WNOHANG the result is 0 while the child runs, which leaves status_ empty and the
        // polling going. A failure other than an interruption is kept as -1, so that the wait ends
        // instead of running to its timeout.
        const pid_t result = ::waitpid(pid_, &status, WNOHANG);
        if (result == pid_)
            status_ = status;
        else if (result < 0 && errno != EINTR)
            status_ = -1;
        return status_.has_value();
    };
    (void)Await(exited, std::chrono::milliseconds(timeoutMs));
    return status_;
}

void Child::KillAndReap() {
    if (status_)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // From here on the destructor, AwaitExit and a second call leave the PID alone.
    status_ = status;
}

std::unique_ptr<Child> StartEndingChild(const EndingChildKind& kind, const std::string& path) {
    std::vector<std::string> arguments{"--threads=" + std::to_string(kind.extraThreads),
                                       "--megabytes=" + std::to_string(kind.megabytes)};
    if (kind.ignoreTerm)
        arguments.push_back("--ignore-term");
    if (kind.mainThreadExits)
        arguments.push_back("--main-exits");
    auto child = std::make_unique<Child>(path, arguments);
    // The main thread counts too, also once it is a zombie: two extra threads show as "3".
    const std::string threads = std::to_string(kind.extraThreads + 1);
    const bool ready = Await([&] {
        // SigIgn is a hexadecimal mask with signal n at bit n - 1. SIGTERM is 15, so a mask of
        // 4000 shifted right by 14 gives 1. The check for an empty text comes first because stoull
        // throws on one.
        const std::string ignored = StatusField(child->Pid(), "SigIgn");
        const bool termIgnored =
            !ignored.empty() && (std::stoull(ignored, nullptr, 16) >> (SIGTERM - 1)) & 1;
        const bool zombieMain = StatusField(child->Pid(), "State").rfind("Z", 0) == 0;
        return termIgnored == kind.ignoreTerm && StatusField(child->Pid(), "Threads") == threads &&
               zombieMain == kind.mainThreadExits;
    });
    // The throw destroys child, which kills and reaps the process.
    if (!ready)
        throw std::runtime_error("the ending child did not get ready");
    return child;
}

namespace {

// Installs a system-call filter for this process and its children: the
// rules come after the check of the architecture and the load of the call's
// number, and every call they let through is allowed.
bool InstallFilter(const std::vector<sock_filter>& rules) {
    // Call numbers differ between architectures, so a call from any other than x86-64 is allowed
    // at once; on a match the jump skips that return. The last load leaves the call's number in
    // the accumulator, where the rules expect it.
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    program.insert(program.end(), rules.begin(), rules.end());
    // A call that no rule has decided falls through to this return; the kernel rejects a program
    // that doesn't end in one.
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // This must come first: without it the kernel refuses a filter from an unprivileged process.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// The upper bits of the result select the action and the lower 16 carry the errno that the caller
// sees.
sock_filter FailWith(int error) {
    return BPF_STMT(BPF_RET | BPF_K,
                    SECCOMP_RET_ERRNO | (static_cast<__u32>(error) & SECCOMP_RET_DATA));
}

} // namespace

bool RefusePidfds() {
    std::vector<sock_filter> rules;
    for (const int number : {SYS_pidfd_open, SYS_pidfd_send_signal, SYS_pidfd_getfd}) {
        // A match goes on to the failure right after it; otherwise the jump skips that one and
        // reaches the next pair, with the number still loaded.
        rules.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(number), 0, 1));
        rules.push_back(FailWith(ENOSYS));
    }
    return InstallFilter(rules);
}

bool RefuseNetlinkSockets() {
    // Calls other than socket are allowed by the second rule. For socket the first argument, the
    // address family, replaces the number in the accumulator; AF_NETLINK runs into the failure,
    // and other families skip it to the closing allow.
    return InstallFilter({
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(SYS_socket), 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(AF_NETLINK), 0, 1),
        FailWith(EACCES),
    });
}

// False as well for a child that still runs, which has no status, and for one that exited by
// itself.
bool KilledBy(const std::optional<int>& status, int signal) {
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == signal;
}

std::optional<int> NiceOf(const std::string& statPath) {
    const std::string text = ReadVanishingFile(statPath);
    // The program's name stands in parentheses and may hold spaces or a ')' itself, so the fields
    // are counted from the last one. In "7 (a) b) S 1" the text after it starts at "S".
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // The state is field 3, nice field 19.
    for (int number = 3; number <= 19; ++number)
        if (!(fields >> field))
            return std::nullopt;
    return std::stoi(field);
}

std::optional<int> NiceOf(pid_t pid) {
    return NiceOf("/proc/" + std::to_string(pid) + "/stat");
}

ScriptedAnswer::ScriptedAnswer(test::Answer answer) {
    ui_.scripts.assign(8, test::DialogScript{.answer = answer, .afterPumps = 1});
}

} // namespace vellmark::testing
