// SPDX-License-Identifier: MIT
// The /proc text parsers and the command-line splitter, on strings.
#include "platform/linux/CommandLine.h"
#include "platform/linux/DesktopEntries.h"
#include "platform/linux/ErrorCodes.h"
#include "platform/linux/MemoryCounterMapping.h"
#include "platform/linux/ProcMaps.h"
#include "platform/linux/ProcStat.h"
#include "platform/linux/ProcStatus.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>

namespace vellmark::linux_backend {
namespace {

// These are the fields that follow the name in a stat line, from the state, which is field 3.
// Counted on from there, minor faults 11 are field 10, major faults 7 field 12, start time 123456
// field 22 and resident pages 250 field 24, so a value added or dropped here shifts what the tests
// read.
constexpr const char* kStatTail = " S 1 2 3 0 -1 4194560 11 0 7 0 5 6 0 0 20 0 1 0 "
                                  "123456 9000000 250 18446744073709551615 1 1 0 0 0 0";

TEST(ProcStatParser, NameWithSpacesAndParenthesesCountsFromTheLastParenthesis) {
    // The name runs from the first "(" to the last ")". Ending it at the first ")" would give "a"
    // and take "(b)" for the state.
    const std::string text = std::string("42 (a) (b) c)") + kStatTail;
    const auto stat = ParseProcStat(text);
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->comm, "a) (b) c");
    EXPECT_EQ(stat->state, 'S');
    EXPECT_EQ(stat->ppid, 1);
    EXPECT_EQ(stat->minorFaults, 11u);
    EXPECT_EQ(stat->majorFaults, 7u);
    EXPECT_EQ(stat->startTime, 123456u);
    // A count of pages, not bytes; the status parser, by contrast, turns its kB values into bytes.
    EXPECT_EQ(stat->residentPages, 250);
    EXPECT_FALSE(stat->IsKernelThread());
}

TEST(ProcStatParser, GarbledOrTruncatedTextGivesNothing) {
    const std::string full = std::string("42 (x)") + kStatTail;
    // The cut at 40 characters ends right after the 6, short of the start time. "eleven" stands
    // where the minor fault count belongs. The last text is a full line but for its two-letter
    // state, as substr(8) resumes just behind the single S.
    for (const std::string& text :
         {std::string(), std::string("42 (x"), std::string("42 x) S"), full.substr(0, 40),
          std::string("42 (x) S 1 2 3 0 -1 4194560 eleven 0 7 0 5 6 0 0 20 0 1 0 1 2 3"),
          std::string("42 (x) SS") + full.substr(8)}) {
        EXPECT_FALSE(ParseProcStat(text)) << text;
    }
}

TEST(ProcStatParser, CodeAndStackPlacesWhereShownAndZeroWhereNot) {
    // A line that stops at the resident pages is still accepted. The tails go on with the memory
    // limit, then the start of code, the end of code and the start of the stack.
    const std::string head = "42 (x) S 1 2 3 0 -1 0 11 0 7 0 5 6 0 0 20 0 1 0 123456 9000 250";
    struct Case {
        std::string tail;
        std::uint64_t startCode, endCode, startStack;
    };
    // The three places are taken together or not at all: with 4096 alone, or with x as the end of
    // code, all three stay zero, although the start of code could be read.
    for (const Case& c : {Case{" 18446744073709551615 4096 8192 140000 0 0", 4096, 8192, 140000},
                          Case{"", 0, 0, 0}, Case{" 18446744073709551615 4096", 0, 0, 0},
                          Case{" 18446744073709551615 4096 x 140000", 0, 0, 0}}) {
        const auto stat = ParseProcStat(head + c.tail);
        ASSERT_TRUE(stat) << c.tail;
        EXPECT_EQ(stat->residentPages, 250) << c.tail;
        EXPECT_EQ(stat->startCode, c.startCode) << c.tail;
        EXPECT_EQ(stat->endCode, c.endCode) << c.tail;
        EXPECT_EQ(stat->startStack, c.startStack) << c.tail;
    }
}

TEST(ProcStatParser, KernelThreadFlag) {
    // The flags 2129984 are 0x208040 and hold bit 0x200000, the kernel's mark for its own threads.
    // The 4194560 in kStatTail is 0x400100 and lacks that bit.
    const auto stat =
        ParseProcStat("2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 4 0 0 20 0 1 0 64 0 0");
    ASSERT_TRUE(stat);
    EXPECT_TRUE(stat->IsKernelThread());
}

TEST(ProcStatusParser, ReadsFieldsInBytesAndToleratesGarbage) {
    const auto status = ParseProcStatus("Name:\tx\nTgid:\t77\nUid:\t1\t2\t3\t4\nGid:\t5\t6\t7\t8\n"
                                        "VmPeak:\t  300 kB\nVmRSS:\t  100 kB\nVmHWM:\tjunk\n"
                                        "garbage line\nVmData:\t 20 kB\nVmStk:\t 4 kB\nVmSwap:");
    EXPECT_TRUE(status.hasTgid);
    EXPECT_EQ(status.tgid, 77);
    EXPECT_TRUE(status.hasUid);
    // A Uid or Gid line lists the real, effective, saved and filesystem ID in this order, so index
    // 1 is the effective one.
    EXPECT_EQ(status.uid[1], 2u);
    EXPECT_TRUE(status.hasGid);
    EXPECT_EQ(status.gid[3], 8u);
    // The kernel's kB is 1024 bytes, so 300 kB become 307200. A value that is junk or cut off,
    // like VmHWM and VmSwap here, leaves 0 and does not spoil the other lines.
    EXPECT_EQ(status.vmPeak, 300 * 1024);
    EXPECT_EQ(status.vmRss, 100 * 1024);
    EXPECT_EQ(status.vmHwm, 0);
    EXPECT_EQ(status.vmSwap, 0);

    const MemoryCounters counters = CountersFrom(status, ProcStat{});
    EXPECT_EQ(counters.WorkingSetSize, 100 * 1024);
    // VmHWM was unreadable and is 0, yet the peak may not fall below the current 102400 bytes.
    EXPECT_GE(counters.PeakWorkingSetSize, counters.WorkingSetSize);
    // Data and stack together: 20 kB + 4 kB, with no swap read.
    EXPECT_EQ(counters.PageFileUsage, 24 * 1024);
    EXPECT_GE(counters.PeakPageFileUsage, counters.PageFileUsage);

    const auto truncated = ParseProcStatus("Name:\tx\nTgi");
    EXPECT_FALSE(truncated.hasTgid);
}

TEST(ProcStatusParser, GarbledIdLinesLeaveTheirDefaults) {
    // A number that only starts the field is not taken, nor part of a list.
    const auto garbled = ParseProcStatus("Tgid:\t12x\nUid:\t5\t6\n");
    EXPECT_FALSE(garbled.hasTgid);
    EXPECT_EQ(garbled.tgid, 0);
    EXPECT_FALSE(garbled.hasUid);
    EXPECT_EQ(garbled.uid[0], 0u);
    EXPECT_EQ(garbled.uid[1], 0u);

    // A garbled second line must not undo or half overwrite a good first one, so all four IDs have
    // to be parsed before any is stored.
    const auto later = ParseProcStatus("Uid:\t1\t2\t3\t4\nUid:\t9\tx\n");
    EXPECT_TRUE(later.hasUid);
    EXPECT_EQ(later.uid[0], 1u);
}

TEST(ProcStatusParser, StopsAtCapPrmOnlyOnceTheIdsAreRead) {
    // In the kernel's order nothing read follows CapPrm; out of it, the
    // lines behind it are still read.
    struct Case {
        const char* text;
        std::uint32_t uid;
        std::int64_t vmRss;
    };
    // VmRSS stands behind CapPrm in both texts. In the first the IDs are already known, so reading
    // stops and VmRSS stays 0; in the second they are still to come, so reading goes on and gives
    // 9216.
    const Case cases[] = {
        {"Tgid:\t3\nUid:\t1\t1\t1\t1\nGid:\t2\t2\t2\t2\nVmSwap:\t 8 kB\nCapPrm:\t0\nVmRSS:\t 9 "
         "kB\n",
         1, 0},
        {"VmSwap:\t 8 kB\nCapPrm:\t0\nTgid:\t3\nUid:\t1\t1\t1\t1\nGid:\t2\t2\t2\t2\nVmRSS:\t 9 "
         "kB\n",
         1, 9 * 1024},
    };
    for (const Case& c : cases) {
        const auto status = ParseProcStatus(c.text);
        EXPECT_EQ(status.vmSwap, 8 * 1024) << c.text;
        EXPECT_EQ(status.uid[0], c.uid) << c.text;
        EXPECT_TRUE(status.hasTgid && status.hasGid) << c.text;
        EXPECT_EQ(status.vmRss, c.vmRss) << c.text;
    }
}

TEST(ProcStatusParser, SetuidIsPermittedUnlessCapPrmShowsOtherwise) {
    // CAP_SETUID is capability 7, so its bit is 0x80: a mask ending in 7f lacks it and one ending
    // in ff has it. A mask that is unreadable, empty or absent counts as permitted.
    const std::pair<const char*, bool> cases[] = {
        {"CapPrm:\t0000000000000000\n", false},
        {"CapPrm:\t000001ffffffff7f\n", false}, // all but CAP_SETUID
        {"CapPrm:\t0000000000000080\n", true},
        {"CapPrm:\t000001ffffffffff\n", true},
        {"CapPrm:\tzz\n", true},
        {"CapPrm:\n", true},
        {"Uid:\t1\t1\t1\t1\n", true},
    };
    for (const auto& [text, permitted] : cases)
        EXPECT_EQ(ParseProcStatus(text).setuidPermitted, permitted) << text;
}

TEST(ProcMapsParser, ModulesFromExecutableFileMappingsOnly) {
    // The locale archive is a file but has no executable mapping; the heap, the unnamed mapping,
    // [vdso] and [vsyscall] are no files. The loader's line comes last, without a newline, though
    // its address is below that of libc.
    const char* maps =
        "55d0a0000000-55d0a0001000 r--p 00000000 08:01 100 /usr/bin/prog\n"
        "55d0a0001000-55d0a0005000 r-xp 00001000 08:01 100 /usr/bin/prog\n"
        "55d0a0005000-55d0a0006000 rw-p 00005000 08:01 100 /usr/bin/prog\n"
        "55d0a1000000-55d0a1100000 rw-p 00000000 00:00 0   [heap]\n"
        "7f0000000000-7f0000100000 r--p 00000000 08:01 200 /usr/lib/locale/locale-archive\n"
        "7f0000200000-7f0000228000 r--p 00000000 08:01 300 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
        "7f0000228000-7f00003bd000 r-xp 00028000 08:01 300 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
        "7f0000400000-7f0000401000 r-xp 00000000 08:01 400 /tmp/my lib (deleted)\n"
        "this line is garbled\n"
        "7f0000500000-7f0000501000 r-xp 00000000 00:00 0\n"
        "7ffd00000000-7ffd00002000 r-xp 00000000 00:00 0   [vdso]\n"
        "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0  [vsyscall]\n"
        "7f0000001000-7f0000002000 r-xp 00000000 08:01 500 /usr/lib/ld-linux-x86-64.so.2";
    ModuleList list;
    CollectModules(maps, "/usr/bin/prog", list);
    ASSERT_EQ(list.modules.size(), 4u);
    EXPECT_EQ(list.PathOf(list.modules[0]), "/usr/bin/prog");
    EXPECT_EQ(list.modules[0].base, 0x55d0a0000000u);
    // A module spans all mappings of its file, not just the executable one: 0x1000 to 0x5000 is
    // code, but the range runs from the read-only start at 0x0000 to the end of the data at
    // 0x6000.
    EXPECT_EQ(list.modules[0].end, 0x55d0a0006000u);
    EXPECT_EQ(list.PathOf(list.modules[1]), "/usr/lib/ld-linux-x86-64.so.2");
    EXPECT_EQ(list.PathOf(list.modules[2]), "/usr/lib/x86_64-linux-gnu/libc.so.6");
    EXPECT_EQ(list.modules[2].base, 0x7f0000200000u);
    EXPECT_EQ(list.PathOf(list.modules[3]), "/tmp/my lib (deleted)");
    EXPECT_EQ(WithoutDeletedMark(list.PathOf(list.modules[3])), "/tmp/my lib");
    EXPECT_EQ(BaseNameOf("/tmp/my lib"), "my lib");

    // The list is reused, so a call has to drop the modules of the call before it.
    CollectModules("", "/usr/bin/prog", list);
    EXPECT_TRUE(list.modules.empty());
}

TEST(ProcMapsParser, TheExecutableGoesFirstThoughFilesLieBelowIt) {
    const char* maps = "100000-101000 r-xp 00000000 08:01 9 /opt/low.so\n"
                       "200000-201000 r--p 00000000 08:01 8 /opt/data\n"
                       "300000-301000 r-xp 00000000 08:01 7 /opt/mid.so\n"
                       "55d0a0000000-55d0a0001000 r--p 00000000 08:01 100 /usr/bin/prog\n"
                       "55d0a0001000-55d0a0005000 r-xp 00001000 08:01 100 /usr/bin/prog\n"
                       "7f0000200000-7f0000228000 r-xp 00000000 08:01 300 /usr/lib/libc.so.6\n";
    ModuleList list;
    CollectModules(maps, "/usr/bin/prog", list);
    ASSERT_EQ(list.modules.size(), 4u);
    const char* order[] = {"/usr/bin/prog", "/opt/low.so", "/opt/mid.so", "/usr/lib/libc.so.6"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(list.PathOf(list.modules[i]), order[i]) << i;
    EXPECT_EQ(list.modules[0].base, 0x55d0a0000000u);
    // Named by where their first executable mapping starts.
    EXPECT_EQ(list.modules[0].handle, 0x55d0a0001000u);
    EXPECT_EQ(list.Find(0x100000), &list.modules[1]);
    EXPECT_EQ(list.Find(0x55d0a0001000u), &list.modules[0]);
    // Find goes by handle, not by base. For the program the two differ by 0x1000, while for low.so
    // they are the same address.
    EXPECT_EQ(list.Find(0x55d0a0000000u), nullptr);

    // No executable known (another user's process): in address order.
    CollectModules(maps, "", list);
    EXPECT_EQ(list.PathOf(list.modules[0]), "/opt/low.so");
}

TEST(ProcMapsParser, EscapedNewlinesAreUndoneAndTheExecutableMatchesItsLink) {
    // No such files: the kernel's escape is taken for a newline.
    const char* maps = "1000-2000 r-xp 0 08:01 7 /no such/lib\\012one.so\n"
                       "3000-4000 r-xp 0 08:01 8 /no such/back\\slash\n"
                       "5000-6000 r-xp 0 08:01 9 /no such/prog\\012ram\n";
    ModuleList list;
    // The path passed in holds a real newline, while the maps text has the four characters \012.
    // They match only once the escape is undone; otherwise the program would stay last, at its
    // address 0x5000.
    CollectModules(maps, "/no such/prog\nram", list);
    ASSERT_EQ(list.modules.size(), 3u);
    EXPECT_EQ(list.PathOf(list.modules[0]), "/no such/prog\nram");
    EXPECT_EQ(list.PathOf(list.modules[1]), "/no such/lib\none.so");
    EXPECT_EQ(list.PathOf(list.modules[2]), "/no such/back\\slash");
    EXPECT_EQ(list.Find(0x5000), &list.modules[0]);
    EXPECT_EQ(list.Find(0x3000), &list.modules[2]);
    // An address inside a module is not its handle; the match has to be exact.
    EXPECT_EQ(list.Find(0x3001), nullptr);
}

struct SplitCase {
    const char* commandLine;
    std::vector<std::string> arguments;
};

TEST(CommandLineSplit, ShellQuotingWithoutExpansion) {
    const SplitCase cases[] = {
        {"prog", {"prog"}},
        {"  prog   a\tb  ", {"prog", "a", "b"}},
        {"prog 'a b' \"c d\"", {"prog", "a b", "c d"}},
        {"prog 'it\"s' \"it's\"", {"prog", "it\"s", "it's"}},
        {"prog \"\\$HOME \\` \\\" \\\\ \\n\"", {"prog", "$HOME ` \" \\ \\n"}},
        {"prog 'no \\escape'", {"prog", "no \\escape"}},
        {"prog a\\ b \\'c", {"prog", "a b", "'c"}},
        {"prog '' \"\"", {"prog", "", ""}},
        {"prog a'b'\"c\"d", {"prog", "abcd"}},
        {"prog $HOME ~ * ; | & > < $(x) `y`",
         {"prog", "$HOME", "~", "*", ";", "|", "&", ">", "<", "$(x)", "`y`"}},
        {"prog a\\\nb", {"prog", "ab"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.commandLine), c.arguments) << c.commandLine;
}

TEST(CommandLineSplit, RejectsEmptyAndUnbalanced) {
    // In the text with an escaped quote, that quote does not close the string, and a final
    // backslash has nothing left to escape. Blank text fails because it names no program.
    for (const char* bad : {"", "   ", "prog 'a", "prog \"a", "prog \"a\\\"", "prog a\\"})
        EXPECT_THROW(SplitCommandLine(bad), std::invalid_argument) << bad;
}

TEST(DesktopEntryParser, TakesTheDesktopEntryGroupOnly) {
    // The translated Name[de] does not replace Name, \s becomes a space, and of Exec just the
    // unquoted program is kept, without --new and %U. An entry lacking a Name or its group header
    // gives nothing.
    const auto entry = ParseDesktopEntry("# comment\n[Other]\nName=Wrong\n[Desktop Entry]\n"
                                         "Name=My\\sEditor\nName[de]=Mein Editor\n"
                                         "Exec=\"/opt/my editor/bin\" --new %U\nTryExec=edit\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "My Editor");
    EXPECT_EQ(entry->execProgram, "/opt/my editor/bin");
    EXPECT_EQ(entry->tryExec, "edit");
    EXPECT_FALSE(ParseDesktopEntry("[Desktop Entry]\nExec=x\n"));
    EXPECT_FALSE(ParseDesktopEntry("Name=x\n"));
    EXPECT_EQ(ExecProgram("\"unclosed"), "");
}

TEST(ErrorCodes, ErrnoMapsToSystemCodesWithTexts) {
    EXPECT_EQ(ErrorCodeFromErrno(EACCES), 5u);
    EXPECT_EQ(ErrorCodeFromErrno(EPERM), 5u);
    EXPECT_EQ(ErrorCodeFromErrno(ESRCH), 87u);
    EXPECT_EQ(ErrorCodeFromErrno(ENOENT), 87u);
    EXPECT_EQ(ErrorCodeFromErrno(ENOMEM), 8u);
    // EIO is 5, the same number as the code for a denied access. The added bit makes it 0x20000005
    // and keeps the two apart.
    const std::uint32_t io = ErrorCodeFromErrno(EIO);
    EXPECT_EQ(io, 0x20000000u | EIO);
    EXPECT_FALSE(ErrorCodeText(io).empty());
    EXPECT_EQ(ErrorCodeText(5), "Access is denied.");
    EXPECT_EQ(ErrorCodeText(87), "The parameter is incorrect.");
    EXPECT_EQ(ErrorCodeText(12345), "");
    // 0xFFFF is no errno, so it has to give an empty text, not the C library's "Unknown error"
    // wording.
    EXPECT_EQ(ErrorCodeText(0x20000000u | 0xFFFF), "");
}

} // namespace
} // namespace vellmark::linux_backend

namespace vellmark::linux_backend {
namespace {} // namespace
} // namespace vellmark::linux_backend
