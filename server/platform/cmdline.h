// Windows command lines. A Windows program receives one command line, not an
// argument vector, and splits it itself (CommandLineToArgvW and the C runtime
// follow the same rules). This turns a vector into a line that splits back
// into exactly the same arguments, so no text can become another argument.
// Pure text work, so it is built and tested on every system.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One argument as it must stand in a command line: unchanged when it holds no
// white space or quote and is not empty, else in quotes, with every quote and
// the backslashes before a quote (or before the closing quote) escaped.
std::string quoteArg(std::string_view arg);

// The command line for argv: argv[0], the program, in plain quotes (the first
// word is split without escapes, and a Windows file name holds no quote),
// then each argument quoted by quoteArg, separated by single spaces. Nothing
// when argv is empty, the program holds a quote, or any text holds a NUL
// (which would end the line early).
std::optional<std::string> commandLine(const std::vector<std::string>& argv);

}  // namespace platform
