// SPDX-License-Identifier: MIT
#include "platform/linux/ProcStat.h"

#include "platform/linux/NumberFields.h"

namespace vellmark::linux_backend {

// Turns the text of a process's stat file into a ProcStat, or into nothing when a needed field is
// missing or garbled. The name is cut out first, between the first '(' and the last ')'. The
// fields behind it are then taken strictly in order, since each NextField call moves rest on by
// one. Fields up to 24 must be there; the three addresses further on may be absent.
std::optional<ProcStat> ParseProcStat(std::string_view text) {
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;

    ProcStat stat;
    // For "7 (a) b) S 1" open is 2 and close is 7, so comm is "a) b" and rest begins just before
    // the S.
    stat.comm = text.substr(open + 1, close - open - 1);
    std::string_view rest = text.substr(close + 1);

    // Fields from the third (state) on, numbered as in proc(5).
    std::string_view field;
    for (int number = 3; number <= 24; ++number) {
        if (!NextField(rest, field))
            return std::nullopt;
        bool ok = true;
        switch (number) {
        case 3:
            ok = field.size() == 1;
            stat.state = field[0];
            break;
        case 4:
            ok = ParseNumber(field, stat.ppid);
            break;
        case 9:
            ok = ParseNumber(field, stat.flags);
            break;
        case 10:
            ok = ParseNumber(field, stat.minorFaults);
            break;
        case 12:
            ok = ParseNumber(field, stat.majorFaults);
            break;
        case 19:
            ok = ParseNumber(field, stat.nice);
            break;
        case 22:
            ok = ParseNumber(field, stat.startTime);
            break;
        case 23:
            ok = ParseNumber(field, stat.virtualSize);
            break;
        case 24:
            ok = ParseNumber(field, stat.residentPages);
            break;
        default:
            break;
        }
        if (!ok)
            return std::nullopt;
    }
    // Fields 26 to 28: optional, so a text cut short after the resident
    // size still gives the fields before.
    std::uint64_t* const layout[] = {&stat.startCode, &stat.endCode, &stat.startStack};
    if (!NextField(rest, field)) // 25, rsslim
        return stat;
    // All three or none: if 26 and 27 parse but 28 does not, the two already stored are cleared
    // again.
    for (std::uint64_t* value : layout) {
        if (!NextField(rest, field) || !ParseNumber(field, *value)) {
            stat.startCode = stat.endCode = stat.startStack = 0;
            break;
        }
    }
    return stat;
}

} // namespace vellmark::linux_backend
