// SPDX-License-Identifier: MIT
// What a desktop showed at the start of the outermost of nested calls,
// kept until that call returns: an enumeration's callback, and every call
// it makes, see the windows that the enumeration goes through, and one
// question to the desktop serves them all.
#pragma once

#include <optional>

namespace vellmark::wayland {

template <class Snapshot> class CallSnapshot {
public:
    // Held by each call. The outermost lets take fill the snapshot (an
    // empty one where the desktop did not answer) and drops it at its end.
    class Scope {
    public:
        template <class Take> Scope(CallSnapshot& owner, Take&& take) : owner_(owner) {
            // Counted once taken: a take that throws leaves no scope open.
            if (owner_.depth_ == 0)
                take(owner_.snapshot_);
            ++owner_.depth_;
        }
        ~Scope() {
            if (--owner_.depth_ == 0)
                owner_.snapshot_.reset();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CallSnapshot& owner_;
    };

    explicit operator bool() const { return snapshot_.has_value(); }
    Snapshot& operator*() { return *snapshot_; }
    const Snapshot& operator*() const { return *snapshot_; }
    Snapshot* operator->() { return &*snapshot_; }
    const Snapshot* operator->() const { return &*snapshot_; }

private:
    std::optional<Snapshot> snapshot_;
    int depth_ = 0;
};

} // namespace vellmark::wayland
