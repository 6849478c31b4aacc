// SPDX-License-Identifier: MIT
// The least the kernel allows for a process list: open each /proc/PID and
// read its stat and statm (or status, or stat alone), or keep each stat
// open and read it again, with status where the stat shows a change
// (KeptStatFloor). The floors of the refresh
// benchmark and the minimal Qt list read the processes this way.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vellmark::bench {

inline std::size_t ReadAt(int directory, const char* name, char* buffer, std::size_t size) {
    const int fd = ::openat(directory, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t got = ::read(fd, buffer, size - 1);
    ::close(fd);
    const std::size_t length = got > 0 ? static_cast<std::size_t>(got) : 0;
    buffer[length] = '\0';
    return length;
}

// Copies the name of a stat text (between its first '(' and its last ')')
// into name, cut to size - 1 characters; false, leaving name as it was,
// where the text shows none.
inline bool CopyStatName(const char* stat, char* name, std::size_t size) {
    const char* open = std::strchr(stat, '(');
    const char* close = std::strrchr(stat, ')');
    if (open == nullptr || close == nullptr || close <= open || size == 0)
        return false;
    const auto length = std::min<std::size_t>(close - open - 1, size - 1);
    std::memcpy(name, open + 1, length);
    name[length] = '\0';
    return true;
}

// Calls visit(pidText, directory) for every process in /proc, with its
// /proc/PID directory open; the directory is closed after the call.
// False when /proc cannot be read.
template <class Visit> bool ForEachProcessDirectory(Visit&& visit) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return false;
    while (const dirent* entry = ::readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
            continue;
        const int directory = ::openat(::dirfd(proc), entry->d_name, O_RDONLY | O_DIRECTORY);
        if (directory < 0)
            continue;
        visit(static_cast<const char*>(entry->d_name), directory);
        ::close(directory);
    }
    ::closedir(proc);
    return true;
}

// The resident pages of a stat text (its 24th field, the 22nd after the
// name); 0 where the text shows none.
inline long StatResidentPages(const char* stat) {
    const char* at = std::strrchr(stat, ')');
    for (int field = 2; at != nullptr && field < 24; ++field)
        at = std::strchr(at + 1, ' ');
    return at != nullptr ? std::strtol(at + 1, nullptr, 10) : 0;
}

// The resident pages of a status text (VmRSS, in 4 KiB pages); 0 where it
// shows none.
inline long StatusTextResidentPages(const char* status) {
    const char* line = std::strstr(status, "\nVmRSS:");
    return line != nullptr ? std::strtol(line + 7, nullptr, 10) / 4 : 0;
}

// The second file a floor reads besides stat: statm (the least there is),
// status (what the backend reads when a process has changed, for the peak,
// the rights and the module sizes), or none (the resident size of stat).
enum class MemoryFile { kStatm, kStatus, kNone };

// Calls visit(pid, name, residentPages) for every process in /proc: the
// name from stat (between the first '(' and the last ')'), the resident
// pages from statm, or from status's VmRSS.
template <class Visit> void ForEachProcess(MemoryFile memory, Visit&& visit) {
    char buffer[8192];
    ForEachProcessDirectory([&](const char* pid, int directory) {
        std::string_view name;
        char nameBuffer[64] = {};
        if (ReadAt(directory, "stat", buffer, sizeof buffer) > 0 &&
            CopyStatName(buffer, nameBuffer, sizeof nameBuffer))
            name = nameBuffer;
        long pages = 0;
        if (memory == MemoryFile::kNone) {
            pages = StatResidentPages(buffer);
        } else if (memory == MemoryFile::kStatm) {
            if (ReadAt(directory, "statm", buffer, sizeof buffer) > 0)
                std::sscanf(buffer, "%*d %ld", &pages);
        } else if (ReadAt(directory, "status", buffer, sizeof buffer) > 0) {
            pages = StatusTextResidentPages(buffer);
        }
        visit(std::atoi(pid), name, pages);
    });
}

// What of a stat text tells that a process's status may have changed, as
// the backend watches it: the state (a zombie), the page faults, the
// virtual and resident sizes, where code and stack lie, and the name.
struct StatSignature {
    char state = '?';
    unsigned long long faults = 0;
    unsigned long long virtualSize = 0;
    long residentPages = 0;
    unsigned long long startCode = 0;
    unsigned long long endCode = 0;
    unsigned long long startStack = 0;
    char name[64] = {};

    bool operator==(const StatSignature& other) const {
        return state == other.state && faults == other.faults && virtualSize == other.virtualSize &&
               residentPages == other.residentPages && startCode == other.startCode &&
               endCode == other.endCode && startStack == other.startStack &&
               std::strcmp(name, other.name) == 0;
    }
};

// The signature of a stat text; false where the text shows none.
inline bool ReadStatSignature(const char* stat, StatSignature& signature) {
    if (!CopyStatName(stat, signature.name, sizeof signature.name))
        return false;
    const char* at = std::strrchr(stat, ')') + 1;
    // Fields counted as in proc(5), from the state (3) on.
    unsigned long long values[29] = {};
    for (int field = 3; field <= 28; ++field) {
        while (*at == ' ')
            ++at;
        if (*at == '\0' || *at == '\n')
            break;
        if (field == 3)
            signature.state = *at;
        else
            values[field] = std::strtoull(at, nullptr, 10);
        while (*at != '\0' && *at != ' ' && *at != '\n')
            ++at;
    }
    signature.faults = values[10] + values[12];
    signature.virtualSize = values[23];
    signature.residentPages = static_cast<long>(values[24]);
    signature.startCode = values[26];
    signature.endCode = values[27];
    signature.startStack = values[28];
    return true;
}

// A list that keeps each process's stat open from its first sight and
// reads it again at each pass (pread from its start, which makes the kernel
// write it anew), as the backend does; a file that no longer reads (its
// process is gone) is closed, and one of a PID no longer listed. Status,
// for the resident size, is read at the first sight and again only where
// the stat shows a change that status may follow (StatSignature), as the
// backend reads it: opened and closed at the first sight, then opened once
// more and kept for the next changes. At most `most` files stay open, the
// stats first: a status is kept only while a quarter of that room is left
// for the stats of processes to come, and the stat of a process beyond
// them is opened and closed at each pass, as the backend does beyond its
// share of the descriptor limit.
class KeptStatFloor {
public:
    explicit KeptStatFloor(std::size_t most)
        : most_(most), proc_(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~KeptStatFloor() {
        for (auto& [pid, process] : kept_)
            Close(process);
        if (proc_ >= 0)
            ::close(proc_);
    }
    KeptStatFloor(const KeptStatFloor&) = delete;
    KeptStatFloor& operator=(const KeptStatFloor&) = delete;

    // Calls visit(pid, name, residentPages) for every process listed.
    template <class Visit> void Pass(Visit&& visit) {
        DIR* proc = ::opendir("/proc");
        if (proc == nullptr)
            return;
        listed_.clear();
        char buffer[4096];
        while (const dirent* entry = ::readdir(proc)) {
            if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
                continue;
            const int pid = std::atoi(entry->d_name);
            listed_.push_back(pid);
            const auto [found, fresh] = kept_.try_emplace(pid);
            Process& process = found->second;
            const int stat = process.stat >= 0 ? process.stat : OpenIn(pid, "stat");
            const ssize_t got = stat >= 0 ? ::pread(stat, buffer, sizeof buffer - 1, 0) : -1;
            buffer[got > 0 ? got : 0] = '\0';
            if (stat != process.stat) {
                if (got > 0 && open_ + 1 <= most_) {
                    process.stat = stat;
                    ++open_;
                } else if (stat >= 0) {
                    ::close(stat);
                }
            }
            StatSignature now;
            if (got <= 0 || !ReadStatSignature(buffer, now)) {
                Close(process);
                kept_.erase(found);
                continue;
            }
            if (fresh || !(now == process.signature)) {
                // Kept from the first change after the first sight on.
                if (!fresh && process.status < 0 && process.stat >= 0 &&
                    open_ + 1 <= most_ - most_ / 4) {
                    process.status = OpenIn(pid, "status");
                    open_ += process.status >= 0;
                }
                process.residentPages =
                    process.status >= 0 ? StatusResidentPages(process.status, buffer, sizeof buffer)
                                        : ReadStatus(pid, buffer, sizeof buffer);
                process.signature = now;
            }
            visit(pid, std::string_view(process.signature.name), process.residentPages);
        }
        ::closedir(proc);
        if (kept_.size() > listed_.size()) {
            std::sort(listed_.begin(), listed_.end());
            for (auto item = kept_.begin(); item != kept_.end();) {
                if (std::binary_search(listed_.begin(), listed_.end(), item->first)) {
                    ++item;
                    continue;
                }
                Close(item->second);
                item = kept_.erase(item);
            }
        }
    }

private:
    struct Process {
        int stat = -1;
        int status = -1;
        StatSignature signature;
        long residentPages = 0;
    };

    int OpenIn(int pid, const char* file) const {
        char path[48];
        std::snprintf(path, sizeof path, "%d/%s", pid, file);
        return ::openat(proc_, path, O_RDONLY | O_CLOEXEC);
    }
    static long StatusResidentPages(int fd, char* buffer, std::size_t size) {
        const ssize_t got = ::pread(fd, buffer, size - 1, 0);
        buffer[got > 0 ? got : 0] = '\0';
        return StatusTextResidentPages(buffer);
    }
    // Status opened and closed, as at a first sight.
    long ReadStatus(int pid, char* buffer, std::size_t size) const {
        const int fd = OpenIn(pid, "status");
        if (fd < 0)
            return 0;
        const long pages = StatusResidentPages(fd, buffer, size);
        ::close(fd);
        return pages;
    }
    void Close(Process& process) {
        for (int* fd : {&process.stat, &process.status}) {
            if (*fd >= 0) {
                ::close(*fd);
                --open_;
            }
            *fd = -1;
        }
    }

    std::size_t most_;
    std::size_t open_ = 0;
    int proc_;
    std::unordered_map<int, Process> kept_;
    std::vector<int> listed_;
};

template <class Visit> void ForEachProcess(Visit&& visit) {
    ForEachProcess(MemoryFile::kStatm, std::forward<Visit>(visit));
}

} // namespace vellmark::bench
