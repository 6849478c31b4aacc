// SPDX-License-Identifier: MIT
#include "platform/wayland/KWinScripts.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vellmark::wayland {

namespace {

using linux_backend::BusMethod;
using linux_backend::SessionBus;

// Builds the JavaScript that KWin runs to list or close windows, and takes each script through its
// life on the session bus. FindKWin names the peer, and a runner built on it first retries the
// unloads that earlier runners left in the shared book. A run takes a fresh number, writes the
// text to a private file, listens, loads, starts, receives and unloads, in that order. Names put
// into a script are checked for form first, because they go between quotes without escaping.
constexpr char kKWinService[] = "org.kde.KWin";
constexpr char kReplyInterface[] = "org.vellmark.ProcessManager.KWinScript";
constexpr char kReplyMember[] = "Deliver";
constexpr char kScriptFile[] = "script.js";

BusMethod Scripting(const char* member) {
    return {kKWinService, "/Scripting", "org.kde.kwin.Scripting", member};
}

// A unique bus name (":1.42"): the only name a script is told to call.
bool IsUniqueBusName(std::string_view name) {
    // 255 bytes is the D-Bus limit on a name. Quotes and backslashes are not among the accepted
    // characters, so a name cannot end the string literal that Deliver puts it into.
    if (name.size() < 2 || name.size() > 255 || name.front() != ':')
        return false;
    for (const char c : name.substr(1))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

// Accepts what ReplyOf builds: for process 812 and script 3 the part after the prefix is "812_3".
// The bare prefix is refused.
bool IsObjectPathOfDigits(std::string_view path) {
    constexpr std::string_view kPrefix = "/org/vellmark/ProcessManager/KWinScript";
    if (!path.starts_with(kPrefix) || path.size() == kPrefix.size())
        return false;
    for (const char c : path.substr(kPrefix.size()))
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

bool IsCheckedReply(const ScriptReply& reply) {
    return IsUniqueBusName(reply.service) && IsObjectPathOfDigits(reply.path);
}

// The windows of Plasma 5 and of Plasma 6, and the call that hands the
// answer back.
std::string Prologue() {
    return "var windows = typeof workspace.windowList === \"function\" ? "
           "workspace.windowList() : workspace.clientList();\n";
}

// The answer is a JavaScript expression, put in unquoted and evaluated inside KWin; service and
// path become string literals, so callers check the reply first.
std::string Deliver(const ScriptReply& reply, const std::string& answer) {
    return "callDBus(\"" + reply.service + "\", \"" + reply.path + "\", \"" + kReplyInterface +
           "\", \"" + kReplyMember + "\", " + answer + ");\n";
}

// A script file in a folder of this program's own in $XDG_RUNTIME_DIR
// (0700), removed with the folder when it goes. Where this program runs as
// root for another user's KWin, the folder and the file become that user's,
// so that KWin can read them and no one else can.
class ScriptFile {
public:
    // An early return leaves path_ empty, which tells the caller of the failure, while folder_ and
    // dir_ tell the destructor what there is to remove.
    ScriptFile(const std::string& text, uid_t reader) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || runtime[0] != '/')
            return;
        std::string folder = std::string(runtime) + "/vellmark-kwin-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr)
            return;
        folder_ = folder;
        dir_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir_ < 0)
            return;
        const int file =
            ::openat(dir_, kScriptFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0)
            return;
        bool written = true;
        // A write may take only part of the text: if 600 of 1000 bytes go, the next round offers
        // the other 400. An interrupted write is repeated; another error or 0 bytes ends the loop
        // as a failure.
        for (std::size_t done = 0; written && done < text.size();) {
            const ssize_t got = ::write(file, text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            written = got > 0;
            done += got > 0 ? static_cast<std::size_t>(got) : 0;
        }
        // Group -1 leaves the group unchanged. If either change of owner fails, path_ stays empty
        // and the script is not run.
        const bool ours = ::geteuid() == 0 && reader != 0
                              ? ::fchown(file, reader, static_cast<gid_t>(-1)) == 0 &&
                                    ::fchown(dir_, reader, static_cast<gid_t>(-1)) == 0
                              : true;
        ::close(file);
        if (written && ours)
            path_ = folder_ + "/" + kScriptFile;
    }
    ~ScriptFile() {
        // The file goes first, because rmdir removes only an empty folder. If the folder could not
        // be opened, no file was made in it.
        if (dir_ >= 0) {
            ::unlinkat(dir_, kScriptFile, 0);
            ::close(dir_);
        }
        if (!folder_.empty())
            ::rmdir(folder_.c_str());
    }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    // "" when it could not be written.
    const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
    int dir_ = -1;
};

} // namespace

bool IsWindowUuid(std::string_view text) {
    constexpr std::string_view kForm = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    if (text.size() != kForm.size())
        return false;
    // An x takes one hexadecimal digit of either case; braces and hyphens must match exactly.
    // ClosingScript relies on this to quote the id unescaped.
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        const bool fits = kForm[i] == 'x' ? std::isxdigit(static_cast<unsigned char>(text[i])) != 0
                                          : text[i] == kForm[i];
        if (!fits)
            return false;
    }
    return true;
}

std::optional<std::string> ListingScript(const ScriptReply& reply) {
    if (!IsCheckedReply(reply))
        return std::nullopt;
    // The conversions fix each field's type: a missing pid becomes NaN, which JSON.stringify
    // writes as null, and a missing id becomes the text "undefined", which is no UUID.
    return "(function () {\n" + Prologue() +
           "var listed = [];\n"
           "for (var i = 0; i < windows.length; ++i) {\n"
           "    var w = windows[i];\n"
           "    if (!w || w.deleted) continue;\n"
           "    var parent = w.transientFor;\n"
           "    listed.push({\n"
           "        id: String(w.internalId), pid: Number(w.pid),\n"
           "        resourceClass: String(w.resourceClass),\n"
           "        transient: !!w.transient, parent: parent ? String(parent.internalId) : \"\",\n"
           "        closeable: !!w.closeable, visible: !w.minimized && !w.hidden,\n"
           // Windows that XWayland draws have their X window ID.
           "        wayland: !(typeof w.windowId === \"number\" && w.windowId !== 0)\n"
           "    });\n"
           "}\n" +
           Deliver(reply, "JSON.stringify(listed)") + "})();\n";
}

std::optional<std::string> ClosingScript(const std::string& windowId, const ScriptReply& reply) {
    if (!IsCheckedReply(reply) || !IsWindowUuid(windowId))
        return std::nullopt;
    // "closed" says that closeWindow was called, not that the window has gone. A window not found,
    // deleted or not closeable leaves "absent".
    return "(function () {\n" + Prologue() +
           "var answer = \"absent\";\n"
           "for (var i = 0; i < windows.length; ++i) {\n"
           "    var w = windows[i];\n"
           "    if (w && !w.deleted && w.closeable && String(w.internalId) === \"" +
           windowId +
           "\") {\n"
           "        w.closeWindow();\n"
           "        answer = \"closed\";\n"
           "        break;\n"
           "    }\n"
           "}\n" +
           Deliver(reply, "answer") + "})();\n";
}

std::optional<KWinPeer> FindKWin(SessionBus& bus) {
    const auto name = bus.NameOwner(kKWinService);
    if (!name || !IsUniqueBusName(*name))
        return std::nullopt;
    // Both are asked of the unique name, so they describe the connection found above even if
    // org.kde.KWin changes owner in between.
    const auto pid = bus.ConnectionPid(*name);
    const auto uid = bus.ConnectionUser(*name);
    if (!pid || !uid)
        return std::nullopt;
    return KWinPeer{*name, *pid, *uid};
}

KWinScriptRunner::KWinScriptRunner(SessionBus& bus, KWinPeer kwin, ScriptBook& book)
    : bus_(bus), kwin_(std::move(kwin)), book_(book) {
    bus_.WatchServer(kwin_.pid);
    std::erase_if(book_.leftovers, [this](const std::string& name) { return Unload(name); });
}

// The process ID tells programs apart and the number tells runs apart: a late answer from script 3
// does not arrive on the path where script 4 listens.
ScriptReply KWinScriptRunner::ReplyOf(std::uint64_t number) const {
    return {bus_.UniqueName(), "/org/vellmark/ProcessManager/KWinScript" +
                                   std::to_string(::getpid()) + "_" + std::to_string(number)};
}

// False means that neither a reply nor a named error came: the script may still be loaded, so its
// name has to stay in the book.
bool KWinScriptRunner::Unload(const std::string& name) {
    auto unloaded = bus_.Call(Scripting("unloadScript"), {name});
    // An error reply means KWin has no such script (any more).
    return unloaded || !bus_.LastErrorName().empty();
}

std::optional<std::string> KWinScriptRunner::RunText(const std::string& text, std::uint64_t number,
                                                     const ScriptReply& reply) {
    const ScriptFile file(text, kwin_.uid);
    // Listening comes before loading, since the script can answer as soon as it is started, and an
    // answer sent before that could be lost.
    if (file.Path().empty() ||
        !bus_.Listen(reply.path, kReplyInterface, kReplyMember, kwin_.uniqueName))
        return std::nullopt;
    const std::string name =
        "vellmark-procmgr-" + std::to_string(::getpid()) + "-" + std::to_string(number);
    auto loaded = bus_.Call(Scripting("loadScript"), {file.Path(), name});
    const auto id = loaded ? loaded->ReadInt32() : std::nullopt;
    if (!id || *id < 0) {
        // Not known to have been loaded: it may have been, past the deadline.
        if (!loaded && bus_.LastErrorName().empty())
            book_.leftovers.push_back(name);
        return std::nullopt;
    }
    std::optional<std::string> answer;
    // A failed start leaves the answer empty but still goes on to the unloading, as the script is
    // loaded by now.
    if (bus_.Call(Scripting("start")))
        answer = bus_.Receive();
    if (!Unload(name))
        book_.leftovers.push_back(name);
    return answer;
}

} // namespace vellmark::wayland
