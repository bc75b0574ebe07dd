/*
 * Turns the command line, without the program's name, into an Invocation, or throws a UsageError
 * that says what is wrong and with which command. One table drives it: the parser takes from it
 * the options and operand counts a command accepts, and the help texts print its wording.
 * ParseArguments answers requests for help and version itself, looks the first argument up in the
 * table, and hands the line to a Parser, which reads left to right and checks the whole at the
 * end.
 */
#include "arguments.h"

#include <charconv>

namespace tavelind_tool {
namespace {

// One bit for each option, so that a command's set fits in one unsigned: kPlain | kPretty is 3,
// and 3 & kOutput is 0, which makes Allow refuse -o.
enum Option : unsigned { kPretty = 1, kPlain = 2, kOutput = 4, kType = 8, kObject = 16 };

// The entries of kCommands are filled in by position, so a field added or moved here has to be
// added or moved in each of them. The views point at string literals, which last as long as the
// program.
struct CommandSpec {
  std::string_view name;
  std::string_view synopsis;  // after "tavelind "
  std::string_view summary;   // one line, for the command list
  std::string_view details;   // the command's own help, after its usage
  unsigned options;
  std::string_view operand;        // what the operands are called
  std::string_view operand_about;  // said when it is missing
  size_t min_operands;
  size_t max_operands;
  // Makes -o required, where kOutput in options only permits it. A command that sets this needs
  // kOutput as well, or no command line could satisfy both checks.
  bool needs_output;
};

// The largest size_t. Check compares with >, so no operand count can exceed it.
constexpr size_t kAny = ~size_t{0};

// The order here is the order of the usage lines, the command list and the names in error
// messages. "version" has no entry: it is reached through --version or -V.
constexpr CommandSpec kCommands[] = {
    {"dump", "dump FILE [--pretty]", "print the store in FILE as its exact JSON form",
     "Prints the store in FILE (- for standard input) as its exact JSON form:\n"
     "every kind, every bit and the cursor, so that 'tavelind load' makes the\n"
     "same store again. The same as 'tavelind export FILE'.\n"
     "\n"
     "Options:\n"
     "      --pretty          indent the JSON, one member a line\n",
     kPretty, "FILE", "the store file to print; - for standard input", 1, 1, false},
    {"load", "load JSON -o FILE", "save the store an exact JSON document describes",
     "Saves the store that JSON (- for standard input), a document 'tavelind dump'\n"
     "wrote, describes as the store file FILE (- for standard output). FILE is\n"
     "replaced in one step; it may not be JSON itself. The same as\n"
     "'tavelind import JSON -o FILE'.\n"
     "\n"
     "Options:\n"
     "  -o, --output=FILE     the store file to write; - for standard output\n",
     kOutput, "JSON", "the JSON document to read; - for standard input", 1, 1, true},
    {"check", "check FILE...", "verify store files and print what each holds",
     "Verifies each FILE (- for standard input) with every check a load makes and\n"
     "prints its format version and its counts of types, objects and properties.\n"
     "Every FILE is checked; the exit status is the highest of theirs.\n",
     0, "FILE", "the store file to check; - for standard input", 1, kAny, false},
    {"ls", "ls FILE [--type N [--object N]]",
     "list types, objects and properties, the cursor marked",
     "Lists the store in FILE (- for standard input) as a tree: each type, its\n"
     "objects, and each object's properties with their names, kinds and values.\n"
     "The object the cursor names is marked with '*', and the cursor is shown\n"
     "last. Long strings are cut after 60 characters.\n"
     "\n"
     "Options:\n"
     "      --type=N          only type N\n"
     "      --object=N        only object N of that type (needs --type)\n",
     kType | kObject, "FILE", "the store file to list; - for standard input", 1, 1, false},
    {"stat", "stat FILE", "print the counts, the size and the format version of FILE",
     "Prints what the store file FILE (- for standard input) holds: its size in\n"
     "bytes, its format version, and its counts of types, objects and properties.\n",
     0, "FILE", "the store file to describe; - for standard input", 1, 1, false},
    {"export", "export FILE [--plain] [--pretty]",
     "print the store as JSON: exact, or plain objects",
     "Prints the store in FILE (- for standard input) as JSON. By default the\n"
     "exact form (as 'tavelind dump'); with --plain, an array of types, each an\n"
     "array of objects whose members are the properties:\n"
     "  [[{\"colour\": \"blue\", \"size\": 3}, {\"colour\": \"red\"}], []]\n"
     "The plain form keeps names, order and values as JSON has them; see the\n"
     "manual page for what it loses.\n"
     "\n"
     "Options:\n"
     "      --plain           the plain form\n"
     "      --pretty          indent the JSON, one member a line\n",
     kPlain | kPretty, "FILE", "the store file to export; - for standard input", 1, 1, false},
    {"import", "import JSON -o FILE [--plain]", "save a store from exact or plain JSON",
     "Saves the store that JSON (- for standard input) describes as the store\n"
     "file FILE (- for standard output). By default JSON is the exact form (as\n"
     "'tavelind load'); with --plain it is the plain form: an array of types,\n"
     "each an array of objects; an array of objects, for one type; or a stream\n"
     "of objects (JSON Lines), for one type. Strings, numbers, true, false and\n"
     "null become strings, numbers (i4, i8 or ui8 when whole, double\n"
     "otherwise), Booleans and Null.\n"
     "\n"
     "Options:\n"
     "  -o, --output=FILE     the store file to write; - for standard output\n"
     "      --plain           the plain form\n",
     kOutput | kPlain, "JSON", "the JSON document to read; - for standard input", 1, 1, true},
    {"help", "help [COMMAND]", "print this text, or the help of COMMAND",
     "Prints the help of COMMAND, or of every command.\n", 0, "COMMAND", "", 0, 1, false},
};

const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& spec : kCommands) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

// Reads a position counted from 1. from_chars skips no spaces and takes no plus sign, and the end
// check refuses anything left over: "12x" stops at x, "" fails at once, and 99999 parses but is
// out of range. Since 0 is refused, a 0 in the Invocation can only mean that the option was not
// given.
int Position(const CommandSpec& spec, std::string_view option, std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 32767) {
    throw UsageError{std::string(spec.name) + ": " + std::string(option) + ": '" +
                         std::string(text) + "' is not a position from 1 to 32767",
                     std::string(spec.name)};
  }
  return value;
}

// Holds references to the table entry and the arguments, so both have to outlive it. next_ is the
// shared cursor: Parse moves it past each argument, and Value moves it once more when an option
// takes the following one.
class Parser {
 public:
  Parser(const CommandSpec& spec, const std::vector<std::string>& args)
      : spec_(spec), args_(args) {}

  Invocation Parse() {
    Invocation run;
    run.command = spec_.name;
    bool options_end = false;
    // Starts at 1 because args_[0] is the command's name. The header has no step because one turn
    // may consume two arguments.
    for (next_ = 1; next_ < args_.size();) {
      const std::string& arg = args_[next_++];
      // A lone - is an operand, not an option. After --, everything is an operand, so 'check --
      // -x' checks a file named -x; the first -- is dropped, a second one is an operand.
      if (options_end || arg == "-" || !arg.starts_with('-')) {
        run.operands.push_back(arg);
      } else if (arg == "--") {
        options_end = true;
      } else {
        Option(arg, run);
      }
    }
    Check(run);
    return run;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw UsageError{std::string(spec_.name) + ": " + what, std::string(spec_.name)};
  }

  // The option's value: after '=' or in the next argument.
  std::string Value(const std::string& arg, std::string_view name, size_t joined_at,
                    std::string_view what) {
    // joined_at is the index just past '=', or npos when there was none. For --output= it equals
    // the length, so substr gives an empty string and the next argument is left alone.
    if (joined_at != std::string::npos) return arg.substr(joined_at);
    if (next_ == args_.size()) Fail(std::string(name) + " needs " + std::string(what));
    // Taken as it stands, even when it begins with '-': that is what lets '-o -' name standard
    // output.
    return args_[next_++];
  }

  void Allow(unsigned option, std::string_view shown) const {
    if ((spec_.options & option) == 0) {
      Fail("'" + std::string(shown) + "' is not an option of " + std::string(spec_.name));
    }
  }

  void Option(const std::string& arg, Invocation& run) {
    // With no '=', name becomes the whole argument and value_at stays npos; npos + 1 would wrap to
    // 0 and make the whole argument the value. For --type=3, equals is 6, name is --type and
    // value_at is 7.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const size_t value_at = equals == std::string::npos ? equals : equals + 1;
    // The spellings '-o FILE', '-oFILE', '--output FILE' and '--output=FILE' meet here. '-oFILE'
    // is cut after its second character; the others go through Value, with npos for -o so that it
    // takes the next argument.
    if (arg == "-o" || arg.starts_with("-o") || name == "--output") {
      Allow(kOutput, "-o");
      std::string file = arg == "-o" || name == "--output"
                             ? Value(arg, "-o", name == "--output" ? value_at : std::string::npos,
                                     "a file name")
                             : arg.substr(2);
      if (run.output) Fail("-o given twice");
      if (file.empty()) Fail("-o: the file name is empty");
      run.output = std::move(file);
    } else if (arg == "--pretty") {
      Allow(kPretty, arg);
      run.pretty = true;
    } else if (arg == "--plain") {
      Allow(kPlain, arg);
      run.plain = true;
    } else if (name == "--type") {
      Allow(kType, name);
      run.type = Position(spec_, name, Value(arg, name, value_at, "a position"));
    } else if (name == "--object") {
      Allow(kObject, name);
      run.object = Position(spec_, name, Value(arg, name, value_at, "a position"));
    } else {
      Fail("unknown option '" + arg + "'");
    }
  }

  void Check(const Invocation& run) const {
    if (run.operands.size() < spec_.min_operands) {
      Fail("missing " + std::string(spec_.operand) + " (" + std::string(spec_.operand_about) +
           ")");
    }
    if (run.operands.size() > spec_.max_operands) {
      // With N allowed, operands[N] is the first one too many: 'dump a b' has a limit of 1 and
      // names b. The wording fits limits of 0 and 1; a larger finite limit would need its own.
      Fail("unexpected operand '" + run.operands[spec_.max_operands] + "' (" +
           std::string(spec_.name) + " takes " +
           (spec_.max_operands == 0 ? std::string("none")
                                    : "one " + std::string(spec_.operand)) +
           ")");
    }
    if (spec_.needs_output && !run.output) {
      Fail("missing -o FILE (the store file to write; - for standard output)");
    }
    if (run.object != 0 && run.type == 0) Fail("--object needs --type");
  }

  const CommandSpec& spec_;
  const std::vector<std::string>& args_;
  size_t next_ = 1;
};

std::string CommandList() {
  std::string names;
  for (const CommandSpec& spec : kCommands) names += (names.empty() ? "" : ", ") + std::string(spec.name);
  return names;
}

}  // namespace

Invocation ParseArguments(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError{"no command given (" + CommandList() + ")", ""};
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    Invocation help;
    help.command = "help";
    // '--help dump' becomes the same Invocation as 'help dump'. The operands do not pass through
    // Parser, so the limit of one is repeated here.
    help.operands.assign(args.begin() + 1, args.end());
    if (help.operands.size() > 1) {
      throw UsageError{"help: unexpected operand '" + help.operands[1] + "'", "help"};
    }
    return help;
  }
  if (first == "--version" || first == "-V") {
    if (args.size() > 1) throw UsageError{"--version: unexpected operand '" + args[1] + "'", ""};
    Invocation version;
    version.command = "version";
    return version;
  }
  if (first.starts_with('-')) {
    throw UsageError{"unknown option '" + first + "' (a command comes first: " + CommandList() +
                         ")",
                     ""};
  }
  const CommandSpec* spec = FindCommand(first);
  if (spec == nullptr) {
    throw UsageError{"unknown command '" + first + "' (the commands: " + CommandList() + ")", ""};
  }
  // COMMAND --help asks for help, whatever else the line holds.
  for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
    // Done before Parser runs, so that 'load --help' gives help and does not fail for lack of a
    // JSON operand. After --, the word is an operand, so the scan stops there.
    if (args[i] == "--help" || args[i] == "-h") {
      Invocation help;
      help.command = "help";
      help.operands = {first};
      return help;
    }
  }
  return Parser(*spec, args).Parse();
}

std::string CommandUsage(std::string_view command) {
  const CommandSpec* spec = FindCommand(command);
  return spec == nullptr ? std::string() : "usage: tavelind " + std::string(spec->synopsis);
}

std::string MainHelp() {
  std::string text = "Usage: tavelind ";
  bool first = true;
  for (const CommandSpec& spec : kCommands) {
    text += (first ? "" : "  or:  tavelind ") + std::string(spec.synopsis) + "\n";
    first = false;
  }
  text +=
      "  or:  tavelind --version\n"
      "Reads, writes, lists and checks Tavelind store files. A FILE or JSON of -\n"
      "is standard input; -o - writes standard output.\n"
      "\n"
      "Commands:\n";
  for (const CommandSpec& spec : kCommands) {
    std::string name = "  " + std::string(spec.name);
    // Pads to 10 columns so that the summaries line up: "  ls" gains 6 spaces and "  export" 2.
    // resize also cuts, so a name of 8 letters would touch its summary and a longer one would lose
    // its end.
    name.resize(10, ' ');
    text += name + std::string(spec.summary) + "\n";
  }
  text +=
      "\n"
      "Options:\n"
      "  -o, --output=FILE     the store file to write (load, import); - for\n"
      "                        standard output; it may not be the input\n"
      "      --pretty          indent the JSON, one member a line (dump, export)\n"
      "      --plain           the plain JSON form (export, import)\n"
      "      --type=N          only type N (ls)\n"
      "      --object=N        only object N of that type (ls)\n"
      "  -h, --help            print this help; after a command, that command's\n"
      "  -V, --version         print the version\n"
      "\n"
      "Exit status:\n"
      "  0   done\n"
      "  1   a file could not be read or written\n"
      "  2   wrong arguments, or an output that is the input\n"
      "  3   the input is damaged, not a store, or not the JSON expected\n"
      "  4   anything else (out of memory)\n";
  return text;
}

// *text is written only when the command is known; on false the caller's string is unchanged.
bool CommandHelp(std::string_view command, std::string* text) {
  const CommandSpec* spec = FindCommand(command);
  if (spec == nullptr) return false;
  *text = "Usage: tavelind " + std::string(spec->synopsis) + "\n" + std::string(spec->details);
  return true;
}

}  // namespace tavelind_tool
