// The tavelind tool run as a process: its output, its files, its exit codes
// and what it says on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tavelind/persistence.h"
#include "tavelind/tavelind.h"

namespace {

namespace fs = std::filesystem;

// An exit code of -1 means that the shell did not end normally, for example because a signal
// killed it.
struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Reads in binary so that store files compare byte for byte. A file that cannot be opened reads as
// empty, so a missing output shows up as a mismatch.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a fresh directory holding shop.tvs, and keeps the same store in memory so that
// the tool's output can be compared with what the library itself produces.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/tavelind-cli-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    store_ = tavelind::clsKestrum::Create();
    // AddNew without arguments adds a type; with (1, 1) it adds object 1 to type 1 and moves the
    // cursor there, so clsObject below returns that object.
    store_->AddNew();
    store_->AddNew(1, 1);
    auto object = store_->clsObject();
    object->CurrentObjectPropertyCount(2);
    object->SetPropertyName(u"colour", 1);
    object->SetPropertyValue(tavelind::Variant(u"blue"), 1);
    object->SetPropertyName(u"size", 2);
    object->SetPropertyValue(tavelind::Variant(2.5), 2);
    // The second object has one property that is given neither name nor value. It covers the bare
    // case, which ls shows as "" = empty and the plain form as {"":null}.
    store_->AddNew(1, 2);
    store_->clsObject()->CurrentObjectPropertyCount(1);
    // A second type without objects, which leaves the cursor at type 2, object 0. The file
    // therefore counts 2 types, 2 objects and 2 + 1 = 3 properties, the numbers the tests below
    // expect.
    store_->AddNew();
    tavelind::SaveStore(*store_, Path("shop.tvs"));
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed removal cannot disturb the
    // test's result.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs the tool with `args` (already quoted for the shell), standard input from `in`.
  ToolRun Tool(const std::string& args, const std::string& in = "/dev/null") const {
    return Shell("TOOL " + args, in);
  }

  // Runs a shell line in which TOOL stands for the tool; no run outlasts the
  // timeout, so a read that waits shows as exit 124 instead of a hung test.
  ToolRun Shell(std::string line, const std::string& in = "/dev/null") const {
    // Each pass searches again from the start of the line, so the tool's path and the arguments
    // must not contain TOOL themselves. Every tool in a pipeline gets its own timeout.
    for (size_t at; (at = line.find("TOOL")) != std::string::npos;) {
      line.replace(at, 4, std::string("timeout 60 ") + TAVELIND_CLI_PATH);
    }
    const std::string out = Path("stdout.txt");
    const std::string err = Path("stderr.txt");
    // The parentheses make the redirections cover a whole pipeline: the first command reads `in`,
    // and the messages of all its commands land in one file.
    const std::string command = "(" + line + ") <" + in + " >" + out + " 2>" + err;
    const int status = std::system(command.c_str());
    ToolRun run;
    // system returns a wait status, not an exit code. For a pipeline the shell passes on the code
    // of the last command.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
  }

  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // tool run reads it.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }

  // Reads with the library, not the tool, so that what the tool wrote is judged independently of
  // its own reading commands.
  tavelind::Ref<tavelind::clsKestrum> LoadFile(const std::string& name) const {
    auto store = tavelind::clsKestrum::Create();
    tavelind::LoadStore(*store, Path(name));
    return store;
  }

  // The directory is removed with everything in it after each test, so files a test needs must be
  // written by that test or by SetUp.
  fs::path dir_;
  tavelind::Ref<tavelind::clsKestrum> store_;
};

// Every kind of value, read from the exact form beside this file.
std::string KindsJson() { return ReadText(TAVELIND_CLI_TEST_DATA "/kinds.json"); }

TEST_F(CliTest, DumpPrintsTheStoresJson) {
  const ToolRun run = Tool("dump " + Path("shop.tvs"));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The whole output is compared, so the tool may add nothing to the library's JSON but the final
  // newline.
  EXPECT_EQ(run.out, tavelind::ExportStoreJson(*store_) + "\n");
  EXPECT_EQ(run.err, "");
}

// load writes the very file the library saves, from a file or from standard input.
TEST_F(CliTest, LoadWritesTheStoreFile) {
  std::ofstream(Path("shop.json"), std::ios::binary) << tavelind::ExportStoreJson(*store_);
  const auto expected = tavelind::SaveStoreToBytes(*store_);
  for (const std::string& args : {"load " + Path("shop.json") + " -o " + Path("a.tvs"),
                                  "load - -o " + Path("a.tvs")}) {
    SCOPED_TRACE(args);
    // Without this the second round could pass on the file that the first one left behind.
    fs::remove(Path("a.tvs"));
    // Standard input is the same JSON both times, but only the round with "-" as its operand names
    // it as the input.
    const ToolRun run = Tool(args, Path("shop.json"));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string written = ReadText(Path("a.tvs"));
    EXPECT_EQ(written, std::string(expected.begin(), expected.end()));
  }
}

TEST_F(CliTest, CheckPrintsTheCounts) {
  const ToolRun run = Tool("check " + Path("shop.tvs"));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, Path("shop.tvs") + ": sound, format version " +
                         std::to_string(tavelind::kStoreFormatVersion) +
                         "\ntypes: 2\nobjects: 2\nproperties: 3\n");
}

TEST_F(CliTest, HelpNamesTheCommandsAndExitCodes) {
  // Both spellings must lead to the main help and, unlike a missing command, end with exit code 0.
  for (const char* flag : {"--help", "-h"}) {
    const ToolRun run = Tool(flag);
    EXPECT_EQ(run.exit_code, 0);
    for (const char* part : {"tavelind dump FILE", "tavelind load JSON -o FILE",
                             "tavelind check FILE", "Exit status"}) {
      EXPECT_NE(run.out.find(part), std::string::npos) << part;
    }
  }
}

// Each failure: its exit code, a message naming the file and what is wrong,
// nothing on standard output, and no file written.
TEST_F(CliTest, FailuresNameTheFileAndWhatIsWrong) {
  std::ofstream(Path("damaged.tvs"), std::ios::binary) << "not a store";
  // Cutting three bytes off a sound file gives one that starts like a store but ends too early,
  // unlike damaged.tvs, which is wrong from its first byte.
  const std::string whole = ReadText(Path("shop.tvs"));
  std::ofstream(Path("cut.tvs"), std::ios::binary) << whole.substr(0, whole.size() - 3);
  std::ofstream(Path("bad.json"), std::ios::binary) << "{\"types\": [";
  // A sound input, so that the rows using it fail for their arguments or their output and not for
  // its content.
  std::ofstream(Path("shop.json"), std::ios::binary) << tavelind::ExportStoreJson(*store_);
  fs::create_directory(Path("folder"));
  Write("plain.json", "[[{\"a\": 1}]]");
  // The stray brace is on the third line, which shows that line breaks before the error are
  // counted.
  Write("lines.json", "{\"format\": \"tavelind-store\",\n \"version\": 1,\n \"types\": [}");
  Write("stream.json", "{\"a\": 1}\n{\"b\": }");
  // The array sits in the second object, so the message must say object 2 and name the member; no
  // byte offset is known for an array document.
  Write("nested.json", "[{\"a\": 1}, {\"tags\": [1, 2]}]");
  // The first element is an array, so the document is read as a list of types and the 7 fails as
  // type 2.
  Write("flat.json", "[[{\"a\": 1}], 7]");

  struct Case {
    std::string args;
    int exit_code;
    std::string said;  // a part of standard error
  };
  // Rows with exit code 2 are wrong usage, 3 unsound content and 1 files that cannot be opened,
  // read or written. Rows that name an output use new.tvs, whose absence is checked after every
  // run, so a new row should do the same.
  const Case cases[] = {
      {"", 2, "no command given"},
      {"frobnicate", 2, "unknown command 'frobnicate'"},
      {"dump", 2, "dump: missing FILE"},
      {"load " + Path("shop.json"), 2, "load: missing -o FILE"},
      // Each argument mistake says what is wrong, then the command's usage.
      {"dump", 2, "usage: tavelind dump FILE"},
      {"--frobnicate", 2, "unknown option '--frobnicate'"},
      {"dump --frobnicate " + Path("shop.tvs"), 2, "dump: unknown option '--frobnicate'"},
      {"dump " + Path("shop.tvs") + " " + Path("shop.tvs"), 2, "dump: unexpected operand"},
      {"dump -o " + Path("new.tvs") + " " + Path("shop.tvs"), 2, "'-o' is not an option of dump"},
      {"load " + Path("shop.json") + " -o", 2, "load: -o needs a file name"},
      {"load " + Path("shop.json") + " -o ''", 2, "load: -o: the file name is empty"},
      {"load " + Path("shop.json") + " --output=", 2, "load: -o: the file name is empty"},
      {"load " + Path("shop.json") + " -o " + Path("new.tvs") + " -o " + Path("new.tvs"), 2,
       "-o given twice"},
      {"import --plain", 2, "import: missing JSON"},
      {"check", 2, "check: missing FILE"},
      {"ls --type 0 " + Path("shop.tvs"), 2, "'0' is not a position from 1 to 32767"},
      {"ls --type=x " + Path("shop.tvs"), 2, "'x' is not a position"},
      {"ls --object 1 " + Path("shop.tvs"), 2, "--object needs --type"},
      {"ls --type 3 " + Path("shop.tvs"), 2, "no type 3: the store has 2 types"},
      {"ls --type 1 --object 3 " + Path("shop.tvs"), 2, "no object 3 in type 1: it has 2 objects"},
      {"help frobnicate", 2, "help: unknown command 'frobnicate'"},
      {"--version extra", 2, "unexpected operand 'extra'"},
      // The wrong kind of input names the command that reads it.
      {"dump " + Path("shop.json"), 3, "it looks like JSON: make a store of it with 'tavelind load'"},
      {"check " + Path("shop.json"), 3, "it looks like JSON"},
      {"load " + Path("shop.tvs") + " -o " + Path("new.tvs"), 3,
       "it looks like a store file: read it with 'tavelind dump'"},
      {"import --plain " + Path("shop.tvs") + " -o " + Path("new.tvs"), 3,
       "it looks like a store file"},
      {"load " + Path("plain.json") + " -o " + Path("new.tvs"), 3,
       "it looks like plain JSON: read it with 'tavelind import --plain'"},
      // JSON errors give the line and column beside the byte.
      {"load " + Path("lines.json") + " -o " + Path("new.tvs"), 3,
       "(line 3, column "},
      {"import --plain " + Path("shop.json") + " -o " + Path("new.tvs"), 3,
       "this is the exact form"},
      {"import --plain " + Path("stream.json") + " -o " + Path("new.tvs"), 3,
       Path("stream.json") + ": not a sound plain JSON document: at byte 15 (line 2, column 7)"},
      {"import --plain " + Path("nested.json") + " -o " + Path("new.tvs"), 3,
       "type 1, object 2, member \"tags\": an array is no plain value"},
      {"import --plain " + Path("flat.json") + " -o " + Path("new.tvs"), 3,
       "type 2: not an array of objects"},
      {"dump " + Path("missing.tvs"), 1, Path("missing.tvs") + ": cannot open: No such file"},
      {"check " + Path("folder"), 1, Path("folder") + ": cannot read: Is a directory"},
      {"check " + Path("damaged.tvs"), 3, Path("damaged.tvs") + ": not a sound store: at byte "},
      {"dump " + Path("cut.tvs"), 3, Path("cut.tvs") + ": not a sound store: at byte "},
      {"load " + Path("bad.json") + " -o " + Path("new.tvs"), 3,
       Path("bad.json") + ": not a sound store: at byte "},
      {"load " + Path("missing.json") + " -o " + Path("new.tvs"), 1,
       Path("missing.json") + ": cannot open"},
      {"import --plain " + Path("missing.json") + " -o " + Path("new.tvs"), 1,
       Path("missing.json") + ": cannot open: No such file"},
      {"import --plain " + Path("folder") + " -o " + Path("new.tvs"), 1,
       Path("folder") + ": cannot read: Is a directory"},
      {"load " + Path("shop.json") + " -o " + Path("no/new.tvs"), 1, Path("no/new.tvs") + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // rfind with position 0 matches only at the start, so this asks for the prefix and not just
    // for the word somewhere in the message.
    EXPECT_EQ(run.err.rfind("tavelind: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // The file is never created in this test, so it would exist only if a failing command had
    // written it.
    EXPECT_FALSE(fs::exists(Path("new.tvs")));
  }
  // Saving to no/new.tvs must fail without creating the missing folder.
  EXPECT_FALSE(fs::exists(Path("no")));
}

// Commands that succeed: their exit code, and parts of standard output.
TEST_F(CliTest, CommandsPrintWhatTheyShow) {
  std::ofstream(Path("shop.json"), std::ios::binary) << tavelind::ExportStoreJson(*store_);
  const std::string shop = Path("shop.tvs");
  // `shown` is matched in order and `not_shown` anywhere, so a row can check both the layout and
  // what a scope or a help page leaves out.
  struct Case {
    std::string args;
    std::string in;                  // standard input
    std::vector<std::string> shown;  // parts of standard output, in order
    std::vector<std::string> not_shown;
  };
  // The rows reading "-" get the store on standard input; the others get an empty input, so a
  // command that read it by mistake would not find a store there.
  const Case cases[] = {
      {"--version", "/dev/null", {std::string("tavelind ") + TAVELIND_VERSION + "\n"}, {}},
      {"-V", "/dev/null", {"tavelind "}, {}},
      {"help", "/dev/null", {"Usage: tavelind dump", "Commands:", "Options:", "Exit status:"}, {}},
      {"help dump",
       "/dev/null",
       {"Usage: tavelind dump FILE [--pretty]", "--pretty"},
       {"Commands:"}},
      {"dump --help", "/dev/null", {"Usage: tavelind dump FILE"}, {"Commands:"}},
      {"load -h", "/dev/null", {"Usage: tavelind load JSON -o FILE"}, {}},
      {"import --plain --help -o x", "/dev/null", {"Usage: tavelind import", "JSON Lines"}, {}},
      {"ls " + shop,
       "/dev/null",
       {"type 1: 2 objects\n",
        "  object 1.1: 2 properties\n      1 colour = string \"blue\"\n      2 size = double 2.5\n",
        "  object 1.2: 1 property\n      1 \"\" = empty\n", "type 2: no objects\n",
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text, the two lines in a row.
        "cursor: type 2, object 0 (2 types, no objects in the current type), error code 0\n"
        "current object: detached, no properties\n"},
       {}},
      {"ls --type 1 --object 2 " + shop,
       "/dev/null",
       {"type 1: 2 objects", "object 1.2"},
       {"object 1.1", "type 2:"}},
      {"ls --type=2 " + shop, "/dev/null", {"type 2: no objects"}, {"type 1"}},
      {"ls -", shop, {"object 1.1: 2 properties"}, {}},
      {"stat " + shop,
       "/dev/null",
       {"file: " + shop + "\nbytes: " + std::to_string(fs::file_size(shop)) + "\nformat version: " +
        std::to_string(tavelind::kStoreFormatVersion) + "\ntypes: 2\nobjects: 2\nproperties: 3\n"},
       {}},
      {"stat -", shop, {"file: standard input\nbytes: " + std::to_string(fs::file_size(shop))}, {}},
      {"check - " + shop, shop, {"standard input: sound", shop + ": sound"}, {}},
      {"dump -", shop, {tavelind::ExportStoreJson(*store_) + "\n"}, {}},
      {"export " + shop, "/dev/null", {tavelind::ExportStoreJson(*store_) + "\n"}, {}},
      {"export --plain " + shop,
       "/dev/null",
       {"[[{\"colour\":\"blue\",\"size\":2.5},{\"\":null}],[]]\n"},
       {}},
      {"export --plain --pretty " + shop,
       "/dev/null",
       {"[\n  [\n    {\n      \"colour\": \"blue\",\n      \"size\": 2.5\n    },"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = Tool(c.args, c.in);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    size_t from = 0;
    for (const std::string& part : c.shown) {
      const size_t at = run.out.find(part, from);
      EXPECT_NE(at, std::string::npos) << "missing: " << part << "\nin: " << run.out;
      // The next search starts after this match, so the parts must follow one another without
      // overlapping. After a miss the position stays, and the remaining parts are still looked
      // for.
      if (at != std::string::npos) from = at + part.size();
    }
    for (const std::string& part : c.not_shown) {
      EXPECT_EQ(run.out.find(part), std::string::npos) << part;
    }
  }
}

// check goes through every file and ends with the worst exit code.
TEST_F(CliTest, CheckOfSeveralFilesEndsWithTheWorstCode) {
  Write("damaged.tvs", "not a store");
  const std::string shop = Path("shop.tvs");
  struct Case {
    std::string files;
    int exit_code;
    int sound;  // how many "sound" lines
  };
  // The third row mixes codes 1, 3 and 0 and must end with 3, with one file sound. The last has
  // the worst file first, so a later 1 must not replace the 3. The second has a sound file after
  // the missing one, to show that checking goes on.
  const Case cases[] = {
      {shop + " " + shop, 0, 2},
      {shop + " " + Path("missing.tvs") + " " + shop, 1, 2},
      {Path("missing.tvs") + " " + Path("damaged.tvs") + " " + shop, 3, 1},
      {Path("damaged.tvs") + " " + Path("missing.tvs"), 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    const ToolRun run = Tool("check " + c.files);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    int sound = 0;
    // Moving on by one character after each match keeps find from returning the same place again.
    for (size_t at = 0; (at = run.out.find(": sound, format version", at)) != std::string::npos; ++at) {
      ++sound;
    }
    EXPECT_EQ(sound, c.sound) << run.out;
    // The file names in the row decide which messages are expected, so new rows have to use the
    // same names to be checked here.
    if (c.files.find("missing") != std::string::npos) {
      EXPECT_NE(run.err.find(Path("missing.tvs") + ": cannot open"), std::string::npos) << run.err;
    }
    if (c.files.find("damaged") != std::string::npos) {
      EXPECT_NE(run.err.find(Path("damaged.tvs") + ": not a sound store"), std::string::npos);
    }
  }
}

// -o - writes the very bytes the file gets, on standard output and nowhere else.
TEST_F(CliTest, OutputDashWritesStandardOutput) {
  Write("shop.json", tavelind::ExportStoreJson(*store_));
  // Holds two objects in one type, so the --plain round writes a different store from the two load
  // rounds.
  Write("plain.json", "[[{\"a\": 1}, {\"b\": \"x\"}]]");
  for (const std::string& command : {"load " + Path("shop.json"), std::string("load -"),
                                     "import --plain " + Path("plain.json")}) {
    SCOPED_TRACE(command);
    // Removed so that the comparison uses this command's file and not one from an earlier round.
    fs::remove(Path("file.tvs"));
    const ToolRun to_file = Tool(command + " -o " + Path("file.tvs"), Path("shop.json"));
    ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
    const ToolRun to_out = Tool(command + " -o -", Path("shop.json"));
    EXPECT_EQ(to_out.exit_code, 0) << to_out.err;
    // A store is binary data, so equal bytes also show that no message or newline was mixed into
    // the output.
    EXPECT_EQ(to_out.out, ReadText(Path("file.tvs")));
    // Taking "-" as a file name would leave a file here or in the working directory, depending on
    // how the name was resolved.
    EXPECT_FALSE(fs::exists(Path("-")));
    EXPECT_FALSE(fs::exists(fs::current_path() / "-"));
  }
}

// An output that is the input is refused before anything is read or
// written, however it is named; the input stays as it was.
TEST_F(CliTest, OutputThatIsTheInputIsRefused) {
  const std::string json = tavelind::ExportStoreJson(*store_);
  Write("shop.json", json);
  // A symbolic link has a path of its own and a hard link is a second name for the same data, so
  // comparing the names as text would miss both.
  fs::create_symlink(Path("shop.json"), Path("link.json"));
  fs::create_hard_link(Path("shop.json"), Path("hard.json"));
  // path's / operator does not simplify, so the "." stays in and the two spellings differ.
  const std::string dotted = (dir_ / "." / "shop.json").string();
  // The links are tried on both sides of -o. The last row names one missing path twice, so the
  // refusal cannot depend on the file being there; it must also come before the attempt to open
  // it.
  for (const std::string& args :
       {"load " + Path("shop.json") + " -o " + Path("shop.json"),
        "load " + Path("shop.json") + " -o " + dotted,
        "load " + Path("shop.json") + " -o " + Path("link.json"),
        "load " + Path("link.json") + " -o " + Path("shop.json"),
        "load " + Path("hard.json") + " -o " + Path("shop.json"),
        "import --plain " + Path("shop.json") + " -o " + Path("shop.json"),
        "import " + Path("missing.json") + " -o " + Path("missing.json")}) {
    SCOPED_TRACE(args);
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("is the input"), std::string::npos) << run.err;
    // Compared after every row, because a refusal that came too late could already have emptied or
    // replaced the input.
    EXPECT_EQ(ReadText(Path("shop.json")), json);
    EXPECT_FALSE(fs::exists(Path("missing.json")));
  }
}

// Files that are not regular files are refused at once, never waited on.
TEST_F(CliTest, FifoInputIsRefusedAtOnce) {
  // Nothing ever writes to this pipe, so a plain blocking open for reading would wait until the
  // timeout.
  ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0600), 0);
  for (const std::string command : {"dump", "check", "stat", "ls", "export --plain"}) {
    SCOPED_TRACE(command);
    const ToolRun run = Tool(command + " " + Path("pipe"));
    EXPECT_EQ(run.exit_code, 1) << run.err;  // 124 would be the timeout
    EXPECT_NE(run.err.find(Path("pipe") + ": cannot read: not a regular file but a FIFO"),
              std::string::npos)
        << run.err;
  }
  // The importing commands take another path through the tool and need an output, which must not
  // appear when the input is refused.
  for (const std::string command : {"load", "import --plain"}) {
    SCOPED_TRACE(command);
    const ToolRun run = Tool(command + " " + Path("pipe") + " -o " + Path("new.tvs"));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.err.find("a FIFO"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(Path("new.tvs")));
  }
}

// The indented exact form is one member a line and makes the same store.
TEST_F(CliTest, PrettyDumpLoadsBackToTheSameStore) {
  // The exit code is that of the load at the end of the pipe, so a failed dump shows through
  // load's refusal of what it was given.
  const ToolRun run = Shell("TOOL dump --pretty " + Path("shop.tvs") + " | TOOL load - -o " +
                            Path("again.tvs"));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Equal bytes show that indenting changed the spacing and nothing the store keeps.
  EXPECT_EQ(ReadText(Path("again.tvs")), ReadText(Path("shop.tvs")));
  const ToolRun pretty = Tool("dump --pretty " + Path("shop.tvs"));
  // Checks that the first run was really indented, since the compact form would load back just as
  // well.
  EXPECT_NE(pretty.out.find("\n  \"types\": [\n"), std::string::npos) << pretty.out;
}

// Each kind in the plain form: what JSON has for it, or null.
TEST_F(CliTest, PlainExportMapsEachKind) {
  // The library builds the store file from the exact form, so only the export is under test.
  auto kinds = tavelind::clsKestrum::Create();
  tavelind::ImportStoreJson(*kinds, KindsJson());
  tavelind::SaveStore(*kinds, Path("kinds.tvs"));
  const ToolRun run = Tool("export --plain " + Path("kinds.tvs"));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // -9007199254740993 is beyond what a double holds exactly, so its last digit proves that
  // integers are copied as text. The double 2 has to show its point, the bytes EF BF BD are the
  // Unicode replacement character, and "i2" comes twice because repeated names are kept.
  EXPECT_EQ(run.out,
            "[[{\"i2\":-7,\"i8\":-9007199254740993,\"ui8\":18446744073709551615,"
            "\"single\":0.1,\"double\":2.0,\"nan\":null,\"price\":-1.5,"
            "\"when\":\"2024-03-01T18:00:00\",\"yes\":true,\"fault\":null,\"exact\":-12.50,"
            "\"nothing\":null,\"\":null,\"odd\":\"a\xEF\xBF\xBD\",\"list\":[5,6],"
            "\"i2\":\"again\"},{\"link\":null}]]\n");
  // The listing of the same store still tells apart what the plain form turns into null, such as
  // the NaN, the error, the empty value and the reference.
  const ToolRun listed = Tool("ls " + Path("kinds.tvs"));
  // The asterisk marks the cursor's object. Its 16 properties include both of those named i2.
  for (const char* line : {"* object 1.1: 16 properties\n", "1 i2 = i2 -7\n", "3 ui8 = ui8 18446744073709551615\n",
                           "6 nan = double nan (bits 7ff8000000000000)\n",
                           "7 price = currency -1.5\n", "8 when = date 2024-03-01 18:00:00\n",
                           "9 yes = boolean true\n", "10 fault = error 0x80020004\n",
                           "11 exact = decimal -12.50\n", "13 \"\" = empty\n",
                           "15 list = array of i4 [0..1], 2 elements\n",
                           "1 link = dispatch -> object 1.1\n"}) {
    EXPECT_NE(listed.out.find(line), std::string::npos) << line << "\nin: " << listed.out;
  }
}

// Plain JSON through jq and back: the members become properties again, of
// the kinds the JSON values name.
TEST_F(CliTest, PlainFormRoundTripsThroughJq) {
  const std::string shop = Path("shop.tvs");
  // jq changes size from 2.5 to the integer 3 and replaces the second object with one of five
  // members, one for each sort of plain value but a fraction.
  const ToolRun run = Shell("TOOL export --plain " + shop +
                            " | jq '.[0][0].size = 3 | .[0][1] = {\"name\": \"ada\", \"born\": 1815,"
                            " \"big\": 4294967296, \"ok\": true, \"gone\": null}'"
                            " | TOOL import --plain - -o " + Path("y.tvs"));
  // Asserted, not expected, because the lines below load the file and index into it.
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto y = LoadFile("y.tvs");
  ASSERT_EQ(y->types().Count(), 2);
  const auto& objects = y->types().Item(1).objects();
  ASSERT_EQ(objects.Count(), 2);
  // The empty type went out as [] and must come back as a type without objects, not disappear.
  EXPECT_EQ(y->types().Item(2).objects().Count(), 0);
  struct Expected {
    int object;
    int property;
    std::u16string name;
    VARTYPE vt;
  };
  // The kinds follow from the JSON alone: 3 and 1815 fit 32 bits, while 4294967296 is 2 to the
  // power 32 and needs 64. size was a double in the shop store and becomes VT_I4 because its new
  // value has no point.
  const Expected expected[] = {
      {1, 1, u"colour", VT_BSTR}, {1, 2, u"size", VT_I4},  {2, 1, u"name", VT_BSTR},
      {2, 2, u"born", VT_I4},     {2, 3, u"big", VT_I8},   {2, 4, u"ok", VT_BOOL},
      {2, 5, u"gone", VT_NULL},
  };
  for (const Expected& e : expected) {
    // The trace is object and property as two digits, so 25 means property 5 of object 2.
    SCOPED_TRACE(e.object * 10 + e.property);
    const auto& object = objects.Item(e.object);
    EXPECT_EQ(object.GetPropertyName(static_cast<int16_t>(e.property)), e.name);
    EXPECT_EQ(object.GetPropertyValue(static_cast<int16_t>(e.property)).vt(), e.vt);
  }
  EXPECT_EQ(objects.Item(1).GetPropertyValue(1).string(), u"blue");
  // The raw member has to match the kind checked above: lVal for VT_I4, llVal for VT_I8.
  EXPECT_EQ(objects.Item(1).GetPropertyValue(2).raw().lVal, 3);
  EXPECT_EQ(objects.Item(2).GetPropertyValue(3).raw().llVal, int64_t{4294967296});
  EXPECT_EQ(objects.Item(2).CurrentObjectPropertyCount(), 5);

  // JSON Lines: one object a line, all into one type.
  const ToolRun lines = Shell("TOOL export --plain " + shop + " | jq -c '.[0][]'" +
                              " | TOOL import --plain - -o " + Path("z.tvs"));
  ASSERT_EQ(lines.exit_code, 0) << lines.err;
  const auto z = LoadFile("z.tvs");
  ASSERT_EQ(z->types().Count(), 1);
  ASSERT_EQ(z->types().Item(1).objects().Count(), 2);
  // size comes from the untouched shop store here, so it is still the double 2.5.
  EXPECT_EQ(z->types().Item(1).objects().Item(1).GetPropertyValue(2).raw().dblVal, 2.5);
  // A property without a name travels as an empty JSON key and comes back as an empty name.
  EXPECT_EQ(z->types().Item(1).objects().Item(2).GetPropertyName(1), u"");
}

}  // namespace
