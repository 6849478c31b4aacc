// SPDX-License-Identifier: MIT
// What the backend knows of the processes it has looked at, so that a
// refresh pays again only for what can have changed. A process is known
// by its PID and start time and, while its start time alone cannot name
// it, by the kernel's own number of it (Pidfd.h). Of each it keeps the
// rights the kernel granted, its executable's path and its module list,
// each for as long as what it depends on is unchanged:
// - rights: the process's user and group IDs (status Uid and Gid lines)
//   and its image (an exec makes a process dumpable again);
// - executable and modules: its image, that is its name and where its
//   code and stack lie (stat), and the size of its executable mappings
//   (status VmExe and VmLib, which together are every mapping that is
//   executable and not writable). An exec gives a new stack and code
//   place; loading or unloading a library, or mapping any file
//   executable, changes VmLib. Growing the heap, a thread's stack or a
//   data mapping changes none of them, so such a process keeps its list.
//   What these do not show: a change that keeps the size of the
//   executable mappings (a library unloaded and another of the same code
//   size loaded between two looks), a file mapped writable and
//   executable, and a data mapping of a module's own file (which moves
//   that module's base or end). Each shows once the image or those sizes
//   next change; until then the list is that of the latest such change.
// Every look reads stat anew, through a file kept open between looks for
// as many processes as half the descriptor limit allows (and status, of
// processes that change, where more may be kept). Status, the
// costly file, is read at the first look and again only when a look shows
// a change that status may follow: a new virtual size (every mapping made
// or dropped, the heap grown or shrunk), resident size (as stat counts
// it, which may lag a little behind status's exact count) or page fault
// count, a new image or name, a zombie main thread, or a new answer to
// the check of the right to signal it (its user IDs changed). So, of each
// fact, how old it may be:
// - state, nice value, page faults, start time, name and image: as of the
//   look;
// - resident size and its peak, data, stack and peak virtual size: as of
//   the latest change of the virtual size, of stat's resident size or of
//   the faults, which every change of them comes with, but for resident
//   pages reclaimed within what stat's count lags behind;
// - locked memory, page tables and the thread count: as above (memory
//   locked that was resident already is seen with the next change);
// - the right to signal: as of each check (HeldProcesses asks at each
//   open), or, where the answer cannot change while the user IDs and the
//   image stand (SignalAnswerStability), as of the latest change above;
//   user and group IDs and the right to read memory: as of the latest
//   change above or of that right (a change that keeps both, such as a new
//   group alone, is seen with the next one; the kernel checks every act
//   anyway);
// - executable and modules: through the image and the sizes of status
//   (VmExe, VmLib) as of its latest read; each library loaded or unloaded
//   changes the virtual size.
// One look serves the calls of the next few milliseconds. A kept stat is
// read again from its start, which makes the kernel write its text anew.
// An open file of a /proc directory names the process it was opened on,
// not its PID: once that process is reaped a read fails, even if its PID
// names a newer one, so a read that succeeds is of the very process of
// the entry, and one that fails makes a look by PID.
// A process whose main thread has exited while others run on shows its
// main thread as a zombie with no memory: its status, memory and files are
// then read through a live thread's directory.
#pragma once

#include "platform/linux/AccessRights.h"
#include "platform/linux/ModuleListPool.h"
#include "platform/linux/Pidfd.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcMaps.h"
#include "platform/linux/ProcStat.h"
#include "platform/linux/ProcStatus.h"
#include "platform/linux/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vellmark::linux_backend {

// The kernel's lifelong number of the process that a pidfd names; 0
// where the kernel has none. Tests pass one that always gives 0.
using IdentitySource = std::uint64_t (*)(int pidfd);

struct ImageSignature {
    std::uint64_t startCode = 0;
    std::uint64_t endCode = 0;
    std::uint64_t startStack = 0;
    std::int64_t vmExe = 0;
    std::int64_t vmLib = 0;
    friend bool operator==(const ImageSignature&, const ImageSignature&) = default;
};

// Whether two statuses show the same user and group IDs, which the rights
// on a process depend on.
bool SameCredentials(const ProcStatus& a, const ProcStatus& b);
ImageSignature ImageOf(const ProcStat& stat, const ProcStatus& status);

// One process as the backend knows it. The members lie in order of their
// alignment, so that an entry, of which there is one a process, wastes no
// room on padding.
struct KnownProcess {
    std::int32_t pid = 0;
    // errno of each check, 0 when allowed, -1 before the first.
    int vmReadProbe = -1;
    int signalProbe = -1;
    int exeError = 0;
    std::uint64_t startTime = 0;
    std::uint64_t identity = 0; // the kernel's number of it; 0 when not taken
    // Given to each new entry, never twice: where an entry of a PID gives
    // way to a newer process's, the newer one has another serial. Whoever
    // asks whether a process is the one it saw compares these; only Look
    // decides when an entry gives way.
    std::uint64_t serial = 0;
    // Seen holding its PID after the clock tick it started in had passed:
    // a later process on the PID starts in a later tick, so the PID and
    // start time alone name this one.
    bool confirmed = false;
    bool kernelThread = false;
    bool exeKnown = false;
    // Set where the process's user IDs are known to have changed since
    // its status was read.
    bool statusStale = false;
    // Where neither names it (not yet confirmed, no number of the kernel's),
    // kept on request (KeepGuard): its /proc directory, which shows nothing
    // once the process is gone, whatever has its PID then.
    UniqueFd guard;
    // Its stat, opened through its own directory, kept for the next look;
    // and its status, where a look after the first had to read it again
    // (its memory changes), kept for the next change. No status without
    // a stat.
    UniqueFd statFile;
    UniqueFd statusFile;
    std::string comm;

    // As the exe link gives it; null when it cannot be read. Shared with
    // the handles on the process.
    SharedPath exe;
    // Null until read; a list is never changed once made.
    std::shared_ptr<const ModuleList> modules;

    // Takes a new look at this very process, before its status is kept:
    // forgets the facts that what the look shows may have changed.
    void Refit(const ProcStat& stat, std::string_view newComm, const ProcStatus& newStatus);

    // Where its code and stack lay as of the latest look (stat): with the
    // sizes of the executable mappings in its status, the image that its
    // executable and modules are known for (ImageOf).
    std::uint64_t startCode = 0;
    std::uint64_t endCode = 0;
    std::uint64_t startStack = 0;

    // The status as of its latest read, whose user and group IDs the rights
    // are known for (SameCredentials), and what the look of that read showed
    // of what status follows.
    ProcStatus status;
    std::uint64_t statusVirtualSize = 0;
    std::int64_t statusResidentPages = 0;
    std::uint64_t statusFaults = 0;
};

class KnownProcesses {
public:
    // How long one look serves later calls on the same process.
    static constexpr std::chrono::milliseconds kLookLife{5};

    explicit KnownProcesses(IdentitySource identity = ProcessIdentity);

    enum class Age {
        kRecent, // a look of the last kLookLife serves
        kNow,    // always look anew
    };
    // Looks at pid: opens its /proc directory (or keeps the one of the
    // look before, if of the same PID), reads stat and status and finds or
    // makes the process's entry, which entry then points to. 0, or the
    // errno of the failed look (ESRCH or ENOENT: no such process).
    int Look(std::int32_t pid, Age age, KnownProcess*& entry);
    // The stat (without its name) and status of the latest look.
    const ProcStat& Stat() const { return stat_; }
    const ProcStatus& Status() const { return status_; }
    // Whether the process of the latest look has ended, every thread of
    // it, and is a zombie that its parent has not reaped.
    bool Exited() const { return stat_.IsZombie() && !threadDirectory_; }
    // The directory the latest look's facts are read through (memory,
    // maps, executable, descriptors): the process's /proc directory, or
    // that of a live thread of it when its main thread has exited; -1
    // when none.
    // A look through the kept files opens no directory: it is opened here,
    // the first time one is needed.
    int Directory();
    // The process's own /proc directory of the latest look; -1 when none.
    int ProcessDirectory();
    std::int32_t LookedAt() const { return lookPid_; }
    // Forgets the latest look and its directory.
    void ForgetLook();

    // The checks of a right on the process of the latest look: that of
    // reading its memory once per set of credentials and image, that of
    // signalling it at each call, or once per set where the answer cannot
    // change (SignalAnswerStability).
    int VmReadProbe(KnownProcess& process);
    int SignalProbe(KnownProcess& process);
    // The executable's path; null with its errno in exeError.
    const SharedPath& ExePath(KnownProcess& process);
    // Reads the module list into process.modules where it is not known:
    // an outline (handles and paths, ModuleOutline.h) is enough for an
    // enumeration and for names; a module's base and end need the maps.
    // Where the kernel gives no outline, the maps serve both. 0 or the
    // errno of the read.
    enum class ModuleDetail { kOutline, kExtents };
    int ReadModules(KnownProcess& process, ModuleDetail detail);
    // Makes outlines come from the maps too, as on a kernel without the
    // request.
    void ReadOutlinesFromMaps() { outlinesAsked_ = false; }

    std::uint64_t IdentityOf(int pidfd) const { return identity_ ? identity_(pidfd) : 0; }

    // Makes sure that the process of the latest look, entry, is told from
    // any later process of its PID by the looks to come: where neither its
    // start time nor a number of the kernel's does that yet, its /proc
    // directory is kept until one does. false where no more may be kept
    // (a burst of processes seen within their first tick, or descriptors
    // refused): then it is not.
    bool KeepGuard(KnownProcess& entry);
    // How many guards are kept.
    std::size_t Guards() const { return guards_; }

    // Forgets the processes that are neither listed (ids sorted) nor held,
    // and the paths that only they named.
    void KeepOnly(std::span<const std::int32_t> sortedIds,
                  const std::function<bool(std::int32_t)>& held);
    const KnownProcess* Find(std::int32_t pid) const;
    std::size_t Size() const { return entries_.size(); }
    // Gives back the room of entries and buffers after many have gone.
    void Compact();
    // The files kept open between looks: a stat a process, and a status
    // of each process whose memory changes.
    std::size_t KeptFiles() const { return keptFiles_; }
    // Keeps open no more than a part of what the descriptor limit allows,
    // for one of several collections that are to be merged.
    void ShareKeptFiles(std::size_t parts);
    // Takes over what other knows of the processes that this does not
    // know, with their kept files as far as this may keep them.
    void Absorb(KnownProcesses&& other);

private:
    int ReadLook(std::int32_t pid, std::uint64_t ticksBefore, KnownProcess*& entry);
    // The look through the entry's kept files; false where they no longer
    // serve (they are closed then) and a look by PID is needed.
    bool ReadKept(KnownProcess& process, std::uint64_t ticksBefore);
    // Reads the status of the latest look's stat; for a zombie main thread
    // with live threads, that of a live thread.
    void TakeStatus(std::string_view text);
    // Keeps the latest look's status on its entry, with what its stat
    // showed.
    void KeepStatus(KnownProcess& process);
    void CloseKept(KnownProcess& process);
    // Closes what an entry holds open, before it goes or gives way.
    void Retire(KnownProcess& process);
    void ReleaseGuard(KnownProcess& process);
    // How many files may stay open: a share of the descriptor limit as it
    // is now. Closes them all where more are open.
    void FitKeptFiles();
    // Whether one more status may be kept open beside its stat.
    bool MayKeepStatus() const;
    // For a zombie main thread with live threads: the status of a live
    // thread, read through its directory, which is kept.
    void ReadLiveThread(std::int32_t pid);
    std::uint64_t BootTicks() const;

    IdentitySource identity_;
    long ticksPerSecond_;
    std::unordered_map<std::int32_t, KnownProcess> entries_;
    std::uint64_t lastSerial_ = 0;
    std::size_t guards_ = 0;
    SignalAnswerStability signalAnswers_;

    // The latest look. The directory descriptor pins its process: once it
    // is gone, reads through it fail, even if its PID names a newer one.
    // With no process in it, it holds a placeholder, so that the number
    // of open descriptors does not depend on which process was looked at.
    std::int32_t lookPid_ = 0;
    // /proc itself, kept so that each look's open walks one name, not
    // three; the open walks from the root where it could not be opened.
    UniqueFd proc_;
    UniqueFd directory_;
    // Whether directory_ is of the latest look's process; a look through
    // kept files leaves it as it was until Directory() is called.
    bool directoryCurrent_ = false;
    UniqueFd threadDirectory_;
    UniqueFd placeholder_;
    std::chrono::steady_clock::time_point lookTime_;
    ProcStat stat_;
    ProcStatus status_;
    // The maps opened by the latest look's memory-read check, for the
    // module list read right after it.
    UniqueFd maps_;

    ProcFileReader reader_;
    std::string mapsScratch_;
    bool outlinesAsked_ = true;
    std::size_t keptFiles_ = 0;
    std::size_t keptFilesAllowed_ = 0;
    std::size_t keptFilesParts_ = 1;
    // The paths of the executables and modules of the known processes and
    // of the handles on them, and their module lists.
    PathPool paths_;
    ModuleListPool modulePool_;
};

} // namespace vellmark::linux_backend
