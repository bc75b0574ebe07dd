// The command line: which command, its operands and options, and the help
// texts that describe them.
#ifndef TAVELIND_TOOLS_ARGUMENTS_H_
#define TAVELIND_TOOLS_ARGUMENTS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelind_tool {

// What to do, as the command line says it.
struct Invocation {
  std::string command;  // "dump", ..., "help" or "version"
  std::vector<std::string> operands;
  std::optional<std::string> output;  // -o; "-" is standard output
  bool pretty = false;
  bool plain = false;
  int type = 0;    // ls --type; 0 for every type
  int object = 0;  // ls --object; 0 for every object
};

// A mistake on the command line, worded for standard error; `command` is
// the command it concerns (empty when none was understood).
struct UsageError {
  std::string message;
  std::string command;
};

// Throws UsageError.
Invocation ParseArguments(const std::vector<std::string>& args);

// The whole help text (tavelind --help), and a command's own (tavelind help
// COMMAND); false when there is no such command.
std::string MainHelp();
bool CommandHelp(std::string_view command, std::string* text);
// "usage: tavelind dump FILE [--pretty]" for a known command.
std::string CommandUsage(std::string_view command);

}  // namespace tavelind_tool

#endif  // TAVELIND_TOOLS_ARGUMENTS_H_
