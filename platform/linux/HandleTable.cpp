// SPDX-License-Identifier: MIT
#include "platform/linux/HandleTable.h"

#include <algorithm>
#include <functional>

namespace vellmark::linux_backend {

// Opening a handle stamps a slot with the next serial and packs both into the returned value;
// lookup and closing unpack the slot number, then accept it only if the slot's current serial
// rebuilds the same value. Slots point straight at records in the process map, whose elements stay
// put when it rehashes. The record's handle count ties the two together: the last close erases it.
const ModuleList& HeldProcess::Modules() const {
    static const ModuleList none;
    return modules ? *modules : none;
}

HeldProcess* HandleTable::FindProcess(std::int32_t pid) {
    const auto found = processes_.find(pid);
    return found == processes_.end() ? nullptr : &found->second;
}

std::uintptr_t HandleTable::Add(HeldProcess process, std::uint32_t granted) {
    const std::int32_t pid = process.pid;
    // If the PID is already held, its existing record takes the handle and the one passed in is
    // dropped.
    auto [it, inserted] = processes_.try_emplace(pid, std::move(process));
    const std::uintptr_t value = AddOn(it->second, granted);
    // A new record without a handle would never be erased, as only a close does that.
    if (value == 0 && inserted)
        processes_.erase(it);
    return value;
}

std::uintptr_t HandleTable::ValueOf(std::size_t slot, std::uint64_t serial) {
    // Slot 0 with serial 1 gives 0x4000004; its next opening, with serial 2, gives 0x8000004.
    return static_cast<std::uintptr_t>((serial << (kSlotBits + 2)) |
                                       (static_cast<std::uint64_t>(slot + 1) << 2));
}

const HandleTable::Slot* HandleTable::SlotOf(std::uintptr_t value) const {
    const std::uint64_t number = (static_cast<std::uint64_t>(value) >> 2) & kSlotMask;
    if ((value & 3) != 0 || number == 0 || number > slots_.size())
        return nullptr;
    const Slot& slot = slots_[number - 1];
    // Without the Open check, value 4 would match slot 0 while it is closed with serial 0.
    return slot.Open() && ValueOf(number - 1, slot.serial) == value ? &slot : nullptr;
}

std::uintptr_t HandleTable::AddOn(HeldProcess& process, std::uint32_t granted) {
    std::size_t index = slots_.size();
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        if (index + 1 > kSlotMask)
            return 0; // more handles open at once than values can name
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.entry = HandleEntry{process.pid, granted, &process};
    slot.serial = ++serial_;
    ++live_;
    ++process.handleCount;
    // Closing a handle takes nothing back: OpenEnded grants from this union.
    process.grantedUnion |= granted;
    return ValueOf(index, slot.serial);
}

const HandleEntry* HandleTable::Find(std::uintptr_t value) const {
    const Slot* slot = SlotOf(value);
    return slot != nullptr ? &slot->entry : nullptr;
}

std::optional<std::int32_t> HandleTable::Remove(std::uintptr_t value) {
    const Slot* found = SlotOf(value);
    if (found == nullptr)
        return std::nullopt;
    const auto index = static_cast<std::size_t>(found - slots_.data());
    Slot& slot = slots_[index];
    const std::int32_t pid = slot.entry.pid;
    HeldProcess* process = slot.entry.process;
    slot.serial = 0;
    slot.entry = {};
    --live_;
    freeSlots_.push_back(static_cast<std::uint32_t>(index));
    if (process == nullptr || --process->handleCount > 0)
        return std::nullopt;
    processes_.erase(pid);
    return pid;
}

void HandleTable::Compact() {
    // The closed slots at the end go; the others stay where their values
    // name them.
    while (!slots_.empty() && !slots_.back().Open())
        slots_.pop_back();
    // AddOn indexes with these unchecked, so none may point past the shortened array.
    std::erase_if(freeSlots_, [this](std::uint32_t index) { return index >= slots_.size(); });
    // The lowest slots first, so that the handles of a refresh lie in
    // order.
    std::sort(freeSlots_.begin(), freeSlots_.end(), std::greater<>());
    slots_.shrink_to_fit();
    freeSlots_.shrink_to_fit();
    processes_.rehash(0);
}

} // namespace vellmark::linux_backend
