// SPDX-License-Identifier: MIT
#include "platform/x11/WindowTree.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace vellmark::x11 {

namespace {

// Frames of reparenting window managers hold the client one to three levels
// down.
constexpr int kClientSearchDepth = 3;
constexpr std::size_t kClientSearchWindows = 64;

// Sends a request for each of the items, a batch at a time, and hands each
// cookie to take, which collects its reply, before the next batch goes.
// Once the server has missed the deadline, take gets no cookie.
template <class Item, class Ask, class Take>
void InBatches(ServerReplies& replies, std::span<const Item> items, Ask ask, Take take) {
    using Cookie = decltype(ask(items.front()));
    std::vector<Cookie> cookies;
    for (std::size_t first = 0; first < items.size(); first += ServerReplies::kBatch) {
        const std::size_t count = std::min(ServerReplies::kBatch, items.size() - first);
        cookies.clear();
        if (replies.Answering())
            for (std::size_t i = first; i < first + count; ++i)
                cookies.push_back(ask(items[i]));
        for (std::size_t i = 0; i < count; ++i)
            take(first + i, i < cookies.size() ? cookies[i] : std::optional<Cookie>());
    }
}

// The children of each window, bottom of the stack first; none for a
// window that has gone.
std::vector<std::vector<xcb_window_t>> ChildrenOf(ServerReplies& replies,
                                                  std::span<const xcb_window_t> windows) {
    std::vector<std::vector<xcb_window_t>> children(windows.size());
    InBatches(
        replies, windows,
        [&](xcb_window_t window) { return xcb_query_tree(replies.Connection(), window); },
        [&](std::size_t at, std::optional<xcb_query_tree_cookie_t> cookie) {
            const auto reply = cookie ? replies.Collect(*cookie, xcb_query_tree_reply) : nullptr;
            if (!reply)
                return;
            const xcb_window_t* first = xcb_query_tree_children(reply.get());
            children[at].assign(first, first + xcb_query_tree_children_length(reply.get()));
        });
    return children;
}

// Whether each window has the property, of any type.
std::vector<bool> HaveProperty(ServerReplies& replies, std::span<const xcb_window_t> windows,
                               xcb_atom_t property) {
    std::vector<bool> have(windows.size());
    InBatches(
        replies, windows,
        [&](xcb_window_t window) {
            return xcb_get_property(replies.Connection(), 0, window, property,
                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 0);
        },
        [&](std::size_t at, std::optional<xcb_get_property_cookie_t> cookie) {
            const auto reply = cookie ? replies.Collect(*cookie, xcb_get_property_reply) : nullptr;
            have[at] = reply && reply->type != XCB_NONE;
        });
    return have;
}

// The search under one top-level that has children.
struct Search {
    std::size_t topLevel = 0;             // index into the top-levels
    std::vector<xcb_window_t> level;      // the windows whose children come next
    std::vector<xcb_window_t> candidates; // this level's children, in search order
    std::size_t looked = 0;
    bool overflow = false; // more windows than the bound
    bool done = false;
};

} // namespace

std::vector<xcb_query_tree_cookie_t> AskTopLevelWindows(ServerReplies& replies) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    xcb_connection_t* connection = replies.Connection();
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem > 0;
         xcb_screen_next(&screen))
        cookies.push_back(xcb_query_tree(connection, screen.data->root));
    return cookies;
}

std::vector<xcb_window_t> CollectTopLevelWindows(ServerReplies& replies,
                                                 std::span<const xcb_query_tree_cookie_t> asked) {
    std::vector<xcb_window_t> windows;
    for (const xcb_query_tree_cookie_t cookie : asked) {
        const auto reply = replies.Collect(cookie, xcb_query_tree_reply);
        if (!reply)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(reply.get());
        for (int i = xcb_query_tree_children_length(reply.get()); i-- > 0;)
            windows.push_back(children[i]);
    }
    return windows;
}

std::vector<xcb_window_t> ClientWindowsOf(ServerReplies& replies,
                                          std::span<const xcb_window_t> topLevels,
                                          xcb_atom_t wmState) {
    std::vector<xcb_window_t> clients(topLevels.begin(), topLevels.end());
    // A top-level without children is its own client window, whatever its
    // properties: only the others need a look.
    const auto children = ChildrenOf(replies, topLevels);
    std::vector<Search> searches;
    std::vector<xcb_window_t> asked;
    for (std::size_t i = 0; i < topLevels.size(); ++i) {
        if (children[i].empty())
            continue;
        Search search;
        search.topLevel = i;
        search.candidates = children[i];
        searches.push_back(std::move(search));
        asked.push_back(topLevels[i]);
    }
    if (searches.empty())
        return clients;

    // Managed top-levels carry WM_STATE themselves.
    const auto managed = HaveProperty(replies, asked, wmState);
    for (std::size_t s = 0; s < searches.size(); ++s)
        searches[s].done = managed[s];

    for (int depth = 0; depth < kClientSearchDepth; ++depth) {
        // This level's candidates of every open search, as many as each
        // one's bound leaves, in one batch.
        asked.clear();
        for (Search& search : searches) {
            if (search.done)
                continue;
            const std::size_t room = kClientSearchWindows - search.looked;
            if (search.candidates.size() > room) {
                // Looking past the bound: the top-level stands for itself
                // unless one within it has WM_STATE.
                search.candidates.resize(room);
                search.overflow = true;
            }
            asked.insert(asked.end(), search.candidates.begin(), search.candidates.end());
        }
        const auto marked = HaveProperty(replies, asked, wmState);
        std::size_t at = 0;
        for (Search& search : searches) {
            if (search.done)
                continue;
            search.level.clear();
            for (const xcb_window_t candidate : search.candidates) {
                if (marked[at++] && !search.done) {
                    clients[search.topLevel] = candidate;
                    search.done = true;
                }
                search.level.push_back(candidate);
            }
            search.looked += search.candidates.size();
            search.candidates.clear();
            if (search.overflow || search.level.empty())
                search.done = true;
        }
        if (depth + 1 == kClientSearchDepth)
            break;
        // The next level: the children of this level's windows.
        asked.clear();
        for (const Search& search : searches) {
            if (!search.done)
                asked.insert(asked.end(), search.level.begin(), search.level.end());
        }
        if (asked.empty())
            break;
        const auto grandchildren = ChildrenOf(replies, asked);
        at = 0;
        for (Search& search : searches) {
            if (search.done)
                continue;
            for (std::size_t w = 0; w < search.level.size(); ++w, ++at)
                search.candidates.insert(search.candidates.end(), grandchildren[at].begin(),
                                         grandchildren[at].end());
        }
    }
    return clients;
}

} // namespace vellmark::x11
