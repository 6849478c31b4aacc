// SPDX-License-Identifier: MIT
#include "platform/linux/CommandLine.h"

#include <stdexcept>

namespace vellmark::linux_backend {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Inside double quotes a backslash escapes only these.
bool EscapableInDoubleQuotes(char c) {
    return c == '$' || c == '`' || c == '"' || c == '\\' || c == '\n';
}

[[noreturn]] void Reject(std::string_view why, std::string_view commandLine) {
    // A NUL would end the message's text early: it is shown as "\0".
    std::string shown;
    for (const char c : commandLine)
        shown += c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1);
    throw std::invalid_argument("cannot split the command line: " + std::string(why) + ": " +
                                shown);
}

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    // An argument cannot hold a NUL: it would end there and run another
    // command than the line says.
    if (commandLine.find('\0') != std::string_view::npos)
        Reject("it holds a NUL character", commandLine);
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    const std::size_t n = commandLine.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = commandLine[i];
        if (IsBlank(c)) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            if (i + 1 == n)
                Reject("it ends in a lone backslash", commandLine);
            // A backslash and newline join lines; otherwise the next
            // character stands for itself.
            if (commandLine[++i] != '\n')
                current += commandLine[i];
        } else if (c == '\'') {
            const auto close = commandLine.find('\'', i + 1);
            if (close == std::string_view::npos)
                Reject("a single quote is not closed", commandLine);
            current.append(commandLine.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '"') {
            bool closed = false;
            for (++i; i < n; ++i) {
                const char d = commandLine[i];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i + 1 < n && EscapableInDoubleQuotes(commandLine[i + 1])) {
                    if (commandLine[++i] != '\n')
                        current += commandLine[i];
                } else {
                    current += d;
                }
            }
            if (!closed)
                Reject("a double quote is not closed", commandLine);
        } else {
            current += c;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    if (arguments.empty())
        throw std::invalid_argument("cannot start a program: the command line is empty");
    return arguments;
}

} // namespace vellmark::linux_backend
