// SPDX-License-Identifier: MIT
#include "platform/wayland/KWinWindowServices.h"

#include "platform/Deadline.h"
#include "platform/System.h"
#include "platform/wayland/JsonValue.h"
#include "platform/wayland/WaylandSocket.h"

#include <algorithm>
#include <limits>

namespace vellmark::wayland {

namespace {

// Answers window queries from a list that a script run inside KWin hands back as JSON. A member
// opens a Call, the outermost of which has Fetch run the listing script, parse the answer, number
// the windows and prepare the PID check; Find then looks a handle up in that snapshot. Handles are
// a tag bit joined with a number, and the id-to-number map outlives the snapshots so that a window
// keeps its handle from one call to the next. Closing runs a second script over the snapshot's own
// bus connection.
constexpr std::uintptr_t kNumberMask = kKWinWindowTag - 1;

std::string TextOf(const JsonValue* value) {
    const auto text = value != nullptr ? value->Text() : std::nullopt;
    return text ? std::string(*text) : std::string();
}

bool FlagOf(const JsonValue& entry, std::string_view name) {
    const JsonValue* value = entry.Member(name);
    return value != nullptr && value->IsTrue();
}

} // namespace

// Number 0 is no window: GetWindowLong gives the bare tag for a parent that is not listed, and
// that value must not pass as a handle.
bool IsKWinWindow(WindowHandle window) {
    return (window.value & ~kNumberMask) == kKWinWindowTag && (window.value & kNumberMask) != 0;
}

// An answer that is not a JSON array gives nothing, while an unusable entry is only skipped. An
// empty array is a valid answer: no windows.
std::optional<std::vector<KWinWindow>> WaylandWindowsOf(std::string_view answer) {
    const auto parsed = ParseJson(answer);
    if (!parsed || parsed->kind() != JsonValue::Kind::kArray)
        return std::nullopt;
    std::vector<KWinWindow> windows;
    for (const JsonValue& entry : parsed->Items()) {
        KWinWindow window;
        window.id = TextOf(entry.Member("id"));
        const JsonValue* pid = entry.Member("pid");
        if (!IsWindowUuid(window.id) || !FlagOf(entry, "wayland") || pid == nullptr ||
            !pid->Integer())
            continue;
        const std::int64_t pidNumber = pid->Integer().value_or(0);
        // A PID out of range becomes 0 and the window stays listed. Cast unchecked, 4294967297
        // would turn into 1 and name another process.
        window.pid = pidNumber > 0 && pidNumber <= std::numeric_limits<std::int32_t>::max()
                         ? static_cast<std::int32_t>(pidNumber)
                         : 0;
        window.resourceClass = TextOf(entry.Member("resourceClass"));
        window.transient = FlagOf(entry, "transient");
        window.parent = TextOf(entry.Member("parent"));
        // The transient flag is kept even when the parent's id is dropped, so a dialog may have no
        // known parent.
        if (!IsWindowUuid(window.parent))
            window.parent.clear();
        window.closeable = FlagOf(entry, "closeable");
        window.visible = FlagOf(entry, "visible");
        windows.push_back(std::move(window));
    }
    return windows;
}

// The outermost call fetches the snapshot that it and the calls inside it
// work on, and whose bus connection ends its exchanges by one deadline.
class KWinWindowServices::Call : CallSnapshot<Snapshot>::Scope {
public:
    explicit Call(KWinWindowServices& services)
        : Scope(services.snapshot_,
                [&services](std::optional<Snapshot>& snapshot) { snapshot = services.Fetch(); }) {}
};

KWinWindowServices::KWinWindowServices(ClientCheck isClient) : isClient_(std::move(isClient)) {}

// A failure before the numbering gives no snapshot and leaves numbers_ as it was, so handles given
// out earlier survive a failed listing.
std::optional<KWinWindowServices::Snapshot> KWinWindowServices::Fetch() {
    // Without the compositor's socket, against which its clients are
    // checked, KWin's word would name no process.
    if (!CompositorSocketPath())
        return std::nullopt;
    linux_backend::SessionBus bus(DeadlineFromNow());
    auto kwin = bus.Connected() ? FindKWin(bus) : std::nullopt;
    if (!kwin)
        return std::nullopt;
    // The runner keeps a reference to bus, so it must not be used once bus is moved into the
    // snapshot below.
    KWinScriptRunner runner(bus, *kwin, scripts_);
    const auto answer = runner.Run([](const ScriptReply& reply) { return ListingScript(reply); });
    auto windows = answer ? WaylandWindowsOf(*answer) : std::nullopt;
    if (!windows)
        return std::nullopt;
    // Numbers by id: kept for the windows still there, new ones for new
    // windows, none given twice; a window past the last number has none.
    std::map<std::string, std::uint32_t> numbers;
    // With A=1 and B=2 known and 3 next, a listing of B and C keeps 2 for B and gives 3 to C. A is
    // forgotten; should it return, it gets 4.
    std::erase_if(*windows, [&](KWinWindow& window) {
        const auto known = numbers_.find(window.id);
        if (known != numbers_.end()) {
            window.number = known->second;
        } else if (nextNumber_ <= kNumberMask) {
            window.number = nextNumber_++;
        } else {
            return true;
        }
        numbers.emplace(window.id, window.number);
        return false;
    });
    numbers_ = std::move(numbers);
    std::vector<std::int32_t> named;
    for (const KWinWindow& window : *windows)
        named.push_back(window.pid);
    CompositorPids pids(isClient_, named);
    return Snapshot{std::move(bus), std::move(*kwin), std::move(*windows), std::move(pids)};
}

// The pointer leads into the snapshot's vector, so it must not be kept beyond the Call that the
// caller holds open.
const KWinWindow* KWinWindowServices::Find(WindowHandle window) const {
    if (!snapshot_ || !IsKWinWindow(window))
        return nullptr;
    const auto number = static_cast<std::uint32_t>(window.value & kNumberMask);
    for (const KWinWindow& listed : snapshot_->windows)
        if (listed.number == number)
            return &listed;
    return nullptr;
}

// Needs a snapshot, which a window returned by Find guarantees. The connection's unique name goes
// along, so a KWin that has restarted is told apart from the earlier one.
std::int32_t KWinWindowServices::TrustedPid(const KWinWindow& window) {
    return snapshot_->pids.Trusted(window.pid, trustedKWin_, snapshot_->kwin.uniqueName);
}

void KWinWindowServices::EnumWindows(const std::function<bool(WindowHandle)>& callback) {
    Call call(*this);
    if (!snapshot_)
        return;
    // The callback may make calls of its own: it works on this snapshot.
    const std::size_t count = snapshot_->windows.size();
    for (std::size_t i = 0; i < count; ++i)
        if (!callback(WindowHandle{kKWinWindowTag | snapshot_->windows[i].number}))
            return;
}

std::uint32_t KWinWindowServices::GetWindowThreadProcessId(WindowHandle window,
                                                           std::int32_t* processID) {
    if (processID)
        *processID = 0;
    Call call(*this);
    const KWinWindow* listed = Find(window);
    return listed != nullptr ? ThreadIdAnswer(TrustedPid(*listed), processID) : 0;
}

std::intptr_t KWinWindowServices::GetWindowLong(WindowHandle window, int index) {
    // Before the call: no other index needs a script run.
    if (index != kGwlHwndParent)
        return 0;
    Call call(*this);
    const KWinWindow* listed = Find(window);
    if (listed == nullptr || !listed->transient)
        return 0;
    const auto parent = std::find_if(snapshot_->windows.begin(), snapshot_->windows.end(),
                                     [listed](const KWinWindow& any) {
                                         return !listed->parent.empty() && any.id == listed->parent;
                                     });
    // A parent numbered 5 gives the tag with 5. One that is not listed, such as an XWayland
    // window, gives the bare tag: not 0, so the window still shows as a dialog, but no usable
    // handle.
    return static_cast<std::intptr_t>(kKWinWindowTag |
                                      (parent != snapshot_->windows.end() ? parent->number : 0));
}

bool KWinWindowServices::PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t,
                                     std::intptr_t) {
    if (message != kWmClose)
        return false;
    Call call(*this);
    const KWinWindow* listed = Find(window);
    // Saves a script run that could not succeed. The script tests closeable again, because the
    // window may have changed since the listing.
    if (listed == nullptr || !listed->closeable || snapshot_->bus.Missed())
        return false;
    // The script closes the window with this id or nothing: an id is never
    // given to another window.
    KWinScriptRunner runner(snapshot_->bus, snapshot_->kwin, scripts_);
    const std::string id = listed->id;
    const auto answer =
        runner.Run([&id](const ScriptReply& reply) { return ClosingScript(id, reply); });
    // A missing answer compares unequal, so it gives false just as "absent" does.
    return answer == "closed";
}

// A window that is gone and a failed listing both read as not visible.
bool KWinWindowServices::IsWindowVisible(WindowHandle window) {
    Call call(*this);
    const KWinWindow* listed = Find(window);
    return listed != nullptr && listed->visible;
}

std::string KWinWindowServices::GetClassName(WindowHandle window) {
    Call call(*this);
    const KWinWindow* listed = Find(window);
    return listed != nullptr ? listed->resourceClass : "";
}

} // namespace vellmark::wayland
