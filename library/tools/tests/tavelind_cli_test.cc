// The tavelind tool run as a process: its output, its files, its exit codes
// and what it says on standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tavelind/persistence.h"
#include "tavelind/tavelind.h"

namespace {

namespace fs = std::filesystem;

// exit_code starts at -1, a value no test expects, so a run that did not end normally cannot pass
// for a tool exit code.
struct ToolRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Binary mode keeps every byte as written, which the store comparison relies on. A file that
// cannot be opened reads as an empty string, the same as an empty file.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets its own directory and store. The store stays in memory beside its saved copy, so
// tests can compute what the tool should print from the library itself.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/tavelind-cli-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    store_ = tavelind::clsKestrum::Create();
    store_->AddNew();
    // Object 1 of type 1 becomes the current one, and clsObject() below hands it out to receive
    // its properties.
    store_->AddNew(1, 1);
    auto object = store_->clsObject();
    object->CurrentObjectPropertyCount(2);
    object->SetPropertyName(u"colour", 1);
    object->SetPropertyValue(tavelind::Variant(u"blue"), 1);
    object->SetPropertyName(u"size", 2);
    object->SetPropertyValue(tavelind::Variant(2.5), 2);
    // A second object with one property, left unnamed. With the two above, that makes the three
    // properties the check test expects.
    store_->AddNew(1, 2);
    store_->clsObject()->CurrentObjectPropertyCount(1);
    // A second type without objects: two types in all, still two objects.
    store_->AddNew();
    tavelind::SaveStore(*store_, Path("shop.tvs"));
  }
  void TearDown() override {
    // The error_code overload does not throw, so a failed cleanup does not fail the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs the tool with `args` (already quoted for the shell), standard input from `in`.
  ToolRun Tool(const std::string& args, const std::string& in = "/dev/null") const {
    const std::string out = Path("stdout.txt");
    const std::string err = Path("stderr.txt");
    // The paths go to the shell unquoted, so they must hold no spaces or shell characters. Each
    // redirection truncates its file, so a later run sees nothing of an earlier one.
    const std::string command = std::string(TAVELIND_CLI_PATH) + " " + args + " <" + in + " >" +
                                out + " 2>" + err;
    // system() gives a wait status, not an exit code; WEXITSTATUS may be used only when WIFEXITED
    // holds.
    const int status = std::system(command.c_str());
    ToolRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(out);
    run.err = ReadText(err);
    return run;
  }

  fs::path dir_;
  tavelind::Ref<tavelind::clsKestrum> store_;
};

TEST_F(CliTest, DumpPrintsTheStoresJson) {
  const ToolRun run = Tool("dump " + Path("shop.tvs"));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, tavelind::ExportStoreJson(*store_) + "\n");
  EXPECT_EQ(run.err, "");
}

// load writes the very file the library saves, from a file or from standard input.
TEST_F(CliTest, LoadWritesTheStoreFile) {
  // The temporary stream closes at the end of this statement, so the JSON is on disk before the
  // tool starts.
  std::ofstream(Path("shop.json"), std::ios::binary) << tavelind::ExportStoreJson(*store_);
  const auto expected = tavelind::SaveStoreToBytes(*store_);
  for (const std::string& args : {"load " + Path("shop.json") + " -o " + Path("a.tvs"),
                                  "load - -o " + Path("a.tvs")}) {
    SCOPED_TRACE(args);
    // Without this, the second pass could succeed on the file the first one left.
    fs::remove(Path("a.tvs"));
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
  for (const char* flag : {"--help", "-h"}) {
    const ToolRun run = Tool(flag);
    EXPECT_EQ(run.exit_code, 0);
    for (const char* part : {"tavelind dump FILE", "tavelind load JSON -o FILE",
                             "tavelind check FILE", "exit codes"}) {
      EXPECT_NE(run.out.find(part), std::string::npos) << part;
    }
  }
}

// Each failure: its exit code, a message naming the file and what is wrong,
// nothing on standard output, and no file written.
TEST_F(CliTest, FailuresNameTheFileAndWhatIsWrong) {
  std::ofstream(Path("damaged.tvs"), std::ios::binary) << "not a store";
  const std::string whole = ReadText(Path("shop.tvs"));
  // A sound store short of its last three bytes: it begins correctly and fails only through
  // truncation.
  std::ofstream(Path("cut.tvs"), std::ios::binary) << whole.substr(0, whole.size() - 3);
  std::ofstream(Path("bad.json"), std::ios::binary) << "{\"types\": [";
  std::ofstream(Path("shop.json"), std::ios::binary) << tavelind::ExportStoreJson(*store_);
  // A directory can be opened but not read, which separates "cannot read" from "cannot open".
  fs::create_directory(Path("folder"));

  struct Case {
    std::string args;
    int exit_code;
    std::string said;  // a part of standard error
  };
  // Exit code 2 is a command line not understood, 1 a file that cannot be opened, read or written,
  // 3 content that is not a sound store. The expected text stops after "at byte ", so the offset
  // itself is not pinned.
  const Case cases[] = {
      {"", 2, "no command given"},
      {"frobnicate", 2, "cannot understand 'frobnicate'"},
      {"dump", 2, "cannot understand 'dump'"},
      {"load " + Path("shop.json"), 2, "cannot understand"},
      {"dump " + Path("missing.tvs"), 1, Path("missing.tvs") + ": cannot open: No such file"},
      {"check " + Path("folder"), 1, Path("folder") + ": cannot read: Is a directory"},
      {"check " + Path("damaged.tvs"), 3, Path("damaged.tvs") + ": not a sound store: at byte "},
      {"dump " + Path("cut.tvs"), 3, Path("cut.tvs") + ": not a sound store: at byte "},
      {"load " + Path("bad.json") + " -o " + Path("new.tvs"), 3,
       Path("bad.json") + ": not a sound store: at byte "},
      {"load " + Path("missing.json") + " -o " + Path("new.tvs"), 1,
       Path("missing.json") + ": cannot open"},
      {"load " + Path("shop.json") + " -o " + Path("no/new.tvs"), 1, Path("no/new.tvs") + ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    // rfind from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(run.err.rfind("tavelind: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(Path("new.tvs")));
  }
  // The failed write to no/new.tvs must not have created its directory either.
  EXPECT_FALSE(fs::exists(Path("no")));
}

}  // namespace
