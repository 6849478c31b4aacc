// SPDX-License-Identifier: MIT
// The least the kernel allows for a process list: open each /proc/PID and
// read its stat and statm (or status, or stat alone), or keep each stat
// open and read it again (KeptStatFloor). The floors of the refresh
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
            if (const char* line = std::strstr(buffer, "\nVmRSS:"))
                pages = std::strtol(line + 7, nullptr, 10) / 4;
        }
        visit(std::atoi(pid), name, pages);
    });
}

// A list that keeps each process's stat open from its first sight and
// reads it again at each pass (pread from its start, which makes the kernel
// write it anew), as the backend does; a file that no longer reads (its
// process is gone) is closed, and one of a PID no longer listed. At most
// `most` files stay open; the stat of a process beyond them is opened and
// closed at each pass, as the backend does beyond its share of the
// descriptor limit.
class KeptStatFloor {
public:
    explicit KeptStatFloor(std::size_t most)
        : most_(most), proc_(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~KeptStatFloor() {
        for (const auto& [pid, fd] : kept_)
            ::close(fd);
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
            auto found = kept_.find(pid);
            ssize_t got = 0;
            if (found != kept_.end()) {
                got = ::pread(found->second, buffer, sizeof buffer - 1, 0);
                if (got <= 0) {
                    ::close(found->second);
                    kept_.erase(found);
                    continue;
                }
            } else {
                char path[32];
                std::snprintf(path, sizeof path, "%d/stat", pid);
                const int fd = ::openat(proc_, path, O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    continue;
                got = ::pread(fd, buffer, sizeof buffer - 1, 0);
                if (got > 0 && kept_.size() < most_)
                    kept_.emplace(pid, fd);
                else
                    ::close(fd);
                if (got <= 0)
                    continue;
            }
            buffer[got] = '\0';
            char name[64] = {};
            CopyStatName(buffer, name, sizeof name);
            visit(pid, std::string_view(name), StatResidentPages(buffer));
        }
        ::closedir(proc);
        if (kept_.size() > listed_.size()) {
            std::sort(listed_.begin(), listed_.end());
            for (auto item = kept_.begin(); item != kept_.end();) {
                if (std::binary_search(listed_.begin(), listed_.end(), item->first)) {
                    ++item;
                    continue;
                }
                ::close(item->second);
                item = kept_.erase(item);
            }
        }
    }

private:
    std::size_t most_;
    int proc_;
    std::unordered_map<int, int> kept_;
    std::vector<int> listed_;
};

template <class Visit> void ForEachProcess(Visit&& visit) {
    ForEachProcess(MemoryFile::kStatm, std::forward<Visit>(visit));
}

} // namespace vellmark::bench
