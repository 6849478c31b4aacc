// SPDX-License-Identifier: MIT
// CProcesses::Refresh next to the bare process services calls of one
// refresh (PsapiFloor.c), over the same processes in one run: the
// system's own and 200 waiting children of this benchmark.
//
//   bench-refresh-vs-psapi.exe [children] [rounds]
#include "bench/win32/PsapiFloor.h"
#include "inventory/CProcesses.h"
#include "platform/win32/WideText.h"
#include "platform/win32/WindowsApi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The children live in a job that ends them when the benchmark ends, on
// every path.
class ChildJob {
public:
    ChildJob() : job_(::CreateJobObjectW(nullptr, nullptr)) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        ::SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    ~ChildJob() {
        ::TerminateJobObject(job_, 0);
        ::CloseHandle(job_);
    }
    ChildJob(const ChildJob&) = delete;
    ChildJob& operator=(const ChildJob&) = delete;

    bool Start(const std::wstring& program) {
        std::wstring line = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                              CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                              &info))
            return false;
        ::AssignProcessToJobObject(job_, info.hProcess);
        ::ResumeThread(info.hThread);
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
        return true;
    }

private:
    HANDLE job_;
};

std::wstring ChildProgram() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    std::wstring path(buffer, length);
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"bench-waiting-child.exe";
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Fastest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

template <class F> double Milliseconds(F&& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int children = argc > 1 ? std::atoi(argv[1]) : 200;
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 40);

    ChildJob job;
    const std::wstring program = ChildProgram();
    for (int i = 0; i < children; ++i) {
        if (!job.Start(program)) {
            std::fprintf(stderr, "cannot start %s\n",
                         vellmark::win32_backend::Utf8FromWide(program).c_str());
            return 1;
        }
    }
    // Let the children finish starting, so that both sides see the same
    // settled processes.
    ::Sleep(3000);

    std::vector<unsigned long> ids(4096);
    std::vector<void*> modules(1024);
    vellmark::CProcesses processes;
    std::vector<double> floorTimes;
    std::vector<double> refreshTimes;
    long listed = 0;
    // Warm both up, then take turns, so that drift hits both alike.
    PsapiFloorRefresh(ids.data(), ids.size(), modules.data(), modules.size());
    processes.Refresh();
    const auto runFloor = [&] {
        floorTimes.push_back(Milliseconds([&] {
            listed = PsapiFloorRefresh(ids.data(), ids.size(), modules.data(), modules.size());
        }));
    };
    const auto runRefresh = [&] {
        refreshTimes.push_back(Milliseconds([&] { processes.Refresh(); }));
    };
    // Each goes first in every other round, so that neither pays more often
    // for what the other left behind.
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            runFloor();
            runRefresh();
        } else {
            runRefresh();
            runFloor();
        }
    }

    const double floor = Median(floorTimes);
    const double refresh = Median(refreshTimes);
    std::printf("processes: %ld (of them %d waiting children), rounds: %d\n", listed, children,
                rounds);
    std::printf("PSAPI calls alone (C):  %8.2f ms per refresh (median), %8.2f ms fastest\n", floor,
                Fastest(floorTimes));
    std::printf("CProcesses::Refresh:    %8.2f ms per refresh (median), %8.2f ms fastest, %d "
                "records\n",
                refresh, Fastest(refreshTimes), processes.Count());
    std::printf("ratio: %.3f of the medians, %.3f of the fastest (goal 1.1 or less)\n",
                refresh / floor, Fastest(refreshTimes) / Fastest(floorTimes));
    return 0;
}
