// SPDX-License-Identifier: MIT
// What the seam contract needs of a system besides the seam itself: the
// system under test, processes of the test's own that it starts and ends
// by its own means, and facts it knows about them. Each backend gives one
// world; the contract's tests are the same for all of them.
#pragma once

#include "platform/System.h"
#include "tests/support/Await.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace vellmark::contract {

// The kinds of windowed process a world starts.
enum class WindowKind {
    ClosesOnRequest, // one visible unowned window; a close request ends the process
    IgnoresRequest,  // one visible unowned window; close requests change nothing
    OwnedByHidden,   // a visible window owned by a hidden unowned one, which closes
    HiddenUnowned,   // one hidden unowned window, which closes
};

struct WindowedProcess {
    std::int32_t pid = 0;
    WindowHandle unowned{}; // the process's top-level window without an owner
    WindowHandle owned{};   // owned by `unowned`; none but for OwnedByHidden
    std::string unownedClass;
};

class SeamWorld {
public:
    virtual ~SeamWorld() = default;

    virtual System& SystemUnderTest() = 0;

    // A process of the test's own that runs until it is ended; the system
    // lists it by the time this returns. The world ends every process it
    // started when it goes.
    virtual std::int32_t StartWaiting() = 0;
    // The file name and the full path of its executable, as the system
    // spells them.
    virtual std::string WaitingBaseName() = 0;
    virtual std::string WaitingPath() = 0;
    // A command line that starts the same program, and one that names no
    // program at all.
    virtual std::string WaitingCommandLine() = 0;
    virtual std::string MissingCommandLine() = 0;

    // Ends a process that this world started, by the system's own means and
    // not through the seam; returns once it has ended and the world holds
    // nothing of it (on Linux it is reaped, so its ID is free).
    virtual void EndFromOutside(std::int32_t pid) = 0;
    // Whether a process that this world started still runs, by the world's
    // own means.
    virtual bool Running(std::int32_t pid) = 0;
    // An ID that names no process.
    virtual std::int32_t UnusedId() = 0;
    // Lets time pass on the system's clock.
    virtual void Pause(std::uint32_t milliseconds) = 0;
    // Looks until the condition holds, letting the system's clock run on
    // between looks; false if it never did.
    template <class Condition> bool Await(Condition&& condition) {
        return testing::AwaitWith(condition, [this] { Pause(10); });
    }

    // A new waiting process of the test's own under the ID of one that was
    // ended from outside; nothing where this system cannot give it out
    // again while a handle to the ended process is open (Windows), or
    // where the world cannot make it do so.
    virtual std::optional<std::int32_t> ReuseId(std::int32_t) { return std::nullopt; }
    // A running process that refuses termination access (error 5);
    // nothing where the world has none.
    virtual std::optional<std::int32_t> DenyingProcess() { return std::nullopt; }

    // Whether a module's handle is its base address, as on Windows; where
    // not, it is an address within the module.
    virtual bool ModuleHandlesAreBases() { return true; }

    // Windows: none where the world has no window system.
    virtual bool HasWindows() { return false; }
    // Starts a windowed process; returns once its windows are there.
    virtual WindowedProcess StartWindowed(WindowKind) {
        throw std::logic_error("this world has no windows");
    }
};

struct WorldFactory {
    const char* name;
    std::function<std::unique_ptr<SeamWorld>()> make;
};

inline void PrintTo(const WorldFactory& factory, std::ostream* out) {
    *out << factory.name;
}

} // namespace vellmark::contract
