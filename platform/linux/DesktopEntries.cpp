// SPDX-License-Identifier: MIT
#include "platform/linux/DesktopEntries.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <memory>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellmark::linux_backend {

namespace {

// Finds the display name for an executable path by indexing the desktop entries of the XDG data
// directories. A lookup first checks that the stored environment and directory times still hold
// and rebuilds the whole index if not. Building walks each applications directory, parses its
// entries and resolves their programs to canonical paths, which become the keys of the name map.
// The looked-up path is made canonical in the same way, so both sides meet on one spelling.
// Directories are walked in order of precedence, since the first entry to claim an ID or an
// executable keeps it.
std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The key file's escapes in a string value: \s \n \t \r \\.
std::string UnescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        // A doubled backslash lands here and gives one; any other character also loses the
        // backslash before it.
        default:
            out += value[i];
            break;
        }
    }
    return out;
}

std::string EnvOr(const char* name, std::string_view fallback) {
    const char* value = ::getenv(name);
    // A variable set to the empty string counts as unset and gives the fallback.
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

std::vector<std::string> SplitColons(std::string_view list) {
    std::vector<std::string> parts;
    while (!list.empty()) {
        const auto colon = list.find(':');
        const auto part = list.substr(0, colon);
        // Empty parts are dropped: "/a::/b:" gives "/a" and "/b".
        if (!part.empty())
            parts.emplace_back(part);
        list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
    }
    return parts;
}

std::string Canonical(std::string_view path) {
    const std::string text(path);
    // With a null buffer realpath allocates the result, so it must be released with free. A path
    // that does not resolve, such as one that no longer exists, is returned unchanged.
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(text.c_str(), nullptr), &::free);
    return resolved ? std::string(resolved.get()) : text;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    // The regular-file test matters because directories usually pass X_OK too.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// A program name as a shell would find it: a name with a '/' as it is,
// any other through PATH. Empty when it is not found.
std::string ResolveProgram(const std::string& program) {
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return Canonical(program);
    for (const auto& directory : SplitColons(EnvOr("PATH", "/usr/local/bin:/usr/bin:/bin"))) {
        const std::string candidate = directory + "/" + program;
        if (IsExecutableFile(candidate))
            return Canonical(candidate);
    }
    return {};
}

std::string ReadSmallFile(const std::string& path) {
    // The "e" in the mode sets close-on-exec, so a child process does not inherit the descriptor.
    std::unique_ptr<FILE, decltype(&::fclose)> file(::fopen(path.c_str(), "re"), &::fclose);
    std::string text;
    if (!file)
        return text;
    // Reading stops once 1 MiB is collected; a longer file is cut there, not refused.
    char buffer[4096];
    std::size_t n;
    // Desktop entries are small; a huge file is not one.
    while ((n = ::fread(buffer, 1, sizeof buffer, file.get())) > 0 && text.size() < (1 << 20))
        text.append(buffer, n);
    return text;
}

// Empty for anything but a directory, so callers also use it as the test for one. It follows
// symbolic links, as stat does.
std::optional<std::timespec> ModifiedTime(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return info.st_mtim;
}

// The applications directory is depth 0, so subdirectories down to depth 4 are indexed. The bound
// also ends a walk through a symbolic link that points back to a parent.
constexpr int kMaxDepth = 4;

} // namespace

// Expects a value whose string escapes are already undone. For example, "/opt/My App/run" in
// quotes followed by %U gives /opt/My App/run, while an unquoted value ends at its first blank.
std::string ExecProgram(std::string_view exec) {
    exec = TrimBlanks(exec);
    std::string program;
    if (!exec.empty() && exec[0] == '"') {
        for (std::size_t i = 1; i < exec.size(); ++i) {
            if (exec[i] == '"')
                return program;
            // The escaped character is taken literally, so an escaped quote does not end the
            // program.
            if (exec[i] == '\\' && i + 1 < exec.size())
                ++i;
            program += exec[i];
        }
        return {}; // an unclosed quote: no program
    }
    return std::string(exec.substr(0, exec.find_first_of(" \t")));
}

std::optional<DesktopEntry> ParseDesktopEntry(std::string_view text) {
    DesktopEntry entry;
    bool inGroup = false;
    bool seenGroup = false;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const std::string_view line = TrimBlanks(text.substr(0, newline));
        // The line is cut off before any of the skips below, so each pass consumes text and the
        // loop ends.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // Any other group header switches reading off, so the Name and Exec of an action group
            // cannot replace the main ones.
            inGroup = line == "[Desktop Entry]";
            seenGroup = seenGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        // Keys must match exactly, so a localized key such as Name[de] is ignored. A repeated key
        // overwrites the earlier value.
        const std::string_view key = TrimBlanks(line.substr(0, equals));
        const std::string value = UnescapeValue(TrimBlanks(line.substr(equals + 1)));
        if (key == "Name")
            entry.name = value;
        else if (key == "Exec")
            entry.execProgram = ExecProgram(value);
        else if (key == "TryExec")
            entry.tryExec = value;
        else if (key == "Hidden")
            entry.hidden = value == "true";
    }
    if (!seenGroup || entry.name.empty())
        return std::nullopt;
    return entry;
}

std::optional<std::string> DesktopIndex::DisplayNameOf(std::string_view path) {
    // Checked on every call, before the lookup; an unchanged index costs only the environment
    // reads and one stat per recorded directory.
    if (!built_ || !IsCurrent())
        Build();
    if (path.empty())
        return std::nullopt;
    const auto found = nameByExecutable_.find(Canonical(path));
    if (found == nameByExecutable_.end())
        return std::nullopt;
    return found->second;
}

bool DesktopIndex::IsCurrent() const {
    // Must join the same variables in the same order as Build does, or the index would never count
    // as current.
    const std::string environment = EnvOr("XDG_DATA_HOME", "") + '\n' + EnvOr("XDG_DATA_DIRS", "") +
                                    '\n' + EnvOr("HOME", "") + '\n' + EnvOr("PATH", "");
    if (environment != environment_)
        return false;
    for (const auto& directory : directories_) {
        const auto modified = ModifiedTime(directory.path);
        // A directory that has vanished, or whose time differs in either direction, makes the
        // index stale. Nanoseconds are compared so that two changes within one second are told
        // apart.
        if (!modified || modified->tv_sec != directory.modified.tv_sec ||
            modified->tv_nsec != directory.modified.tv_nsec)
            return false;
    }
    return true;
}

void DesktopIndex::Build() {
    environment_ = EnvOr("XDG_DATA_HOME", "") + '\n' + EnvOr("XDG_DATA_DIRS", "") + '\n' +
                   EnvOr("HOME", "") + '\n' + EnvOr("PATH", "");
    directories_.clear();
    nameByExecutable_.clear();
    // Set even if no directory turns up, so an empty index is a valid result.
    built_ = true;

    const std::string home = EnvOr("HOME", "");
    std::vector<std::string> dataDirs;
    const std::string dataHome =
        EnvOr("XDG_DATA_HOME", home.empty() ? std::string() : home + "/.local/share");
    // The user's own data directory goes first, so its entries take precedence over the system's.
    if (!dataHome.empty())
        dataDirs.push_back(dataHome);
    for (auto& dir : SplitColons(EnvOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share")))
        dataDirs.push_back(std::move(dir));

    // An entry's ID in an earlier directory hides the same ID in later ones.
    std::vector<std::string> seenIds;
    for (const auto& dataDir : dataDirs)
        IndexDirectory(dataDir + "/applications", "", seenIds, 0);
}

void DesktopIndex::IndexDirectory(const std::string& directory, const std::string& idPrefix,
                                  std::vector<std::string>& seenIds, int depth) {
    const auto modified = ModifiedTime(directory);
    if (!modified)
        return;
    // Recorded before the listing is read: a change made during the scan then shows as a newer
    // time later. A directory that cannot be opened is still watched.
    directories_.push_back({directory, *modified});
    struct CloseDir {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    std::unique_ptr<DIR, CloseDir> dir(::opendir(directory.c_str()));
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name = item->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    // readdir gives no fixed order; sorting makes it repeatable which entry wins when several name
    // one executable.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        const std::string path = directory + "/" + name;
        // The suffix has 8 characters, so a file named just ".desktop" is no entry.
        if (name.size() > 8 && name.ends_with(".desktop")) {
            // The ID joins subdirectories with dashes: kde/foo.desktop becomes kde-foo.desktop.
            const std::string id = idPrefix + name;
            if (std::find(seenIds.begin(), seenIds.end(), id) != seenIds.end())
                continue;
            // Marked before parsing, so a hidden or unusable entry still masks the same ID in
            // later directories.
            seenIds.push_back(id);
            const auto entry = ParseDesktopEntry(ReadSmallFile(path));
            if (!entry || entry->hidden)
                continue;
            // Both programs lead to the same name. emplace leaves an existing key alone, so an
            // earlier entry's name stays.
            for (const auto* program : {&entry->execProgram, &entry->tryExec}) {
                const std::string executable = ResolveProgram(*program);
                if (!executable.empty())
                    nameByExecutable_.emplace(executable, entry->name);
            }
        } else if (depth < kMaxDepth && ModifiedTime(path)) {
            IndexDirectory(path, idPrefix + name + "-", seenIds, depth + 1);
        }
    }
}

} // namespace vellmark::linux_backend
