// SPDX-License-Identifier: MIT
// Whole commands that list every process, each started and waited for as
// a shell would, with output discarded: the example list-processes, the
// floor that reads the same files (bench-list-floor) and
// `ps -e -o pid,rss,comm`, taken in turn (A B C A B C ...) after one
// warm-up round, over about as many processes as the first argument says
// (children of our own of the third argument's kind make up the rest).
// Prints one line of the median, lowest and highest of each:
//   commands PROCESSES KIND EXAMPLE(3) FLOOR(3) PS(3)
#include "Measure.h"
#include "PausedChildren.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace vellmark::bench;

std::function<double()> Command(std::vector<const char*> argv) {
    return [argv] {
        return TimedMs([&] {
            const pid_t pid = SpawnQuiet(argv);
            if (pid > 0)
                ::waitpid(pid, nullptr, 0);
        });
    };
}

} // namespace

int main(int argc, char** argv) {
    const auto arguments = ArgumentsOf(argc, argv);
    const PausedChildrenUpTo children(arguments.total, KindNamed(arguments.kind));
    const int processes = ProcessCount();
    const auto spreads = Interleaved(arguments.runs, {Command({VELLMARK_LIST_PROCESSES}),
                                                      Command({VELLMARK_LIST_FLOOR}),
                                                      Command({"ps", "-e", "-o", "pid,rss,comm"})});
    std::printf("commands %d %s %s %s %s\n", processes, arguments.kind.c_str(),
                Triple(spreads[0]).c_str(), Triple(spreads[1]).c_str(), Triple(spreads[2]).c_str());
    return 0;
}
