// SPDX-License-Identifier: MIT
// Lists the running processes in aligned columns: process ID, image name,
// working set and the number of loaded modules.
//
// A worked example of the inventory's programming interface: a CProcesses
// is the whole inventory, built when it is constructed; each of its records
// is a CProcess whose properties were read when it was made.
#include "inventory/CProcesses.h"
#include "platform/Text.h"

#include <algorithm>
#include <exception>
#include <iomanip>
#include <iostream>
#include <string_view>
#include <vector>

int main() {
    using vellmark::CProcess;
    using vellmark::CProcesses;

    try {
        // Construction enumerates the processes and opens each one with the
        // widest access the system grants.
        const CProcesses processes;

        // Positions count from 1; Item(i) gives a shared record, or nullptr
        // for a position outside 1..Count().
        struct Line {
            CProcesses::Record process;
            std::string name;
        };
        std::vector<Line> lines;
        std::size_t nameWidth = std::string_view("Image Name").size();
        for (std::int32_t i = 1; i <= processes.Count(); ++i) {
            if (CProcesses::Record process = processes.Item(i)) {
                // ModuleName() is the file name of the first module, the
                // executable; a process that could not be opened gives ""
                // (or "System Idle Process" for process 0). Any user can
                // name a program, so its control characters are printed as
                // '?': a name can neither start a line of its own nor send
                // the terminal an escape sequence.
                std::string name = vellmark::VisibleText(process->ModuleName(), "?");
                nameWidth = std::max(nameWidth, name.size());
                lines.push_back({std::move(process), std::move(name)});
            }
        }

        const auto nameColumn = static_cast<int>(nameWidth);
        std::cout << std::right << std::setw(8) << "PID"
                  << "  " << std::left << std::setw(nameColumn) << "Image Name" << std::right
                  << std::setw(14) << "Mem Usage" << std::setw(9) << "Modules" << '\n';
        for (const auto& [process, name] : lines) {
            std::cout << std::right << std::setw(8) << process->ProcessID() << "  " << std::left
                      << std::setw(nameColumn) << (name.empty() ? "-" : name) << std::right
                      << std::setw(14) << CProcess::FormatBytes(process->WorkingSetSize())
                      << std::setw(9) << process->ModuleCount() << '\n';
        }
    } catch (const std::exception& error) {
        std::cerr << "list-processes: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
