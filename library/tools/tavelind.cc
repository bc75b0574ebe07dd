// tavelind: store files from the command line. `tavelind --help` lists the
// commands; each is one function below, over the parsing (arguments.h),
// the files (files.h), the listing (listing.h) and the plain form
// (plain_form.h).
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "exact_form.h"
#include "files.h"
#include "listing.h"
#include "plain_form.h"
#include "persist/persistence_status.h"
#include "pretty_json.h"
#include "tavelind/persistence.h"
#include "tavelind/store.h"
#include "text.h"

namespace tavelind_tool {
namespace {

// The process's exit codes, and also a ranking: Check keeps the largest, so a damaged store
// outranks a file that could not be opened.
enum Exit {
  kDone = 0,
  kFileFault = tavelind::automation::kExitFileFault,
  kUsageFault = 2,
  kDamaged = 3,
  kOther = 4
};

// The exit code of a file error: the one the shared table gives its kind.
Exit ExitOf(const tavelind::StoreFileError& e) {
  return static_cast<Exit>(tavelind::automation::FileErrorRowOf(e.kind()).exit_code);
}

// A failure already worded for standard error.
struct Failure {
  Exit code;
  std::string message;
};

// The opening bytes by which HintForJsonInput recognises a store file given where JSON belongs.
constexpr std::string_view kStoreMagic = "\x89TVS\r\n\x1A\n";

// The first character past any spacing; 0 for none.
char FirstToken(const std::string& start) {
  const size_t at = start.find_first_not_of(" \t\r\n");
  return at == std::string::npos ? '\0' : start[at];
}

// What the input looks like when it is not what the command reads.
std::string HintForStoreInput(const std::string& name) {
  // Only 64 bytes are looked at, so JSON behind longer spacing gets no hint.
  const char token = FirstToken(PeekFile(name, 64));
  if (token == '{') return "; it looks like JSON: make a store of it with 'tavelind load'";
  if (token == '[') {
    return "; it looks like plain JSON: make a store of it with 'tavelind import --plain'";
  }
  return {};
}

// The '[' hint is left out when `plain` is set, because it would recommend the very command that
// is running.
std::string HintForJsonInput(const std::string& name, bool plain) {
  const std::string start = PeekFile(name, 64);
  if (start.starts_with(kStoreMagic)) {
    return "; it looks like a store file: read it with 'tavelind dump', 'ls' or 'check'";
  }
  if (!plain && FirstToken(start) == '[') {
    return "; it looks like plain JSON: read it with 'tavelind import --plain'";
  }
  return {};
}

// Runs `body`, wording the library's errors with the file they concern.
template <class F>
void AboutStore(const std::string& name, F&& body) {
  // Handlers are tried in order, so the general StoreError comes last and the two specific kinds
  // keep their fuller wording. A Failure thrown inside `body` matches none of them and passes
  // through unchanged, which Import relies on.
  try {
    body();
  } catch (const tavelind::StoreFileError& e) {
    throw Failure{ExitOf(e), InputName(name) + ": cannot " + e.step() + ": " + e.system_error()};
  } catch (const tavelind::StoreFormatError& e) {
    throw Failure{kDamaged, InputName(name) + ": not a sound store: at byte " +
                                std::to_string(e.offset()) + ": " + e.problem() +
                                HintForStoreInput(name)};
  } catch (const tavelind::StoreError& e) {
    throw Failure{kDamaged, InputName(name) + ": " + e.what()};
  }
}

// A JSON input's errors with their line and column in `text`.
[[noreturn]] void FailJson(const std::string& name, const std::string& text, uint64_t offset,
                           const std::string& problem, bool plain) {
  std::string what = problem;
  if (what.ends_with('.')) what.pop_back();  // RapidJSON's sentences; a hint may follow
  std::string at = "at byte " + std::to_string(offset);
  // An offset equal to the size is allowed, since input that breaks off fails at its end. When the
  // text could not be read again it is empty, and an offset beyond it is given as a byte alone.
  if (offset <= text.size()) {
    const TextPlace place = PlaceOf(text, offset);
    at += " (line " + std::to_string(place.line) + ", column " + std::to_string(place.column) + ")";
  }
  throw Failure{kDamaged, InputName(name) + ": not a sound " +
                              (plain ? "plain JSON document" : "store") + ": " + at + ": " +
                              what + HintForJsonInput(name, plain)};
}

// The counterpart of AboutStore for the output: the message names the output file, and no hint
// about its content is added.
void SaveTo(const tavelind::clsKestrum& store, const std::string& output) {
  try {
    SaveStoreTo(store, output);
  } catch (const tavelind::StoreFileError& e) {
    throw Failure{ExitOf(e), OutputName(output) + ": cannot " + e.step() + ": " + e.system_error()};
  } catch (const tavelind::StoreError& e) {
    throw Failure{kDamaged, OutputName(output) + ": " + e.what()};
  }
}

// Compares the files, not the spellings of their names. It needs `output` to be set, and Import
// calls it before reading anything.
void RefuseOutputThatIsInput(const Invocation& run) {
  if (IsSameFile(run.operands[0], *run.output)) {
    throw Failure{kUsageFault, run.command + ": the output " + *run.output + " is the input " +
                                   run.operands[0] + "; write the store to another file"};
  }
}

tavelind::Ref<tavelind::clsKestrum> Loaded(const std::string& name) {
  auto store = tavelind::clsKestrum::Create();
  AboutStore(name, [&] { LoadStoreFrom(*store, name); });
  return store;
}

// Check recognises this failure by the words "standard output:" at the start of the message, so
// the two must change together.
void Print(std::string_view text) {
  try {
    WriteStandardOutput(text);
  } catch (const tavelind::StoreFileError& e) {
    throw Failure{ExitOf(e), "standard output: cannot write: " + e.system_error()};
  }
}

int Dump(const Invocation& run) {
  const auto store = Loaded(run.operands[0]);
  // Indented gets the text without the final newline, which is added once for both layouts.
  const std::string json = tavelind::ExportStoreJson(*store);
  Print((run.pretty ? Indented(json) : json) + "\n");
  return kDone;
}

int Export(const Invocation& run) {
  // Without --plain, export and dump are the same command.
  if (!run.plain) return Dump(run);
  const auto store = Loaded(run.operands[0]);
  Print(ExportPlain(ExactForm(*store), run.pretty));
  return kDone;
}

int Import(const Invocation& run) {
  RefuseOutputThatIsInput(run);
  const std::string& name = run.operands[0];
  tavelind::Ref<tavelind::clsKestrum> store;
  if (run.plain) {
    std::string text;
    AboutStore(name, [&] { text = ReadTextFrom(name); });
    // PlainFormError is not one of the errors AboutStore words, so it is caught here. Without an
    // offset the message gives only the problem, which already names the type and object.
    try {
      store = ImportPlain(text);
    } catch (const PlainFormError& e) {
      if (e.offset) FailJson(name, text, *e.offset, e.problem, true);
      throw Failure{kDamaged, InputName(name) + ": " + e.problem};
    }
  } else {
    store = tavelind::clsKestrum::Create();
    // The inner handler takes format errors first, to add a line and column; file errors still
    // reach AboutStore's own handlers.
    AboutStore(name, [&] {
      try {
        ImportExactFrom(*store, name);
      } catch (const tavelind::StoreFormatError& e) {
        // The place needs the text, which the library read for itself.
        std::string text;
        // A second read that fails is ignored, so the user still sees the format error, with
        // whatever place can be worked out.
        try {
          text = ReadTextFrom(name);
        } catch (const tavelind::StoreError&) {
        }
        FailJson(name, text, e.offset(), e.problem(), false);
      }
    });
  }
  // Reached only after the whole input was read, so bad input leaves no output file behind.
  SaveTo(*store, *run.output);
  return kDone;
}

// Each file is checked; the exit code is the worst of theirs.
int Check(const Invocation& run) {
  int worst = kDone;
  for (const std::string& name : run.operands) {
    try {
      uint64_t bytes = 0;
      tavelind::StoreFileSummary summary;
      AboutStore(name, [&] { summary = CheckStoreFrom(name, &bytes); });
      Print(InputName(name) + ": sound, format version " + std::to_string(summary.format_version) +
            "\ntypes: " + std::to_string(summary.types) +
            "\nobjects: " + std::to_string(summary.objects) +
            "\nproperties: " + std::to_string(summary.properties) + "\n");
    } catch (const Failure& f) {
      // Standard output is shared by all the files, so its failure ends the run. Other failures
      // belong to one input: they are printed, and the loop goes on to the next file.
      if (f.code == kFileFault && f.message.starts_with("standard output:")) throw;
      std::cerr << "tavelind: " << f.message << "\n";
      worst = std::max(worst, static_cast<int>(f.code));
    }
  }
  return worst;
}

int Stat(const Invocation& run) {
  const std::string& name = run.operands[0];
  uint64_t bytes = 0;
  tavelind::StoreFileSummary summary;
  // Uses the same check as the check command, so an unsound file ends in an error instead of
  // figures.
  AboutStore(name, [&] { summary = CheckStoreFrom(name, &bytes); });
  Print(DescribeFile(InputName(name), bytes, summary));
  return kDone;
}

int List(const Invocation& run) {
  const auto store = Loaded(run.operands[0]);
  std::string missing;
  const std::string listing =
      ListStore(ExactForm(*store), ListingScope{run.type, run.object}, &missing);
  // ListStore reports a scope outside the store through `missing`, and that counts as a usage
  // error, exit code 2, with nothing printed.
  if (!missing.empty()) throw Failure{kUsageFault, "ls: " + missing};
  Print(listing);
  return kDone;
}

int Help(const Invocation& run) {
  if (run.operands.empty()) {
    Print(MainHelp());
    return kDone;
  }
  std::string text;
  if (!CommandHelp(run.operands[0], &text)) {
    // The empty command makes main leave out the usage line and point to --help, as there is no
    // such command to show.
    throw UsageError{"help: unknown command '" + run.operands[0] + "'", ""};
  }
  Print(text);
  return kDone;
}

int Run(const std::vector<std::string>& args) {
  const Invocation run = ParseArguments(args);
  if (run.command == "version") {
    Print("tavelind " TAVELIND_VERSION "\n");
    return kDone;
  }
  if (run.command == "help") return Help(run);
  if (run.command == "dump") return Dump(run);
  if (run.command == "export") return Export(run);
  if (run.command == "load" || run.command == "import") return Import(run);
  if (run.command == "check") return Check(run);
  if (run.command == "stat") return Stat(run);
  // The remaining command is ls. A new command needs its own line above, or it would be run as a
  // listing.
  return List(run);
}

}  // namespace
}  // namespace tavelind_tool

int main(int argc, char** argv) {
  using namespace tavelind_tool;
  // bad_alloc is derived from std::exception, so its handler must stand before the general one.
  // UsageError and Failure are plain structs and need handlers of their own.
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::cerr << "tavelind: " << e.message << "\n";
    if (!e.command.empty()) std::cerr << CommandUsage(e.command) << "\n";
    // With a command this reads "Try 'tavelind help dump' for more."; without one it names --help.
    std::cerr << "Try 'tavelind " << (e.command.empty() ? "--help" : "help " + e.command)
              << "' for more.\n";
    return kUsageFault;
  } catch (const Failure& f) {
    std::cerr << "tavelind: " << f.message << "\n";
    return f.code;
  } catch (const std::bad_alloc&) {
    std::cerr << "tavelind: out of memory\n";
    return kOther;
  } catch (const std::exception& e) {
    std::cerr << "tavelind: " << e.what() << "\n";
    return kOther;
  }
}
