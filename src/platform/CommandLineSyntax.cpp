/*
 * Splits a parameter string into arguments and quotes single arguments for the way back. Both
 * directions count a run of backslashes and settle its meaning at the next character, because
 * backslashes are special only before a quote. Text that needs no quotes passes through
 * quoteArgument as it is.
 */
#include "CommandLineSyntax.h"

namespace platform {

std::vector<std::string> splitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> arguments;
    std::string current;
    // Kept apart from `current` being empty, so that a bare "" still yields an empty argument.
    bool inArgument = false;
    bool quoted = false;
    std::size_t backslashes = 0;

    auto flushBackslashes = [&] {
        current.append(backslashes, '\\');
        backslashes = 0;
    };

    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '\\') {
            ++backslashes;
            inArgument = true;
            continue;
        }
        if (c == '"') {
            // Three backslashes and a quote give one backslash and a literal quote; two give one
            // backslash and a quote that opens or closes a group.
            current.append(backslashes / 2, '\\');
            const bool escaped = backslashes % 2 == 1;
            backslashes = 0;
            inArgument = true;
            if (escaped) {
                current += '"';
            } else if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        flushBackslashes();
        if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) {
                arguments.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
            continue;
        }
        current += c;
        inArgument = true;
    }
    flushBackslashes();
    if (inArgument) {
        arguments.push_back(std::move(current));
    }
    return arguments;
}

std::string quoteArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        return argument;
    }
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // One backslash before a quote becomes three: two for itself, one to escape the quote.
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows, so trailing backslashes are doubled or they would escape it.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

} // namespace platform
