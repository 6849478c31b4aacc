#include "platform/linux/ProcStatus.h"

#include "platform/linux/NumberFields.h"

#include <limits>

namespace vellmark::linux_backend {

namespace {

// "   1234 kB" in bytes; 0 when garbled.
std::int64_t KilobytesValue(std::string_view value) {
    std::string_view field;
    std::int64_t kilobytes = 0;
    if (!NextField(value, field) || !ParseNumber(field, kilobytes) || kilobytes < 0 ||
        kilobytes > std::numeric_limits<std::int64_t>::max() / 1024)
        return 0;
    return kilobytes * 1024;
}

void ReadUids(std::string_view value, ProcStatus& status) {
    std::string_view field;
    for (auto& uid : status.uid) {
        if (!NextField(value, field) || !ParseNumber(field, uid))
            return;
    }
    status.hasUid = true;
}

} // namespace

ProcStatus ParseProcStatus(std::string_view text) {
    ProcStatus status;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, colon);
        const std::string_view value = line.substr(colon + 1);
        if (key.size() < 3)
            continue;
        if (key == "Tgid") {
            std::string_view field, rest = value;
            status.hasTgid = NextField(rest, field) && ParseNumber(field, status.tgid);
        } else if (key == "Uid") {
            ReadUids(value, status);
        } else if (key[0] != 'V' || key[1] != 'm') {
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
            status.vmSwap = KilobytesValue(value);
        }
    }
    return status;
}

} // namespace vellmark::linux_backend
