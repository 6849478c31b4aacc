// SPDX-License-Identifier: MIT
#include "platform/linux/ProgramStart.h"

#include "platform/linux/UniqueFd.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vellmark::linux_backend {

namespace {

// The search path where PATH is not set, as the C library's exec calls
// take it.
constexpr std::string_view kDefaultSearchPath = "/bin:/usr/bin";

// The files to try in turn, as execvp() tries them: the name itself where
// it names a folder, else the name in each folder of PATH (an empty
// folder is the current one).
std::vector<std::string> Candidates(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return {name};
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? std::string_view(path) : kDefaultSearchPath;
    std::vector<std::string> candidates;
    for (;;) {
        const auto end = folders.find(':');
        const std::string_view folder = folders.substr(0, end);
        candidates.push_back(folder.empty() ? name : std::string(folder) + "/" + name);
        if (end == std::string_view::npos)
            break;
        folders.remove_prefix(end + 1);
    }
    return candidates;
}

// Blocks every signal in the calling thread while it lives, so that no
// handler of this program runs in the child before it resets them.
class AllSignalsBlocked {
public:
    AllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &saved_);
    }
    ~AllSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    sigset_t saved_{};
};

// The child's side, between fork and exec: only calls that are safe in a
// child of a program with threads. Tells the errno of a failed start
// through the pipe.
[[noreturn]] void RunChild(const std::vector<char*>& argv, const std::vector<std::string>& files,
                           const std::optional<rlimit>& descriptorLimit, int report) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int error = 0;
    if (descriptorLimit && ::setrlimit(RLIMIT_NOFILE, &*descriptorLimit) != 0)
        error = errno;
    // As execvp(): a file that is missing or may not be run leaves the
    // next one to try; a refusal is told where nothing else starts.
    bool refused = false;
    for (const std::string& file : files) {
        if (error != 0)
            break;
        ::execve(file.c_str(), argv.data(), environ);
        if (errno == EACCES)
            refused = true;
        else if (errno != ENOENT && errno != ENOTDIR && errno != ESTALE && errno != ENODEV &&
                 errno != ETIMEDOUT)
            error = errno;
    }
    if (error == 0)
        error = refused ? EACCES : ENOENT;
    const ssize_t written = ::write(report, &error, sizeof error);
    static_cast<void>(written);
    ::_exit(127);
}

} // namespace

pid_t StartProgram(const std::vector<std::string>& arguments,
                   const std::optional<rlimit>& descriptorLimit, int& error) {
    error = 0;
    if (arguments.empty()) {
        error = ENOENT;
        return -1;
    }
    // Everything the child needs is made before the fork.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (auto& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::vector<std::string> files = Candidates(arguments[0]);

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        error = errno;
        return -1;
    }
    const UniqueFd reading(ends[0]);
    UniqueFd writing(ends[1]);
    pid_t pid = -1;
    {
        const AllSignalsBlocked blocked;
        pid = ::fork();
        if (pid == 0)
            RunChild(argv, files, descriptorLimit, writing.Get());
    }
    if (pid < 0) {
        error = errno;
        return -1;
    }
    writing.Reset();
    // The pipe closes at the exec; an errno comes before it where the
    // start failed.
    int told = 0;
    ssize_t got;
    do {
        got = ::read(reading.Get(), &told, sizeof told);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(sizeof told))
        return pid;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    error = told;
    return -1;
}

} // namespace vellmark::linux_backend
