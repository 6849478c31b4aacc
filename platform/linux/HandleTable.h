// SPDX-License-Identifier: MIT
// The process handles this program holds. A handle names one process (its
// PID and start time), never a bare PID, and costs no file descriptor.
// All handles on one PID share one record of that process, so that an
// open of a held PID can give the same process, or an ended one, but never
// a newer process that reused the PID.
#pragma once

#include "platform/linux/ProcMaps.h"
#include "platform/linux/UniqueFd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vellmark::linux_backend {

// The members lie in order of their alignment, so that the record of each
// held process wastes no room on padding.
struct HeldProcess {
    std::int32_t pid = 0;
    bool ended = false; // gone, or its PID now names another process
    bool kernelThread = false;
    // Whether exe and modules below have been read.
    bool exeKnown = false;
    bool modulesKnown = false;
    std::uint32_t grantedUnion = 0; // rights any handle on it was given
    std::uint32_t handleCount = 0;
    std::uint64_t startTime = 0;
    std::uint64_t identity = 0; // ProcessIdentity, 0 when not known
    std::uint64_t serial = 0;   // of its KnownProcess entry
    std::string comm;

    // What the handles were given, kept while the process is held, so
    // that an ended process still names what it was: the executable's
    // path once read, and the module list of the latest enumeration
    // (shared with what the backend knows of the process).
    SharedPath exe; // null: none to show
    std::shared_ptr<const ModuleList> modules;
    const ModuleList& Modules() const;
};

struct HandleEntry {
    std::int32_t pid = 0;
    std::uint32_t granted = 0;
    // The held process of the PID, which stays in place while a handle
    // is on it: a call on a handle finds it without a second lookup.
    HeldProcess* process = nullptr;
};

class HandleTable {
public:
    HeldProcess* FindProcess(std::int32_t pid);
    bool Holds(std::int32_t pid) const { return processes_.contains(pid); }

    // A new handle on process (kept as the PID's record if none is held).
    std::uintptr_t Add(HeldProcess process, std::uint32_t granted);
    // A new handle on a held process.
    std::uintptr_t AddOn(HeldProcess& process, std::uint32_t granted);

    const HandleEntry* Find(std::uintptr_t value) const;
    // Removes the handle; gives its PID when it was the last one on it.
    std::optional<std::int32_t> Remove(std::uintptr_t value);

    std::size_t Size() const { return live_; }
    // Gives back the room of handles and processes that have gone.
    void Compact();

private:
    // Handles live in slots of one array, a closed handle's slot serving
    // the next one opened: the handles of one refresh lie side by side,
    // so that a pass over them reads memory in order. A value names its
    // slot and the serial number of its opening, so a closed handle's
    // value names nothing even once its slot serves another: values are
    // never reused (the 38-bit serial would have to come round first).
    // Values are multiples of 4, as Windows handles are, and never 0.
    static_assert(sizeof(std::uintptr_t) == 8, "handle values need 64 bits");
    static constexpr int kSlotBits = 24;
    static constexpr std::uint64_t kSlotMask = (std::uint64_t{1} << kSlotBits) - 1;
    // A closed slot has serial 0, which no opening is given.
    struct Slot {
        HandleEntry entry;
        std::uint64_t serial = 0;
        bool Open() const { return serial != 0; }
    };
    static std::uintptr_t ValueOf(std::size_t slot, std::uint64_t serial);
    const Slot* SlotOf(std::uintptr_t value) const;

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    std::uint64_t serial_ = 0;
    std::size_t live_ = 0;
    std::unordered_map<std::int32_t, HeldProcess> processes_;
};

} // namespace vellmark::linux_backend
