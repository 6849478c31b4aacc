// SPDX-License-Identifier: MIT
#include "platform/linux/KnownProcesses.h"

#include "platform/linux/ModuleOutline.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace vellmark::linux_backend {

namespace {

// A maps buffer that grew past this is given back after use.
constexpr std::size_t kLargeScratch = 1 << 20;
// Files kept open between looks at most, whatever the descriptor limit:
// each holds a page of the kernel's for its text.
constexpr std::size_t kMostKeptFiles = 32768;

// Guards kept for processes that nothing else names yet; few processes are
// held within the clock tick they started in, and the bound keeps a burst
// of them within a low descriptor limit.
constexpr std::size_t kMostGuards = 128;

// Whether what status follows may have changed since the entry's status
// was read, as the latest look's stat shows it.
bool StatusMayHaveChanged(const KnownProcess& process, const ProcStat& stat,
                          std::string_view comm) {
    return process.statusStale || stat.IsZombie() ||
           stat.virtualSize != process.statusVirtualSize ||
           stat.residentPages != process.statusResidentPages ||
           stat.minorFaults + stat.majorFaults != process.statusFaults ||
           stat.startCode != process.startCode || stat.endCode != process.endCode ||
           stat.startStack != process.startStack || comm != process.comm;
}

// Whether the process that a /proc directory was opened on is still there
// (a zombie is).
bool StillThere(int directory) {
    struct stat file {};
    return ::fstatat(directory, "stat", &file, 0) == 0 || (errno != ESRCH && errno != ENOENT);
}

} // namespace

bool SameCredentials(const ProcStatus& a, const ProcStatus& b) {
    return a.hasUid == b.hasUid && a.hasGid == b.hasGid &&
           std::equal(std::begin(a.uid), std::end(a.uid), std::begin(b.uid)) &&
           std::equal(std::begin(a.gid), std::end(a.gid), std::begin(b.gid));
}

ImageSignature ImageOf(const ProcStat& stat, const ProcStatus& status) {
    return {stat.startCode, stat.endCode, stat.startStack, status.vmExe, status.vmLib};
}

void KnownProcess::Refit(const ProcStat& stat, std::string_view newComm,
                         const ProcStatus& newStatus) {
    kernelThread = stat.IsKernelThread();
    // The entry's status is still that of the look before: it shows the
    // credentials and the image sizes that the kept facts were learnt with.
    const ImageSignature nowImage = ImageOf(stat, newStatus);
    const ImageSignature keptImage{startCode, endCode, startStack, status.vmExe, status.vmLib};
    const bool newImage = !(nowImage == keptImage) || newComm != comm;
    // The rights stand for one set of credentials and one image: an exec
    // makes a process dumpable again, and may bring a security module's
    // other verdict.
    if (newImage || !SameCredentials(newStatus, status))
        vmReadProbe = signalProbe = -1;
    if (newImage) {
        startCode = nowImage.startCode;
        endCode = nowImage.endCode;
        startStack = nowImage.startStack;
        comm.assign(newComm);
        exeKnown = false;
        exeError = 0;
        exe.reset();
        modules.reset();
    }
}

KnownProcesses::KnownProcesses(IdentitySource identity)
    : identity_(identity), ticksPerSecond_(::sysconf(_SC_CLK_TCK)),
      proc_(::open("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    if (ticksPerSecond_ <= 0)
        ticksPerSecond_ = 100;
    ForgetLook();
    FitKeptFiles();
}

void KnownProcesses::ReleaseGuard(KnownProcess& process) {
    if (process.guard) {
        process.guard.Reset();
        --guards_;
    }
}

void KnownProcesses::Retire(KnownProcess& process) {
    CloseKept(process);
    ReleaseGuard(process);
}

bool KnownProcesses::KeepGuard(KnownProcess& entry) {
    if (entry.confirmed || entry.identity != 0 || entry.guard)
        return true;
    if (guards_ >= kMostGuards || entry.pid != lookPid_ || ProcessDirectory() < 0)
        return false;
    entry.guard = UniqueFd(::fcntl(ProcessDirectory(), F_DUPFD_CLOEXEC, 0));
    if (!entry.guard)
        return false;
    ++guards_;
    return true;
}

void KnownProcesses::CloseKept(KnownProcess& process) {
    if (process.statusFile) {
        process.statusFile.Reset();
        --keptFiles_;
    }
    if (!process.statFile)
        return;
    process.statFile.Reset();
    --keptFiles_;
    // A look made through them has no directory to open any more.
    if (process.pid == lookPid_ && !directoryCurrent_)
        ForgetLook();
}

bool KnownProcesses::MayKeepStatus() const {
    // A quarter of the room stays for the stats of processes to come.
    return keptFiles_ + 1 <= keptFilesAllowed_ - keptFilesAllowed_ / 4;
}

void KnownProcesses::FitKeptFiles() {
    // Half the limit, so that what else the program opens still fits.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        limit.rlim_cur = 0;
    keptFilesAllowed_ = (limit.rlim_cur == RLIM_INFINITY
                             ? kMostKeptFiles
                             : std::min<std::size_t>(limit.rlim_cur / 2, kMostKeptFiles)) /
                        keptFilesParts_;
    if (keptFiles_ <= keptFilesAllowed_)
        return;
    for (auto& item : entries_)
        CloseKept(item.second);
}

std::uint64_t KnownProcesses::BootTicks() const {
    // The clock that stat's start time counts in, in this reader's time
    // namespace as stat shows it.
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return 0; // never confirms
    return static_cast<std::uint64_t>(now.tv_sec) * static_cast<std::uint64_t>(ticksPerSecond_) +
           static_cast<std::uint64_t>(now.tv_nsec) / (1000000000ull / ticksPerSecond_);
}

void KnownProcesses::ForgetLook() {
    lookPid_ = 0;
    directoryCurrent_ = false;
    maps_.Reset();
    threadDirectory_.Reset();
    stat_ = {};
    status_ = {};
    if (!placeholder_)
        placeholder_ = UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    directory_ =
        placeholder_ ? UniqueFd(::fcntl(placeholder_.Get(), F_DUPFD_CLOEXEC, 0)) : UniqueFd();
}

int KnownProcesses::ProcessDirectory() {
    if (lookPid_ == 0)
        return -1;
    if (!directoryCurrent_) {
        directoryCurrent_ = true;
        directory_ = OpenProcDir(proc_ ? proc_.Get() : -1, lookPid_);
        // The kept stat read after the open shows that the process held
        // its PID until then, so the directory is of it. Where it is not,
        // the placeholder stands in, through which every read fails.
        const auto found = entries_.find(lookPid_);
        const bool same = directory_ && found != entries_.end() && found->second.statFile &&
                          reader_.ReadAgain(found->second.statFile.Get());
        if (!same)
            directory_ = placeholder_ ? UniqueFd(::fcntl(placeholder_.Get(), F_DUPFD_CLOEXEC, 0))
                                      : UniqueFd();
    }
    return directory_.Get();
}

int KnownProcesses::Directory() {
    if (lookPid_ == 0)
        return -1;
    return threadDirectory_ ? threadDirectory_.Get() : ProcessDirectory();
}

int KnownProcesses::Look(std::int32_t pid, Age age, KnownProcess*& entry) {
    entry = nullptr;
    if (age == Age::kRecent && lookPid_ == pid &&
        std::chrono::steady_clock::now() - lookTime_ <= kLookLife) {
        const auto found = entries_.find(pid);
        if (found != entries_.end()) {
            entry = &found->second;
            return 0;
        }
    }
    // Taken before the reads: the process held its PID at some moment
    // after this. An entry that its start time names already needs none;
    // should the look find another process there, that one is then not
    // confirmed by this look, only by the next.
    const auto known = entries_.find(pid);
    const bool confirmedBefore = known != entries_.end() && known->second.confirmed;
    const std::uint64_t ticksBefore = confirmedBefore ? 0 : BootTicks();
    const bool kept = lookPid_ == pid;
    const int error = ReadLook(pid, ticksBefore, entry);
    // A kept descriptor of a process that has gone since shows nothing of
    // a newer process under the same PID: look again with a fresh one.
    return kept && Gone(error) ? ReadLook(pid, ticksBefore, entry) : error;
}

int KnownProcesses::ReadLook(std::int32_t pid, std::uint64_t ticksBefore, KnownProcess*& entry) {
    maps_.Reset();
    threadDirectory_.Reset();
    const auto known = entries_.find(pid);
    if (known != entries_.end() && known->second.statFile) {
        if (lookPid_ != pid) {
            lookPid_ = pid;
            directoryCurrent_ = false;
        }
        if (ReadKept(known->second, ticksBefore)) {
            lookTime_ = std::chrono::steady_clock::now();
            entry = &known->second;
            return 0;
        }
    }
    if (lookPid_ != pid || !directoryCurrent_) {
        lookPid_ = 0;
        directory_ = OpenProcDir(proc_ ? proc_.Get() : -1, pid);
        if (!directory_) {
            const int error = errno;
            ForgetLook();
            return error;
        }
        lookPid_ = pid;
        directoryCurrent_ = true;
    }
    const auto failed = [this](int error) {
        ForgetLook();
        return error;
    };

    UniqueFd statFile;
    const auto statText = reader_.Read(directory_.Get(), "stat", statFile);
    if (!statText)
        return failed(errno);
    const auto stat = ParseProcStat(*statText);
    if (!stat)
        return failed(ESRCH);
    stat_ = *stat;
    // The name points into the reader's buffer, which status reuses.
    std::string comm(stat->comm);
    stat_.comm = {};

    // Whether the entry of the PID is of this process: by start time where
    // that alone names it, else by the kernel's number of the process.
    const auto found = entries_.find(pid);
    bool same = found != entries_.end() && found->second.startTime == stat_.startTime;
    const bool confirmed = ticksBefore > stat_.startTime + 1;
    UniqueFd pidfd;
    std::uint64_t identity = 0;
    if ((same && !found->second.confirmed) || (!same && !confirmed)) {
        pidfd = OpenPidfd(pid);
        identity = pidfd ? IdentityOf(pidfd.Get()) : 0;
        // Without numbers, a kept guard tells whether the entry's process
        // is still there: then no other can have its PID.
        if (same)
            same = found->second.identity != 0
                       ? identity == found->second.identity
                       : found->second.guard && StillThere(found->second.guard.Get());
    }

    KnownProcess* process = same ? &found->second : nullptr;
    // A process that its start time names needs no new status where
    // nothing it follows has changed. Otherwise it is read after the pidfd
    // was opened, which also shows that the pidfd names the directory's
    // process.
    if (process != nullptr && process->confirmed && !StatusMayHaveChanged(*process, stat_, comm)) {
        status_ = process->status;
    } else {
        // Read whole: a process in thousands of groups has a status file
        // of tens of kilobytes before its memory lines.
        const auto statusText = reader_.Read(directory_.Get(), "status");
        if (!statusText)
            return failed(errno);
        TakeStatus(*statusText);
    }

    if (process == nullptr) {
        if (found != entries_.end())
            Retire(found->second);
        KnownProcess fresh;
        fresh.pid = pid;
        fresh.startTime = stat_.startTime;
        fresh.identity = identity;
        fresh.serial = ++lastSerial_;
        process = &(entries_[pid] = std::move(fresh));
    }
    process->confirmed = process->confirmed || confirmed;
    if (process->confirmed)
        ReleaseGuard(*process);
    process->Refit(stat_, comm, status_);
    KeepStatus(*process);
    // Opened through the directory of this very process, the file names
    // it for the next looks.
    if (!process->statFile && keptFiles_ + 1 <= keptFilesAllowed_) {
        process->statFile = std::move(statFile);
        ++keptFiles_;
    }
    lookTime_ = std::chrono::steady_clock::now();
    entry = process;
    return 0;
}

bool KnownProcesses::ReadKept(KnownProcess& process, std::uint64_t ticksBefore) {
    const auto statText = reader_.ReadAgain(process.statFile.Get());
    const auto stat = statText ? ParseProcStat(*statText) : std::nullopt;
    if (!stat || stat->startTime != process.startTime) {
        CloseKept(process);
        return false;
    }
    stat_ = *stat;
    std::string comm(stat->comm);
    stat_.comm = {};
    bool readStatus = false;
    if (!StatusMayHaveChanged(process, stat_, comm)) {
        status_ = process.status;
    } else {
        // Through its kept file, or the first time through the directory,
        // opened now and checked by the kept stat to be of this process
        // (none where it is gone); the file is kept for the next change
        // where the limit allows.
        std::optional<std::string_view> statusText;
        if (process.statusFile) {
            statusText = reader_.ReadAgain(process.statusFile.Get());
        } else if (const int directory = ProcessDirectory(); directory >= 0) {
            UniqueFd opened;
            statusText = reader_.Read(directory, "status", opened);
            if (statusText && MayKeepStatus()) {
                process.statusFile = std::move(opened);
                ++keptFiles_;
            }
        }
        if (!statusText) {
            CloseKept(process);
            return false;
        }
        TakeStatus(*statusText);
        readStatus = true;
    }
    process.confirmed = process.confirmed || ticksBefore > stat_.startTime + 1;
    if (process.confirmed)
        ReleaseGuard(process);
    // Compared with the status kept before, which is replaced after.
    process.Refit(stat_, comm, status_);
    if (readStatus)
        KeepStatus(process);
    return true;
}

void KnownProcesses::KeepStatus(KnownProcess& process) {
    process.status = status_;
    process.statusStale = false;
    process.statusVirtualSize = stat_.virtualSize;
    process.statusResidentPages = stat_.residentPages;
    process.statusFaults = stat_.minorFaults + stat_.majorFaults;
}

void KnownProcesses::TakeStatus(std::string_view text) {
    status_ = ParseProcStatus(text);
    if (stat_.IsZombie() && status_.threads > 1)
        ReadLiveThread(lookPid_);
}

void KnownProcesses::ReadLiveThread(std::int32_t pid) {
    const int directory = ProcessDirectory();
    for (const std::int32_t tid : ThreadIds(directory)) {
        if (tid == pid)
            continue;
        const std::string path = "task/" + std::to_string(tid);
        UniqueFd thread(::openat(directory, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        const auto text = thread ? reader_.Read(thread.Get(), "status") : std::nullopt;
        if (!text)
            continue;
        const ProcStatus status = ParseProcStatus(*text);
        // A thread that has exited too has no memory lines.
        if (status.vmSize == 0 || status.tgid != pid)
            continue;
        status_ = status;
        threadDirectory_ = std::move(thread);
        return;
    }
}

int KnownProcesses::VmReadProbe(KnownProcess& process) {
    if (process.vmReadProbe < 0 && lookPid_ == process.pid) {
        maps_ = OpenForReading(Directory(), "maps");
        process.vmReadProbe = maps_ ? 0 : errno;
    }
    return process.vmReadProbe < 0 ? ESRCH : process.vmReadProbe;
}

int KnownProcesses::SignalProbe(KnownProcess& process) {
    // Asked anew each time, unless the answer cannot have changed since the
    // last (it is forgotten with the user IDs and image it was given for):
    // a new answer tells that the process's user IDs changed, which the
    // next look reads and the right to read its memory is checked again
    // for.
    if (process.signalProbe >= 0 && signalAnswers_.Stands(process.status))
        return process.signalProbe;
    const int now = ::kill(process.pid, 0) == 0 ? 0 : errno;
    if (process.signalProbe >= 0 && now != process.signalProbe) {
        process.statusStale = true;
        process.vmReadProbe = -1;
    }
    process.signalProbe = now;
    return now;
}

const SharedPath& KnownProcesses::ExePath(KnownProcess& process) {
    if (!process.exeKnown && lookPid_ == process.pid) {
        process.exeKnown = true;
        std::string path;
        process.exeError = ReadProcLink(Directory(), "exe", path) ? 0 : errno;
        if (process.exeError == 0)
            process.exe = paths_.Intern(path);
    }
    return process.exe;
}

int KnownProcesses::ReadModules(KnownProcess& process, ModuleDetail detail) {
    if (process.modules && (process.modules->extents || detail == ModuleDetail::kOutline))
        return 0;
    if (lookPid_ != process.pid)
        return ESRCH;
    const std::string* exe = ExePath(process).get();
    const std::string_view exePath = exe != nullptr ? std::string_view(*exe) : std::string_view();
    UniqueFd maps = std::move(maps_);
    if (!maps)
        maps = OpenForReading(Directory(), "maps");
    if (!maps)
        return errno;
    auto list = std::make_shared<ModuleList>();
    if (detail == ModuleDetail::kOutline && outlinesAsked_) {
        const int error = ReadModuleOutline(maps.Get(), exePath, *list, paths_, mapsScratch_);
        if (error == 0) {
            process.modules = modulePool_.Intern(std::move(list));
            return 0;
        }
        // The maps answer where the request does not: on a kernel without
        // it, and for a process it was refused for.
        if (OutlineUnsupported(error))
            outlinesAsked_ = false;
    }
    if (!ReadWhole(maps.Get(), mapsScratch_))
        return errno;
    CollectModules(mapsScratch_, exePath, *list, paths_);
    process.modules = modulePool_.Intern(std::move(list));
    // The maps of a process with a great many mappings leave no buffer of
    // their size behind.
    if (mapsScratch_.capacity() > kLargeScratch)
        std::string().swap(mapsScratch_);
    return 0;
}

void KnownProcesses::KeepOnly(std::span<const std::int32_t> sortedIds,
                              const std::function<bool(std::int32_t)>& held) {
    FitKeptFiles();
    const bool sorted = std::is_sorted(sortedIds.begin(), sortedIds.end());
    for (auto item = entries_.begin(); item != entries_.end();) {
        const bool listed =
            sorted ? std::binary_search(sortedIds.begin(), sortedIds.end(), item->first)
                   : std::find(sortedIds.begin(), sortedIds.end(), item->first) != sortedIds.end();
        if (listed || held(item->first)) {
            ++item;
            continue;
        }
        Retire(item->second);
        item = entries_.erase(item);
    }
    // The lists first: they hold paths.
    modulePool_.Prune();
    paths_.Prune();
}

void KnownProcesses::ShareKeptFiles(std::size_t parts) {
    keptFilesParts_ = std::max<std::size_t>(parts, 1);
    FitKeptFiles();
}

void KnownProcesses::Absorb(KnownProcesses&& other) {
    FitKeptFiles();
    for (auto& [pid, process] : other.entries_) {
        if (entries_.contains(pid))
            continue;
        // Counted again here, closed where this may keep no more: the
        // stat first, the status only beside it.
        for (UniqueFd* file : {&process.statFile, &process.statusFile}) {
            if (!*file)
                continue;
            --other.keptFiles_;
            const bool room = file == &process.statFile ? keptFiles_ + 1 <= keptFilesAllowed_
                                                        : process.statFile && MayKeepStatus();
            if (room)
                ++keptFiles_;
            else
                file->Reset();
        }
        // The paths come into this pool, so that each is held once.
        if (process.exe)
            process.exe = paths_.Intern(*process.exe);
        process.modules = modulePool_.Intern(std::move(process.modules));
        process.serial = ++lastSerial_;
        entries_.emplace(pid, std::move(process));
    }
    other.entries_.clear();
    paths_.Absorb(other.paths_);
}

const KnownProcess* KnownProcesses::Find(std::int32_t pid) const {
    const auto found = entries_.find(pid);
    return found == entries_.end() ? nullptr : &found->second;
}

void KnownProcesses::Compact() {
    entries_.rehash(0);
    std::string().swap(mapsScratch_);
    reader_.Release();
}

} // namespace vellmark::linux_backend
