// tavelind: store files from the command line.
//
//   tavelind dump FILE            the store in FILE as JSON, on standard output
//   tavelind load JSON -o FILE    a JSON document (- for standard input) saved as a store file
//   tavelind check FILE           verifies FILE and prints what it holds
//
// Exit codes: see kUsage.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tavelind/persistence.h"
#include "tavelind/store.h"

namespace {

// Goes to standard output for --help and follows the error message after wrong arguments. The exit
// codes listed here must stay in step with the Exit enum.
constexpr std::string_view kUsage =
    "usage: tavelind dump FILE\n"
    "       tavelind load JSON -o FILE\n"
    "       tavelind check FILE\n"
    "\n"
    "  dump FILE            print the store in FILE as JSON\n"
    "  load JSON -o FILE    save the store that the JSON document describes as FILE\n"
    "                       (JSON - reads standard input); FILE is replaced as one step\n"
    "  check FILE           verify FILE (every check a load makes) and print its counts\n"
    "  --help               print this text\n"
    "\n"
    "exit codes: 0 done; 1 a file could not be read or written; 2 wrong arguments;\n"
    "            3 the input is damaged or not a store; 4 anything else (out of memory)\n";

// Unscoped, so a value converts to the int that main returns.
enum Exit { kDone = 0, kFileFault = 1, kUsageFault = 2, kDamaged = 3, kOther = 4 };

// A failure already worded for standard error.
struct Failure {
  Exit code;
  std::string message;
};

std::string SystemText(int error) { return std::strerror(error); }

// Reads the whole input into memory as raw bytes. The name "-" means standard input whichever
// command asks.
std::vector<uint8_t> ReadAll(const std::string& name) {
  std::vector<uint8_t> bytes;
  if (name == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (std::cin.bad()) throw Failure{kFileFault, "standard input: cannot read"};
    return bytes;
  }
  // Some systems let a directory be opened as a file and fail only on reading, so it is ruled out
  // first. With ec the test does not throw; a missing file gives false and is reported by the open
  // below.
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec)) {
    throw Failure{kFileFault, name + ": cannot read: " + SystemText(EISDIR)};
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) throw Failure{kFileFault, name + ": cannot open: " + SystemText(errno)};
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw Failure{kFileFault, name + ": cannot read: " + SystemText(errno)};
  return bytes;
}

// Runs `body`, wording the library's errors with the file they concern.
template <class F>
void About(const std::string& name, F&& body) {
  try {
    body();
  } catch (const tavelind::StoreFileError& e) {
    throw Failure{kFileFault, name + ": cannot " + e.step() + ": " + e.system_error()};
  } catch (const tavelind::StoreFormatError& e) {
    throw Failure{kDamaged, name + ": not a sound store: at byte " + std::to_string(e.offset()) +
                                ": " + e.problem()};
  } catch (const tavelind::StoreError& e) {
    throw Failure{kDamaged, name + ": " + e.what()};
  }
}

void WriteOut(std::string_view text) {
  std::cout << text;
  // Buffered text may fail only when it is really written, for example on a full disk, so the
  // flush must come before the check.
  std::cout.flush();
  if (!std::cout) throw Failure{kFileFault, "standard output: cannot write"};
}

int Dump(const std::string& file) {
  auto store = tavelind::clsKestrum::Create();
  About(file, [&] {
    const std::vector<uint8_t> bytes = ReadAll(file);
    tavelind::LoadStoreFromBytes(*store, bytes);
  });
  // The JSON is built in full before any of it is written, so a failed export leaves standard
  // output empty.
  std::string json;
  About(file, [&] { json = tavelind::ExportStoreJson(*store); });
  json += '\n';
  WriteOut(json);
  return kDone;
}

int Load(const std::string& json_file, const std::string& out) {
  // Stays outside About because ReadAll already throws a worded Failure.
  const std::vector<uint8_t> bytes = ReadAll(json_file);
  auto store = tavelind::clsKestrum::Create();
  const std::string shown = json_file == "-" ? "standard input" : json_file;
  About(shown, [&] {
    // The view points into bytes without copying, so bytes must live until the import returns.
    tavelind::ImportStoreJson(
        *store, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  });
  // Runs only once the import has succeeded, so a bad document never touches the output file.
  // Errors from here on name the output, not the JSON.
  About(out, [&] { tavelind::SaveStore(*store, out); });
  return kDone;
}

int Check(const std::string& file) {
  tavelind::StoreFileSummary summary;
  // A failed check throws out of About, so the report that says "sound" is printed only for a
  // store that passed.
  About(file, [&] { summary = tavelind::CheckStoreBytes(ReadAll(file)); });
  WriteOut(file + ": sound, format version " + std::to_string(summary.format_version) +
           "\ntypes: " + std::to_string(summary.types) +
           "\nobjects: " + std::to_string(summary.objects) +
           "\nproperties: " + std::to_string(summary.properties) + "\n");
  return kDone;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    WriteOut(kUsage);
    return kDone;
  }
  if (args.size() == 2 && args[0] == "dump") return Dump(args[1]);
  if (args.size() == 2 && args[0] == "check") return Check(args[1]);
  if (args.size() == 4 && args[0] == "load") {
    // The option may come before or after the JSON name: "load a.json -o b" and "load -o b a.json"
    // both read a.json and write b.
    if (args[2] == "-o") return Load(args[1], args[3]);
    if (args[1] == "-o") return Load(args[3], args[2]);
  }
  // Joins the arguments with single spaces for the message, so "dump a b" is quoted back as 'dump
  // a b'.
  std::string given;
  for (const std::string& a : args) given += (given.empty() ? "" : " ") + a;
  throw Failure{kUsageFault, given.empty() ? "no command given\n" + std::string(kUsage)
                                           : "cannot understand '" + given + "'\n" +
                                                 std::string(kUsage)};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const Failure& f) {
    // Usage errors already end in a newline because the usage text does; other messages get one
    // here.
    std::cerr << "tavelind: " << f.message << (f.message.ends_with('\n') ? "" : "\n");
    return f.code;
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so its handler must stand before the general one to be
    // reached.
    std::cerr << "tavelind: out of memory\n";
    return kOther;
  } catch (const std::exception& e) {
    std::cerr << "tavelind: " << e.what() << "\n";
    return kOther;
  }
}
