#pragma once

#include <string>
#include <vector>

// Command lines as Windows programs read them: arguments separated by blanks or tabs outside
// double quotes. Used on every system so that a parameter string splits the same everywhere.
namespace platform {

// Splits a parameter string into arguments: quotes group and are removed, 2n backslashes before
// a quote give n backslashes, 2n+1 give n backslashes and a literal quote, and "" inside a
// quoted part gives a literal quote.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// The argument written so that splitCommandLine gives it back unchanged.
std::string quoteArgument(const std::string& argument);

} // namespace platform
