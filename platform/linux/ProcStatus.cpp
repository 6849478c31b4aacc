// SPDX-License-Identifier: MIT
#include "platform/linux/ProcStatus.h"

#include "platform/linux/NumberFields.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace vellmark::linux_backend {

namespace {

// The bit's place in the CapPrm mask: 0x80 has it set, 0x40 does not.
constexpr int kCapSetuid = 7;

// "   1234 kB" in bytes; 0 when garbled.
std::int64_t KilobytesValue(std::string_view value) {
    std::string_view field;
    std::int64_t kilobytes = 0;
    // The limit is checked before multiplying, as a signed overflow would be undefined. Only the
    // first field is read, the unit is not looked at: "1234 kB" gives 1263616.
    if (!NextField(value, field) || !ParseNumber(field, kilobytes) || kilobytes < 0 ||
        kilobytes > std::numeric_limits<std::int64_t>::max() / 1024)
        return 0;
    return kilobytes * 1024;
}

// All four IDs or none: a garbled line leaves what was there.
void ReadIds(std::string_view value, std::uint32_t (&ids)[4], bool& has) {
    std::string_view field;
    // Gathered here first, so that a failure at the third number, say, has not already overwritten
    // two of the caller's IDs.
    std::uint32_t read[4] = {};
    for (auto& id : read) {
        if (!NextField(value, field) || !ParseNumber(field, id))
            return;
    }
    std::copy(std::begin(read), std::end(read), ids);
    has = true;
}

// A garbled Tgid line leaves the ID 0, not the digits it starts with.
void ReadTgid(std::string_view value, ProcStatus& status) {
    std::string_view field;
    std::int64_t tgid = 0;
    // Parsed in 64 bits and held to 0..2147483647, so the narrowing cast below cannot change the
    // value.
    status.hasTgid = NextField(value, field) && ParseNumber(field, tgid) && tgid >= 0 &&
                     tgid <= std::numeric_limits<std::int32_t>::max();
    status.tgid = status.hasTgid ? static_cast<std::int32_t>(tgid) : 0;
}

} // namespace

// Walks the text once, line by line, and hands each known key's value to its reader. The result
// holds numbers only, so it may outlive the text. Where a key comes twice, the later readable line
// counts.
ProcStatus ParseProcStatus(std::string_view text) {
    ProcStatus status;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes the rest of the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, colon);
        const std::string_view value = line.substr(colon + 1);
        // Makes the look at key[0] and key[1] below valid; the shortest keys sought, Uid and Gid,
        // have three characters.
        if (key.size() < 3)
            continue;
        if (key == "Tgid") {
            ReadTgid(value, status);
        } else if (key == "Uid") {
            ReadIds(value, status.uid, status.hasUid);
        } else if (key == "Gid") {
            ReadIds(value, status.gid, status.hasGid);
        } else if (key == "Threads") {
            std::string_view rest = value;
            std::string_view field;
            std::int64_t threads = 0;
            const bool read = NextField(rest, field) && ParseNumber(field, threads) &&
                              threads >= 0 && threads <= std::numeric_limits<std::int32_t>::max();
            status.threads = read ? static_cast<std::int32_t>(threads) : 0;
        } else if (key == "CapPrm") {
            std::string_view rest = value;
            std::string_view field;
            std::uint64_t permitted = 0;
            // The tests run in this order so that the mask is used only once it has parsed; a
            // failure before that counts as permitted. The Vm lines have to come before this one,
            // since the loop may end here; while one of the three IDs is still unread it goes on.
            status.setuidPermitted = !NextField(rest, field) ||
                                     !ParseNumber(field, permitted, 16) ||
                                     ((permitted >> kCapSetuid) & 1) != 0;
            // The last line read in the kernel's order: the rest behind it
            // is not looked at.
            if (status.hasTgid && status.hasUid && status.hasGid)
                break;
        } else if (key[0] != 'V' || key[1] != 'm') {
            // Spares other lines the comparisons below. A new key without this prefix has to be
            // tested above this branch.
            continue;
        } else if (key == "VmPeak") {
            status.vmPeak = KilobytesValue(value);
        } else if (key == "VmSize") {
            status.vmSize = KilobytesValue(value);
        } else if (key == "VmLck") {
            status.vmLck = KilobytesValue(value);
        } else if (key == "VmHWM") {
            status.vmHwm = KilobytesValue(value);
        } else if (key == "VmRSS") {
            status.vmRss = KilobytesValue(value);
        } else if (key == "VmData") {
            status.vmData = KilobytesValue(value);
        } else if (key == "VmExe") {
            status.vmExe = KilobytesValue(value);
        } else if (key == "VmLib") {
            status.vmLib = KilobytesValue(value);
        } else if (key == "VmStk") {
            status.vmStk = KilobytesValue(value);
        } else if (key == "VmPTE") {
            status.vmPte = KilobytesValue(value);
        } else if (key == "VmSwap") {
            // A Vm key that matches none of these names falls through and changes nothing.
            status.vmSwap = KilobytesValue(value);
        }
    }
    return status;
}

} // namespace vellmark::linux_backend
