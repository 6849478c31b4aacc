// SPDX-License-Identifier: MIT
// Display names of programs from the desktop entries (.desktop files) of
// the XDG data directories: the Name of the entry whose Exec program or
// TryExec is the executable. Nothing in an entry is ever run.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellmark::linux_backend {

struct DesktopEntry {
    std::string name;
    std::string execProgram; // first word of Exec, unquoted
    std::string tryExec;
    bool hidden = false;
};

// The [Desktop Entry] group of a desktop file's text; empty when it has
// none or no Name.
std::optional<DesktopEntry> ParseDesktopEntry(std::string_view text);

// The first word of an Exec value, with its quoting removed.
std::string ExecProgram(std::string_view exec);

class DesktopIndex {
public:
    // The display name of the executable at path; empty when no entry
    // names it. Rebuilds the index when the environment or a directory
    // of entries has changed since it was built.
    std::optional<std::string> DisplayNameOf(std::string_view path);

private:
    struct Directory {
        std::string path;
        std::timespec modified{};
    };

    bool IsCurrent() const;
    void Build();
    void IndexDirectory(const std::string& directory, const std::string& idPrefix,
                        std::vector<std::string>& seenIds, int depth);

    std::string environment_; // the variables the index was built from
    std::vector<Directory> directories_;
    std::unordered_map<std::string, std::string> nameByExecutable_;
    bool built_ = false;
};

} // namespace vellmark::linux_backend
