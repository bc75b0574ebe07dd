// The registry file's text form, without any file.
#include <gtest/gtest.h>

#include <string>

#include "../src/registry_format.h"

namespace automation::internal {
namespace {

// The sample mixes the spellings a reader must accept: both comment signs, an empty line and one
// holding only a tab, a lower-case GUID, blanks around an equals sign, a CRLF line end and a
// section kind other than class and typelib. Three tests parse it, so a change here can alter what
// they expect.
const char kSample[] =
    "automation-registry 1\n"
    "# a comment\n"
    "; another\n"
    "\n"
    "[class {9ffe00f0-3c40-4a34-8642-1641b7dd1df1}]\n"
    "ProgID = Tavelind.clsKestrum\n"
    "InprocServer=/opt/lib/libtavelind.so\n"
    "\t\n"
    "[typelib {9DC23E2F-EBC5-4ABB-BC99-7534D9561309} 7.0]\r\n"
    "Path=/opt/lib/lib with blanks.so\n"
    "[extension some id]\n"
    "Anything=kept as it is\n"
    "end\n";

TEST(RegistryFormatTest, ParsesSectionsAndCanonicalisesKnownIds) {
  RegistryDocument doc;
  std::string error;
  ASSERT_TRUE(ParseRegistry(kSample, &doc, &error)) << error;
  ASSERT_EQ(doc.sections.size(), 3u);
  // The sample gives this GUID in lower case; looking it up in upper case expects parsing to have
  // canonicalised the id.
  const RegistrySection* cls = doc.Find("class", "{9FFE00F0-3C40-4A34-8642-1641B7DD1DF1}");
  ASSERT_NE(cls, nullptr);
  // The sample has "ProgID = Tavelind.clsKestrum", so the blanks around the equals sign must
  // belong neither to the key nor to the value.
  ASSERT_NE(cls->Find("ProgID"), nullptr);
  EXPECT_EQ(*cls->Find("ProgID"), "Tavelind.clsKestrum");
  EXPECT_EQ(*cls->Find("InprocServer"), "/opt/lib/libtavelind.so");
  EXPECT_EQ(cls->Find("progid"), nullptr);  // keys are case-sensitive
  // This header ends in CRLF in the sample. The carriage return is part of the line end there,
  // whereas one inside a line is refused as a control character.
  const RegistrySection* lib =
      doc.Find("typelib", "{9DC23E2F-EBC5-4ABB-BC99-7534D9561309} 7.0");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(*lib->Find("Path"), "/opt/lib/lib with blanks.so");
  // The kind ends at the first blank and the rest is the id, so "extension some id" keeps the
  // blank within "some id".
  const RegistrySection* other = doc.Find("extension", "some id");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(*other->Find("Anything"), "kept as it is");
}

TEST(RegistryFormatTest, WrittenTextParsesBackToTheSameDocumentAndText) {
  RegistryDocument doc;
  std::string error;
  ASSERT_TRUE(ParseRegistry(kSample, &doc, &error)) << error;
  const std::string written = WriteRegistry(doc);
  RegistryDocument again;
  ASSERT_TRUE(ParseRegistry(written, &again, &error)) << error;
  // The loop indexes both documents by the first one's size, so a shorter second document must
  // stop the test here.
  ASSERT_EQ(again.sections.size(), doc.sections.size());
  for (size_t i = 0; i < doc.sections.size(); ++i) {
    EXPECT_EQ(again.sections[i].kind, doc.sections[i].kind);
    EXPECT_EQ(again.sections[i].id, doc.sections[i].id);
    EXPECT_EQ(again.sections[i].values, doc.sections[i].values);
  }
  // The comparison is with the first written text, not with the sample, whose lower-case GUID is
  // already canonicalised. Writing must settle at once, so that repeated rewrites do not alter the
  // file.
  EXPECT_EQ(WriteRegistry(again), written);
}

TEST(RegistryFormatTest, AnEmptyDocumentIsHeaderAndTrailer) {
  RegistryDocument doc;
  std::string error;
  // The text is built as an argument before the call starts filling the same document, and the
  // temporary string lives until the call returns.
  ASSERT_TRUE(ParseRegistry(WriteRegistry(doc), &doc, &error)) << error;
  EXPECT_TRUE(doc.sections.empty());
}

TEST(RegistryFormatTest, DamagedTextIsRefusedWithItsLine) {
  const std::string head = "automation-registry 1\n";
  const std::string cls = "[class {9FFE00F0-3C40-4A34-8642-1641B7DD1DF1}]\n";
  struct Case {
    std::string text;
    std::string error;  // the start of the message
  } cases[] = {
      {"", "the file does not end"},
      {head + cls + "Key=Val", "the file does not end"},
      {head + cls, "line 2: expected \"end\""},
      {head + cls + "Key=Value\n", "line 3: expected \"end\""},
      {"automation-registry 2\nend\n", "line 1: expected \"automation-registry 1\""},
      {"\xEF\xBB\xBF" + head + "end\n", "line 1: expected"},
      {head + "Key=Value\nend\n", "line 2: a value outside any section"},
      {head + cls + "no equals sign\nend\n", "line 3: expected Key=Value"},
      {head + cls + "=value\nend\n", "line 3: empty key"},
      {head + cls + "Bad Key=value\nend\n", "line 3: malformed key"},
      {head + cls + "K=1\nK=2\nend\n", "line 4: key given twice"},
      {head + cls + cls + "end\n", "line 3: section given twice"},
      {head + "[class {9ffe00f0-3c40-4a34-8642-1641b7dd1df1}]\n" + cls + "end\n",
       "line 3: section given twice"},
      {head + "[class not-a-guid]\nend\n", "line 2: malformed id of a class section"},
      {head + "[class {9FFE00F0-3C40-4A34-8642-1641B7DD1DF1]\nend\n",
       "line 2: malformed id of a class section"},
      {head + "[typelib {9DC23E2F-EBC5-4ABB-BC99-7534D9561309}]\nend\n",
       "line 2: malformed id of a typelib section"},
      {head + "[typelib {9DC23E2F-EBC5-4ABB-BC99-7534D9561309} 70000.0]\nend\n",
       "line 2: malformed id of a typelib section"},
      {head + "[typelib {9DC23E2F-EBC5-4ABB-BC99-7534D9561309} 7.x]\nend\n",
       "line 2: malformed id of a typelib section"},
      {head + "[class]\nend\n", "line 2: section header without an id"},
      {head + "[class {9FFE00F0-3C40-4A34-8642-1641B7DD1DF1}\nend\n",
       "line 2: malformed section header"},
      {head + "[Class x]\nend\n", "line 2: malformed section kind"},
      {head + cls + "Key=a" + std::string(1, '\0') + "b\nend\n", "line 3: control character"},
      {head + cls + "Key=a\rb\nend\n", "line 3: control character"},
      {head + "end\nend\n", "line 2: expected Key=Value"},
      {head + "end\n\n", "line 3: expected \"end\""},
      {head + std::string(kRegistryMaxBytes, '#') + "\nend\n", "the file is larger than"},
  };
  for (const Case& c : cases) {
    // The trace is cut to 120 characters because the oversized case is longer than
    // kRegistryMaxBytes.
    SCOPED_TRACE(c.text.substr(0, 120));
    RegistryDocument doc;
    // Starting with a section already present shows that a failed parse also empties the document,
    // even when the text fails before any section is read.
    doc.sections.push_back({"stale", "x", {}});
    std::string error;
    EXPECT_FALSE(ParseRegistry(c.text, &doc, &error));
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    EXPECT_TRUE(doc.sections.empty());
  }
}

// The lengths run from 0 to one byte short of the whole, so the last cut loses only the newline
// after "end". A cut just after a complete record leaves well-formed lines, and only the absent
// trailer gives it away.
TEST(RegistryFormatTest, EveryCutOfAFileIsRecognisedAsDamaged) {
  RegistryDocument doc;
  std::string error;
  ASSERT_TRUE(ParseRegistry(kSample, &doc, &error)) << error;
  const std::string whole = WriteRegistry(doc);
  for (size_t length = 0; length < whole.size(); ++length) {
    RegistryDocument cut;
    EXPECT_FALSE(ParseRegistry(std::string_view(whole).substr(0, length), &cut, &error))
        << "cut after " << length << " bytes";
  }
}

// A line break would split the value over two lines, and a blank before it would be dropped on
// reading, so such values could not be read back unchanged.
TEST(RegistryFormatTest, OnlyPlainValuesAreStorable) {
  EXPECT_TRUE(IsStorableValue("/usr/lib/libx.so"));
  EXPECT_TRUE(IsStorableValue(""));
  EXPECT_TRUE(IsStorableValue("a b"));
  EXPECT_FALSE(IsStorableValue("line\nbreak"));
  EXPECT_FALSE(IsStorableValue(" leading"));
  EXPECT_FALSE(IsStorableValue("trailing\t"));
}

TEST(RegistryFormatTest, TypeLibIdsSplitIntoIdentifierAndVersion) {
  GUID libid;
  WORD major = 0, minor = 0;
  // The test stops here on failure because libid has no initial value to compare.
  ASSERT_TRUE(ParseTypeLibId("{9DC23E2F-EBC5-4ABB-BC99-7534D9561309} 7.12", &libid, &major, &minor));
  EXPECT_EQ(libid.Data1, 0x9DC23E2Fu);
  EXPECT_EQ(major, 7);
  EXPECT_EQ(minor, 12);
  EXPECT_EQ(TypeLibId(libid, major, minor), "{9DC23E2F-EBC5-4ABB-BC99-7534D9561309} 7.12");
  EXPECT_FALSE(ParseTypeLibId("{9DC23E2F-EBC5-4ABB-BC99-7534D9561309} 7", &libid, &major, &minor));
  EXPECT_FALSE(ParseTypeLibId("{9DC23E2F-EBC5-4ABB-BC99-7534D9561309} -7.0", &libid, &major, &minor));
}

}  // namespace
}  // namespace automation::internal
