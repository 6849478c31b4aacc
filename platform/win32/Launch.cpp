// SPDX-License-Identifier: MIT
// Starting a program from a command line (CreateProcessW).
#include "platform/win32/WideText.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/WindowsApi.h"

#include <stdexcept>
#include <string>
#include <system_error>

namespace vellmark::win32_backend {

namespace {

// The program a command line names, as CreateProcess reads it: a quoted
// first argument up to its closing quote, otherwise up to the first blank.
std::string_view ProgramOf(std::string_view commandLine) {
    const auto start = commandLine.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    commandLine.remove_prefix(start);
    if (commandLine.front() == '"') {
        commandLine.remove_prefix(1);
        return commandLine.substr(0, commandLine.find('"'));
    }
    return commandLine.substr(0, commandLine.find_first_of(" \t"));
}

// Closes the handles that CreateProcess gives; the program keeps none.
struct StartedProcess {
    PROCESS_INFORMATION info{};
    ~StartedProcess() {
        if (info.hThread != nullptr)
            ::CloseHandle(info.hThread);
        if (info.hProcess != nullptr)
            ::CloseHandle(info.hProcess);
    }
};

} // namespace

std::int32_t Win32System::LaunchProgram(std::string_view commandLine, int showWindow) {
    // The system would read a NUL as the end of the line and start
    // something else than was asked.
    if (commandLine.find('\0') != std::string_view::npos)
        throw std::invalid_argument("cannot start a program: the command line holds a NUL");
    const std::string program(ProgramOf(commandLine));
    if (program.empty())
        throw std::invalid_argument("cannot start a program: the command line is empty");

    // CreateProcessW may write to the command line, so it gets a copy.
    std::wstring line = WideFromUtf8(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showWindow);
    StartedProcess started;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started.info)) {
        const DWORD error = ::GetLastError();
        throw std::system_error(static_cast<int>(error), std::system_category(),
                                "cannot start program \"" + program + "\"");
    }
    return static_cast<std::int32_t>(started.info.dwProcessId);
}

} // namespace vellmark::win32_backend
