// SPDX-License-Identifier: MIT
#include "platform/linux/ProcStat.h"

#include "platform/linux/NumberFields.h"

#include <cstring>

namespace vellmark::linux_backend {

namespace {

// The fields after the name, as the kernel writes them: one space before
// each, a newline at the end. Fields that are skipped are only walked
// over, so a list's tick pays little for the many it does not use.
class Fields {
public:
    explicit Fields(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    // The next field; false at the end of the text or at an empty field.
    bool Next(std::string_view& field) {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\t'))
            ++at_;
        const char* start = at_;
        while (at_ < end_ && *at_ != ' ' && *at_ != '\t' && *at_ != '\n')
            ++at_;
        if (at_ == start)
            return false;
        field = std::string_view(start, static_cast<std::size_t>(at_ - start));
        return true;
    }
    bool Skip(int count) {
        std::string_view field;
        for (int i = 0; i < count; ++i) {
            if (!Next(field))
                return false;
        }
        return true;
    }
    template <class Value> bool Number(Value& value) {
        std::string_view field;
        return Next(field) && ParseNumber(field, value);
    }

private:
    const char* at_;
    const char* end_;
};

} // namespace

std::optional<ProcStat> ParseProcStat(std::string_view text) {
    const auto open = text.find('(');
    // The name comes early in a long text: the last ')' is sought by the C
    // library's search from the end, which takes many bytes at a step.
    const void* last = text.empty() ? nullptr : ::memrchr(text.data(), ')', text.size());
    const auto close = last == nullptr
                           ? std::string_view::npos
                           : static_cast<std::size_t>(static_cast<const char*>(last) - text.data());
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;

    ProcStat stat;
    stat.comm = text.substr(open + 1, close - open - 1);
    Fields fields(text.substr(close + 1));

    // Fields from the third (state) on, numbered as in proc(5).
    std::string_view state;
    const bool read = fields.Next(state) && state.size() == 1 && // 3
                      fields.Number(stat.ppid) &&                // 4
                      fields.Skip(4) &&                          // 5-8
                      fields.Number(stat.flags) &&               // 9
                      fields.Number(stat.minorFaults) &&         // 10
                      fields.Skip(1) &&                          // 11
                      fields.Number(stat.majorFaults) &&         // 12
                      fields.Skip(6) &&                          // 13-18
                      fields.Number(stat.nice) &&                // 19
                      fields.Skip(2) &&                          // 20-21
                      fields.Number(stat.startTime) &&           // 22
                      fields.Number(stat.virtualSize) &&         // 23
                      fields.Number(stat.residentPages);         // 24
    if (!read)
        return std::nullopt;
    stat.state = state[0];
    // Fields 26 to 28: optional, so a text cut short after the resident
    // size still gives the fields before.
    if (!fields.Skip(1)) // 25, rsslim
        return stat;
    if (!fields.Number(stat.startCode) || !fields.Number(stat.endCode) ||
        !fields.Number(stat.startStack))
        stat.startCode = stat.endCode = stat.startStack = 0;
    return stat;
}

} // namespace vellmark::linux_backend
