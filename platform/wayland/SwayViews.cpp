// SPDX-License-Identifier: MIT
#include "platform/wayland/SwayViews.h"

#include "platform/wayland/JsonValue.h"

#include <limits>

namespace vellmark::wayland {

namespace {

// Flattens sway's layout tree into a list of client windows. ViewsOfTree parses the reply, and
// CollectViews walks it from the root, asking ViewOf at each node whether it is a view. Missing or
// mistyped members read as absent.
std::optional<std::string_view> TextOf(const JsonValue& node, std::string_view name) {
    const JsonValue* member = node.Member(name);
    return member != nullptr ? member->Text() : std::nullopt;
}

// A view is a container with a shell: only windows of clients have one.
std::optional<SwayView> ViewOf(const JsonValue& node) {
    const auto shell = TextOf(node, "shell");
    const JsonValue* id = node.Member("id");
    if (!shell || id == nullptr || !id->Integer() || *id->Integer() <= 0)
        return std::nullopt;
    SwayView view;
    view.conId = *id->Integer();
    view.waylandNative = *shell != "xwayland";
    // The range check comes before the narrowing cast; a PID outside it leaves view.pid at its
    // default and keeps the view.
    if (const JsonValue* pid = node.Member("pid");
        pid != nullptr && pid->Integer() && *pid->Integer() > 0 &&
        *pid->Integer() <= std::numeric_limits<std::int32_t>::max())
        view.pid = static_cast<std::int32_t>(*pid->Integer());
    const JsonValue* visible = node.Member("visible");
    view.visible = visible != nullptr && visible->IsTrue();
    view.appId = std::string(TextOf(node, "app_id").value_or(""));
    return view;
}

// A parent comes before its children, and tiled children before floating ones. The recursion is
// bounded by ParseJson's depth limit.
void CollectViews(const JsonValue& node, std::vector<SwayView>& views) {
    if (auto view = ViewOf(node))
        views.push_back(std::move(*view));
    for (const char* children : {"nodes", "floating_nodes"})
        if (const JsonValue* list = node.Member(children))
            for (const JsonValue& child : list->Items())
                CollectViews(child, views);
}

} // namespace

std::optional<std::vector<SwayView>> ViewsOfTree(std::string_view getTreeReply) {
    const auto tree = ParseJson(getTreeReply);
    // A tree without windows gives an empty list; only a reply that is no JSON object gives
    // nothing.
    if (!tree || tree->kind() != JsonValue::Kind::kObject)
        return std::nullopt;
    std::vector<SwayView> views;
    CollectViews(*tree, views);
    return views;
}

} // namespace vellmark::wayland
