// SPDX-License-Identifier: MIT
// The KWin scripts that list the windows and ask one to close, and their
// running: each is written to a private folder, loaded into KWin over the
// session bus, started, hands its answer back to this program by a D-Bus
// call, and is unloaded and removed. A script's text carries nothing from
// outside but what was checked here: a window's UUID, this program's
// unique bus name, numbers.
#pragma once

#include "platform/linux/SessionBusCalls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vellmark::wayland {

// KWin's window IDs: a UUID in braces, "{8-4-4-4-12}" hexadecimal digits.
bool IsWindowUuid(std::string_view text);

// Where a script's answer is delivered: this program's connection and an
// object path of its own.
struct ScriptReply {
    std::string service;
    std::string path;
};

// Lists every window as a JSON array of objects: id, pid, resourceClass,
// transient, parent (the id of the window it is a dialog of, or
// ""), closeable, visible, wayland (drawn through Wayland itself, not
// XWayland). Plasma 5's clientList and Plasma 6's windowList alike.
// Nothing when the reply's names are not of the checked forms.
std::optional<std::string> ListingScript(const ScriptReply& reply);
// Asks the window with that id to close, only while it is there and
// closeable; answers "closed" or "absent".
std::optional<std::string> ClosingScript(const std::string& windowId, const ScriptReply& reply);

// KWin on the session bus: its connection, the PID and user the bus names
// for it.
struct KWinPeer {
    std::string uniqueName;
    pid_t pid = 0;
    uid_t uid = 0;
};

// The KWin that owns org.kde.KWin on this bus; nothing when none does or
// it cannot be told by the deadline.
std::optional<KWinPeer> FindKWin(linux_backend::SessionBus& bus);

// What the runners of one window-services object keep between them: the
// number of the next script, never used twice, and the names of scripts
// that could not be unloaded yet.
struct ScriptBook {
    std::uint64_t next = 1;
    std::vector<std::string> leftovers;
};

class KWinScriptRunner {
public:
    // Unloads first what earlier runners of the book could not.
    KWinScriptRunner(linux_backend::SessionBus& bus, KWinPeer kwin, ScriptBook& book);
    // Runs the script that makeText makes for a reply path of its own and
    // gives what it handed back; nothing when KWin did not take it or did
    // not answer by the bus's deadline. The script is unloaded again, here
    // or, where that fails, by a later runner of the book.
    template <class MakeText> std::optional<std::string> Run(const MakeText& makeText) {
        const std::uint64_t number = book_.next++;
        const ScriptReply reply = ReplyOf(number);
        const auto text = makeText(reply);
        return text ? RunText(*text, number, reply) : std::nullopt;
    }

private:
    ScriptReply ReplyOf(std::uint64_t number) const;
    std::optional<std::string> RunText(const std::string& text, std::uint64_t number,
                                       const ScriptReply& reply);
    bool Unload(const std::string& name);

    linux_backend::SessionBus& bus_;
    KWinPeer kwin_;
    ScriptBook& book_;
};

} // namespace vellmark::wayland
