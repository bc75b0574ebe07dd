// What cannot be saved is refused with its place and nothing is written;
// what cannot be loaded is refused with its offset and the store stays as
// it was; loading swaps the content in one step.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../array_values.h"
#include "automation/kestrum_face.h"
#include "fake_object.h"
#include "persist_support.h"
#include "persist/checksum.h"

namespace persist_test {
namespace {

using automation_testing::FakeCall;
using automation_testing::FakeDispatch;
using tavelind::StoreFormatError;
using tavelind::UnsavableValueError;

// A clsObject of a caller's own making, put in place as the current object.
class CallersOwnObject final : public clsObject {
 public:
  static Ref<clsObject> Create() { return Ref<clsObject>(new CallersOwnObject()); }

  // The object reports no properties and ignores writes, so a refusal to save it can only concern
  // the object itself; its case in kUnsavable therefore expects place 0, 0, 0.
  int16_t CurrentObjectPropertyCount() const override { return 0; }
  void CurrentObjectPropertyCount(int16_t) override {}
  void SetPropertyValue(Variant, int16_t) override {}
  Variant GetPropertyValue(int16_t) const override { return Variant::Null(); }
  void SetPropertyName(std::u16string_view, int16_t) override {}
  std::u16string GetPropertyName(int16_t) const override { return {}; }
};

// One way to make a TwoTypes store unsavable, with the place that UnsavableValueError must then
// name.
struct UnsavableCase {
  const char* label;
  // Puts the value in place; returns where it stands.
  void (*arrange)(clsKestrum& store, Ref<clsKestrum>& other, FakeDispatch& caller);
  // Counted from 1. Type 0 with object 0 stands for a current object that has no position in the
  // store, and property 0 means that the object itself is at fault and not one of its values.
  int type_index, object_index, property_index;
};

// Reaches the object by its position, without Choose or AddNew, so a case can alter an object
// while something else is current.
void SetValue(clsKestrum& store, int t, int o, int16_t p, Variant value) {
  tavelind::internal::ContentAccess::Object(store, t, o)->SetPropertyValue(std::move(value), p);
}

const UnsavableCase kUnsavable[] = {
    {"a caller's object",
     [](clsKestrum& s, Ref<clsKestrum>&, FakeDispatch& caller) {
       SetValue(s, 2, 1, 2, Variant::Object(static_cast<IDispatch*>(&caller)));
     },
     2, 1, 2},
    {"the store itself",
     [](clsKestrum& s, Ref<clsKestrum>&, FakeDispatch&) {
       // This is the interface pointer of the store, not of one of its objects, so there is no
       // type and object position it could be written as.
       auto* face = tavelind::automation::KestrumFace::Of(s);
       SetValue(s, 1, 2, 1, Variant::Object(static_cast<IUnknown*>(face)));
     },
     1, 2, 1},
    {"the detached current object",
     [](clsKestrum& s, Ref<clsKestrum>&, FakeDispatch&) {
       // Choosing with a null leaves a current object that stands at no position. A value inside
       // the store then refers to it, and the place expected is that of the value, 1, 1, 1, not
       // that of the object it names.
       s.Choose(0, 0, Variant::Null());
       IDispatch* face = FaceOf(s.clsObject());
       SetValue(s, 1, 1, 1, Variant::Object(face));
       // FaceOf hands out a reference that belongs to this code, so it is given back once the
       // value has been set.
       face->Release();
     },
     1, 1, 1},
    {"an object of another store",
     [](clsKestrum& s, Ref<clsKestrum>& other, FakeDispatch&) {
       // The other store is handed to the test so that it outlives this function. Its object
       // stands at 1, 1, a position that exists in this store too, so a writer that went by
       // position instead of identity would wrongly accept the value.
       other = StoreOf({Variant(u"elsewhere")});
       SetValue(s, 2, 1, 1, ReferenceTo(*other, 1, 1));
     },
     2, 1, 1},
    {"an object deleted from the store",
     [](clsKestrum& s, Ref<clsKestrum>&, FakeDispatch&) {
       // The reference has to be made before the deletion, while position 1, 2 can still be looked
       // up. The value then keeps alive an object that no longer stands in the store.
       SetValue(s, 1, 1, 2, ReferenceTo(s, 1, 2));
       s.Delete(1, 2);
     },
     1, 1, 2},
    {"a caller's object in the detached current object",
     [](clsKestrum& s, Ref<clsKestrum>&, FakeDispatch& caller) {
       s.Choose(0, 0, Variant::Null());
       // TwoTypes gives its objects two properties; the count is raised to 3 here so that the
       // fault lies at an index none of them has, and 0, 0, 3 can only mean the current object.
       s.clsObject()->CurrentObjectPropertyCount(3);
       s.clsObject()->SetPropertyValue(Variant::Object(static_cast<IUnknown*>(&caller)), 3);
     },
     0, 0, 3},
    {"a caller's object in an array of variants",
     [](clsKestrum& s, Ref<clsKestrum>&, FakeDispatch& caller) {
       // The first element can be saved and the second cannot. The place expected is that of the
       // property holding the array, as the error carries no index of an element.
       VARIANT array = tavelind::testing::MakeVector<Variant>(
           VT_VARIANT, {Variant(u"fine"), Variant::Object(static_cast<IDispatch*>(&caller))});
       SetValue(s, 1, 2, 2, Variant::Adopt(array));
     },
     1, 2, 2},
    {"a current object of the caller's own making",
     [](clsKestrum& s, Ref<clsKestrum>&, FakeDispatch&) { s.clsObject(CallersOwnObject::Create()); },
     0, 0, 0},
};

// Type 1 gets two objects and type 2 gets one, each with two properties: 3 objects and 6
// properties in all. The first property of the objects in type 1 holds an i4, 1 and 2
// respectively; the cases and SavedFixture fill in others.
Ref<clsKestrum> TwoTypes() {
  Ref<clsKestrum> store = clsKestrum::Create();
  store->AddNew();
  for (int o = 1; o <= 2; ++o) {
    store->AddNew(1, -1);
    // AddNew leaves the new object current, which is why it can be filled through clsObject()
    // straight away.
    store->clsObject()->CurrentObjectPropertyCount(2);
    store->clsObject()->SetPropertyValue(Variant(int32_t{o}), 1);
  }
  store->AddNew();
  store->AddNew(2, -1);
  store->clsObject()->CurrentObjectPropertyCount(2);
  return store;
}

TEST(Refusal, SaveNamesWhatCannotBeSavedAndWritesNothing) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "persist-refusal";
  // A run that was cut short may have left the folder behind, and leftovers would upset the count
  // of its entries below.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto file = folder / "store.tvs";
  {
    // The temporary stream is destroyed at the end of the statement, which closes the file, so the
    // text is in place before the first attempt to save over it.
    std::ofstream(file) << "the old file";
  }
  for (const UnsavableCase& c : kUnsavable) {
    // Declared before both stores, so it is destroyed after them: a store can still hold a pointer
    // to it until its references are dropped.
    FakeDispatch caller{IID_IUnknown, IID_IDispatch};  // a caller's object
    Ref<clsKestrum> other;
    Ref<clsKestrum> store = TwoTypes();
    c.arrange(*store, other, caller);
    // Counted after the arrangement, because the value put in place may hold a reference of its
    // own. The three attempts to save must leave this number unchanged.
    const ULONG caller_refs = caller.refs;
    // Way 0 saves to bytes, way 1 exports JSON and way 2 saves over the existing file. The same
    // store goes through the three in turn, so a refused attempt must not disturb the next one.
    for (int way = 0; way < 3; ++way) {
      try {
        if (way == 0) (void)tavelind::SaveStoreToBytes(*store);
        if (way == 1) (void)tavelind::ExportStoreJson(*store);
        if (way == 2) tavelind::SaveStore(*store, file);
        // Reached only when the chosen way returned normally. An exception of another type is not
        // caught here and fails the test as well.
        ADD_FAILURE() << c.label << ": saved, way " << way;
      } catch (const UnsavableValueError& e) {
        EXPECT_EQ(e.type_index(), c.type_index) << c.label;
        EXPECT_EQ(e.object_index(), c.object_index) << c.label;
        EXPECT_EQ(e.property_index(), c.property_index) << c.label;
        EXPECT_NE(std::string(e.what()).find("cannot save"), std::string::npos) << e.what();
      }
    }
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file") << c.label;
    // Exactly one entry, the old file, may be in the folder: a partly written file left beside it
    // would make the distance 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << c.label;
    EXPECT_EQ(caller.refs, caller_refs) << c.label;  // no reference taken or lost
    // Some cases make the store refer to itself or to its own objects; without this step those
    // references would keep them alive after the test lets go of the store.
    DropReferences(*store);
    if (other) DropReferences(*other);
    if (store->clsObject() && store->clsObject()->AsStored())
      DropReferences(*store->clsObject()->AsStored());
  }
  std::filesystem::remove_all(folder);
}

// --- files that are refused -------------------------------------------------

std::vector<uint8_t> SavedFixture() {
  // Covers a reference between objects, a text whose units fit in one byte, one whose units do
  // not, and a detached current object with a value of its own.
  Ref<clsKestrum> store = TwoTypes();
  SetValue(*store, 2, 1, 1, ReferenceTo(*store, 1, 2));
  SetValue(*store, 2, 1, 2, Variant(u"text"));
  SetValue(*store, 1, 1, 2, Variant(u"\x6587\x5B57 and bytes"));
  // The null leaves a detached object current, so setting the count to 1 below does not shrink
  // object 1, 1, which keeps the two properties counted by CheckCountsWhatAValidFileHolds.
  store->Choose(1, 1, Variant::Null());
  store->clsObject()->CurrentObjectPropertyCount(1);
  store->clsObject()->SetPropertyValue(Variant(2.5), 1);
  std::vector<uint8_t> bytes = tavelind::SaveStoreToBytes(*store);
  // The bytes already hold the reference as a position, so it can be emptied before the store
  // goes.
  DropReferences(*store);
  return bytes;
}

// The store a failed load must leave exactly as it was.
struct Target {
  Ref<clsKestrum> store = StoreOf({Variant(u"before"), Variant(int16_t{1})});
  // Declared after the store because members are initialised in the order of declaration, and the
  // observation needs the filled store.
  std::string before = Observe(*store);
};

// Files of both versions: one the current writer writes, one the first wrote.
struct SoundFile {
  const char* label;
  std::vector<uint8_t> bytes;
};

std::vector<SoundFile> SoundFiles() {
  return {{"current version", SavedFixture()}, {"version 1", DataFile("every-kind-v1.tvs")}};
}

TEST(Refusal, EveryPrefixOfAFileIsRefused) {
  for (const SoundFile& file : SoundFiles()) {
    const std::vector<uint8_t>& bytes = file.bytes;
    // DataFile returns no bytes when the file cannot be opened; the loop over the prefixes would
    // then run zero times and prove nothing.
    ASSERT_FALSE(bytes.empty()) << file.label;
    Target target;
    // Starts at no bytes at all and stops one short of the whole file. The target is shared by the
    // sizes, so a change left by one failed load would still show in the comparison after the
    // loop.
    for (size_t size = 0; size < bytes.size(); ++size) {
      EXPECT_THROW(tavelind::LoadStoreFromBytes(*target.store, {bytes.data(), size}),
                   StoreFormatError)
          << file.label << ": " << size;
      EXPECT_THROW(tavelind::CheckStoreBytes({bytes.data(), size}), StoreFormatError)
          << file.label << ": " << size;
    }
    // Must come before the whole file is loaded, since that load replaces the content being
    // compared.
    EXPECT_EQ(Observe(*target.store), target.before) << file.label;
    tavelind::LoadStoreFromBytes(*target.store, bytes);  // the whole file loads
    DropReferences(*target.store);
  }
}

TEST(Refusal, EverySingleBitFlipIsRefused) {
  const std::vector<uint8_t> bytes = SavedFixture();
  Target target;
  std::vector<uint8_t> damaged = bytes;
  int accepted = 0;
  // Walks through the header, the body and the checksum alike. Bit 13, for example, is in byte 1
  // with the mask 1 << 5, or 0x20.
  for (size_t bit = 0; bit < bytes.size() * 8; ++bit) {
    damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    try {
      tavelind::LoadStoreFromBytes(*target.store, damaged);
      ++accepted;
      ADD_FAILURE() << "bit " << bit << " flipped was loaded";
    } catch (const StoreFormatError& e) {
      // An offset equal to the size is allowed, as it points just past the last byte.
      EXPECT_LE(e.offset(), bytes.size());
    }
    // Puts the byte back, so that each round differs from the sound file in a single bit.
    damaged[bit / 8] = bytes[bit / 8];
  }
  EXPECT_EQ(accepted, 0);
  EXPECT_EQ(Observe(*target.store), target.before);
}

// A file of the given body, framed as a writer frames it (header, checksum).
std::vector<uint8_t> Framed(const std::vector<uint8_t>& body, uint32_t version = 1) {
  // The header is 24 bytes: this magic number at 0, the version at 8, the flags at 12 and the
  // length of the whole file at 16. The body follows, then the checksum.
  std::vector<uint8_t> file = {0x89, 'T', 'V', 'S', '\r', '\n', 0x1A, '\n'};
  // Appends the lowest byte first, so the value 44 in 8 bytes becomes 2C followed by seven zeros.
  const auto put = [&](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(version, 4);
  put(0, 4);
  // The length counts the header, the body and the checksum. A body with no types and no current
  // object takes 2 + 10 bytes, which makes 24 + 12 + 8 = 44.
  put(24 + body.size() + 8, 8);
  file.insert(file.end(), body.begin(), body.end());
  // The checksum covers everything before it, the header included, so it must be computed last;
  // its arguments are evaluated before put appends to the file.
  put(tavelind::persist::Checksum(file.data(), file.size()), 8);
  return file;
}

// Little-endian pieces of a body.
struct Body {
  // Each method appends to these bytes and returns the same object, so a body is written as one
  // chain in the order the reader meets its pieces.
  std::vector<uint8_t> bytes;
  Body& u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Body& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
  Body& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
  // The layout of version 1: the number of code units in four bytes, then two bytes a unit. The
  // text "p" takes 6 bytes.
  Body& text(std::u16string_view t) {
    u32(static_cast<uint32_t>(t.size()));
    for (char16_t c : t) u16(c);
    return *this;
  }
  // Seven bits a byte, lowest group first, with the top bit set on each byte but the last. 201
  // becomes C9 01, and a value below 128 takes one byte.
  Body& varint(uint64_t v) {
    for (; v >= 0x80; v >>= 7) u8(static_cast<uint8_t>(v | 0x80));
    return u8(static_cast<uint8_t>(v));
  }
  // A text as version 2 keeps it, narrow unless `wide`.
  Body& text2(std::u16string_view t, bool wide = false) {
    // The lowest bit of the length tells narrow from wide. A narrow "p" is 03 70 and a wide one is
    // 02 70 00. Narrow writing keeps just the low byte of a unit, so the units passed for it must
    // be below 256.
    varint(t.size() * 2 + (wide ? 0 : 1));
    for (char16_t c : t) wide ? u16(c) : u8(static_cast<uint8_t>(c));
    return *this;
  }
  // The cursor with no current object.
  Body& no_cursor() { return u16(0).u16(0).u16(0).u16(0).u8(0).u8(0); }
};

// A file that must be refused, with the offset the error must carry and a piece of its message.
// Most are framed with a right length and checksum, so the fault in the body is what the reader
// meets.
struct BadFile {
  const char* label;
  std::vector<uint8_t> file;
  size_t offset;
  const char* problem;  // a part of the message
};

std::vector<BadFile> BadFiles() {
  // One type, one object and one property in version 1. After the 24 bytes of header come the
  // three counts at 24, 26 and 28, the name's length at 30, its one unit at 34, the kind at 36 and
  // the value at 37.
  const auto one_value = [](uint8_t kind) {
    return Body().u16(1).u16(1).u16(1).text(u"p").u8(kind);
  };
  // Version 2: the name at 30, the kind at 32, a string's length at 33.
  const auto one_value2 = [](uint8_t kind) {
    return Body().u16(1).u16(1).u16(1).text2(u"p").u8(kind);
  };
  // The offset is where the faulty piece starts. For the string in an array of i4, the element
  // kind is at 37, the dimensions at 38, the bounds at 40 and 44, and so the element at 48. Among
  // the lengths of version 2, FF FF FF FF 1F needs 33 bits, and 83 00 spells 3 in two bytes where
  // one is enough.
  std::vector<BadFile> cases = {
      {"a string longer than the data (version 2)",
       Framed(one_value2(19).varint(0xFFFFFFFF).no_cursor().bytes, 2), 33, "runs past the end"},
      {"a wide string longer than the data (version 2)",
       Framed(one_value2(19).varint(0xFFFFFFFE).no_cursor().bytes, 2), 33, "runs past the end"},
      {"a name longer than the data (version 2)",
       Framed(Body().u16(1).u16(1).u16(1).varint(201).no_cursor().bytes, 2), 30,
       "the length of a property name (100 code units) runs past the end"},
      {"a text length over 32 bits",
       Framed(one_value2(19).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x1F).no_cursor().bytes, 2), 33,
       "over 32 bits"},
      {"a text length not in its shortest form",
       Framed(one_value2(19).u8(0x83).u8(0x00).u8('x').no_cursor().bytes, 2), 33, "shortest form"},
      {"a name of byte-sized units kept wide",
       Framed(Body().u16(1).u16(1).u16(1).text2(u"p", true).u8(0).no_cursor().bytes, 2), 30,
       "a property name of units below 256 is not kept one byte a unit"},
      {"a string of byte-sized units kept wide",
       Framed(one_value2(19).text2(u"\xFF\x01", true).no_cursor().bytes, 2), 33,
       "a string of units below 256 is not kept one byte a unit"},
      {"an empty string kept wide", Framed(one_value2(19).text2(u"", true).no_cursor().bytes, 2),
       33, "not kept one byte a unit"},

      {"a newer version", Framed(Body().u16(0).no_cursor().bytes, 3), 8,
       "format version 3 is newer than this reader, which reads up to version 2"},
      {"version 0", Framed(Body().u16(0).no_cursor().bytes, 0), 8, "version 0"},
      {"32 768 types", Framed(Body().u16(32768).no_cursor().bytes), 24, "over 32767"},
      {"32 768 objects", Framed(Body().u16(1).u16(32768).no_cursor().bytes), 26, "over 32767"},
      {"more types than the data holds", Framed(Body().u16(9000).no_cursor().bytes), 24,
       "runs past the end"},
      {"more properties than the data holds",
       Framed(Body().u16(1).u16(1).u16(32767).no_cursor().bytes), 28, "runs past the end"},
      {"an unknown kind", Framed(one_value(99).no_cursor().bytes), 36, "unknown value kind 99"},
      {"an array of an unknown element kind", Framed(one_value(25).u8(99).u16(1).no_cursor().bytes),
       37, "unknown array element kind 99"},
      {"an array whose elements run past the end",
       Framed(one_value(25).u8(6).u16(1).u32(0).u32(1000).no_cursor().bytes), 40,
       "elements run past the end"},
      {"an array with more dimensions than allowed",
       Framed(one_value(25).u8(6).u16(65).no_cursor().bytes), 38, "65 dimensions"},
      {"a string in an array of i4",
       Framed(one_value(25).u8(6).u16(1).u32(0).u32(1).u8(19).text(u"x").no_cursor().bytes), 48,
       "a value of kind string in an array of i4"},
      {"a string longer than the data", Framed(one_value(19).u32(0x7FFFFFFF).no_cursor().bytes), 37,
       "runs past the end"},
      {"a reference to a type that does not exist",
       Framed(one_value(21).u16(2).u16(1).no_cursor().bytes), 36, "type 2, object 1"},
      {"a reference to an object that does not exist",
       Framed(one_value(22).u16(1).u16(2).no_cursor().bytes), 36, "type 1, object 2"},
      {"a current object that does not exist",
       Framed(Body().u16(1).u16(0).u16(0).u16(0).u16(0).u16(0).u8(0).u8(1).u16(1).u16(1).bytes), 37,
       "the current object is type 1, object 1"},
      {"an unknown place of the current object",
       Framed(Body().u16(0).u16(0).u16(0).u16(0).u16(0).u8(0).u8(7).bytes), 35,
       "unknown place of the current object 7"},
      {"a cursor that counts other types than the file holds",
       Framed(Body().u16(1).u16(0).no_cursor().bytes), 28,
       "the cursor counts 0 types where the store holds 1"},
      {"bytes after the content", Framed(Body().u16(0).no_cursor().u8(0).bytes), 36,
       "1 bytes follow the content"},
      {"no magic number", {'{', '}'}, 0, "not a store file"},
  };
  BadFile flags{"unknown flags", Framed(Body().u16(0).no_cursor().bytes), 12, "unknown flags"};
  // Changed after framing, so the checksum no longer matches either. The case expects the flags at
  // 12 to be reported, which requires them to be looked at before the checksum.
  flags.file[12] = 1;
  cases.push_back(flags);
  BadFile longer{"a length past the end", Framed(Body().u16(0).no_cursor().bytes), 44,
                 "the data ends after 44 of the 45 bytes"};
  // Raises the stated length from 44 to 45 while the data stays at 44 bytes. The offset expected
  // is the end of the data, not the place of the length field.
  longer.file[16] += 1;
  cases.push_back(longer);
  return cases;
}

// A body cut anywhere, framed with a right length and checksum, reaches the
// parser: every cut inside a text, a varint, a value or the cursor is refused.
TEST(Refusal, EveryPrefixOfABodyFramedAsAWholeFileIsRefused) {
  for (const SoundFile& file : SoundFiles()) {
    const std::vector<uint8_t>& bytes = file.bytes;
    // The header and checksum take 32 bytes together; a larger file is needed for the body cut out
    // below to hold something.
    ASSERT_GT(bytes.size(), 32u) << file.label;
    uint32_t version;
    // Each file is framed again under its own version, because the two versions lay out a body
    // differently.
    std::memcpy(&version, bytes.data() + 8, sizeof version);
    const std::vector<uint8_t> body(bytes.begin() + 24, bytes.end() - 8);
    Target target;
    for (size_t size = 0; size < body.size(); ++size) {
      const std::vector<uint8_t> cut =
          Framed(std::vector<uint8_t>(body.begin(), body.begin() + size), version);
      EXPECT_THROW(tavelind::LoadStoreFromBytes(*target.store, cut), StoreFormatError)
          << file.label << ": " << size;
      EXPECT_THROW(tavelind::CheckStoreBytes(cut), StoreFormatError) << file.label << ": " << size;
    }
    EXPECT_EQ(Observe(*target.store), target.before) << file.label;
    // Shows that Framed agrees with the real writers. If it framed wrongly, the cuts above would
    // be refused for their frame and the parser would not be tested at all.
    EXPECT_EQ(Framed(body, version), bytes) << file.label;  // framed whole, the file itself
  }
}

TEST(Refusal, DamagedAndOverLimitFilesNameTheirOffsetAndProblem) {
  Target target;
  for (const BadFile& c : BadFiles()) {
    try {
      tavelind::LoadStoreFromBytes(*target.store, c.file);
      ADD_FAILURE() << c.label << ": loaded";
    } catch (const StoreFormatError& e) {
      EXPECT_EQ(e.offset(), c.offset) << c.label << ": " << e.what();
      EXPECT_NE(e.problem().find(c.problem), std::string::npos) << c.label << ": " << e.what();
    }
    // The check that loads nothing must refuse the same files as the loader does.
    EXPECT_THROW(tavelind::CheckStoreBytes(c.file), StoreFormatError) << c.label;
  }
  EXPECT_EQ(Observe(*target.store), target.before);
}

TEST(Refusal, CheckCountsWhatAValidFileHolds) {
  const tavelind::StoreFileSummary summary = tavelind::CheckStoreBytes(SavedFixture());
  EXPECT_EQ(summary.format_version, tavelind::kStoreFormatVersion);
  EXPECT_EQ(summary.types, 2u);
  EXPECT_EQ(summary.objects, 3u);
  // Three objects of two properties each. The detached current object also has a property, but it
  // belongs to no type and is left out of the count.
  EXPECT_EQ(summary.properties, 6u);
}

struct BadJson {
  const char* label;
  std::string json;
  size_t offset;  // just after the token at fault; 0: not checked
  const char* problem;
};

// The cursor says 0 types whatever `types` holds. A document with types in it would thus be
// refused at the cursor if nothing earlier were wrong, so the expected message has to tell the
// intended fault from that one.
std::string Document(const std::string& types, const std::string& current = R"({"in":"none"})") {
  return R"({"format":"tavelind-store","version":1,"types":)" + types +
         R"(,"cursor":{"typeCount":0,"currentTypeObjectsCount":0,"currentTypeIndex":0,)"
         R"("currentObjectIndex":0,"errorCode":0,"current":)" + current + "}}";
}

std::string OneValue(const std::string& value) {
  return Document(R"([[{"count":1,"properties":[{"name":"p","value":)" + value + "}]}]]");
}

std::vector<BadJson> BadJsons() {
  std::string many_types = "[";
  // Runs from 0 to 32767 inclusive, which makes 32768 empty types, one more than is allowed.
  for (int t = 0; t <= 32767; ++t) many_types += t ? ",[]" : "[]";
  many_types += "]";
  const std::string good = Document("[]");
  // Far deeper than any nesting the document has: refused where it starts.
  const std::string deep(1'000'000, '[');
  const std::string deep_objects = [] {
    std::string text;
    for (int i = 0; i < 200'000; ++i) text += "{\"a\":";
    return text;
  }();
  // Ends inside the first type, where an object is expected, so the first bracket of the nesting
  // is the token at fault and its offset is the length of this prefix.
  const std::string types_prefix = R"({"format":"tavelind-store","version":1,"types":[[)";
  const std::string extra_prefix = R"({"format":"tavelind-store","extra":)";
  const std::string elements = OneValue(
      R"({"kind":"array","element":"variant","bounds":[[0,1]],"elements":)" + deep);
  const std::string name = Document(R"([[{"count":1,"properties":[{"name":)" + deep);
  // A text's faults, each at the byte where it starts.
  const auto text = [](const std::string& written) {
    // The text goes in as written, with no escaping, so that broken escapes and raw bytes reach
    // the parser unchanged.
    return OneValue(R"({"kind":"string","text":")" + written + "\"}");
  };
  // Finds the first occurrence, so the fault must be spelled in a way that does not occur earlier
  // in the document. Four brackets will do for nesting, since the types and the bounds open with
  // two at most.
  const auto at = [](const std::string& json, const std::string& fault) {
    return json.find(fault);
  };
  const std::string bad_escape = text("ab\\x");
  const std::string bad_hex = text("\\u12G4");
  const std::string bad_surrogate_hex = text("\\uD8G0");
  // The high surrogate is well formed and the escape after it is not, so the offset expected is
  // that of the second escape.
  const std::string bad_hex_after_high = text("\\uD800\\u12G4");
  const std::string cut_escape = text("\\uD8");
  // These three bytes would decode to U+D800, and UTF-8 does not allow surrogates.
  const std::string raw_surrogate = text("a\xED\xA0\x80");
  const std::string raw_continuation = text("a\x80");
  const std::string raw_cut = text("\xE4\xB8");
  // These four bytes would decode to U+110000, one past the last code point of Unicode.
  const std::string raw_past_unicode = text("\xF4\x90\x80\x80");
  const std::string control = text("a\x01");
  // Where an offset is given, it can be counted from the text: with a newer version, the 38 bytes
  // up to and including the digit 2; with too many types, the 47 bytes before the bracket that
  // opens them.
  return {
      {"nesting where an object goes", types_prefix + deep, types_prefix.size(),
       "an object is not a JSON object"},
      {"nesting at the root", deep, 0, "the document is not a JSON object"},
      {"nested objects as an unexpected member", extra_prefix + deep_objects, extra_prefix.size(),
       "unexpected member \"extra\""},
      {"nesting where an element goes", elements, at(elements, "[[[[") + 1,  // past "elements"' own
       "a value is not a JSON object"},
      {"nesting where a name goes", name, at(name, "[[[["), "a property name is not a text"},
      {"text after the document", good + "x", good.size(), "must not be followed"},
      {"a second document", good + " {}", good.size() + 1, "must not be followed"},
      {"a closing bracket after the document", good + "]", good.size(), "must not be followed"},
      {"an unknown escape", bad_escape, at(bad_escape, "\\x"), "Invalid escape"},
      {"a bad hex digit", bad_hex, at(bad_hex, "\\u"), "hex digit"},
      {"a bad hex digit in a surrogate", bad_surrogate_hex, at(bad_surrogate_hex, "\\u"),
       "hex digit"},
      {"a bad hex digit after a high surrogate", bad_hex_after_high,
       at(bad_hex_after_high, "\\u12"), "hex digit"},
      {"a cut escape", cut_escape, at(cut_escape, "\\u"), "hex digit"},
      {"a surrogate as raw UTF-8", raw_surrogate, at(raw_surrogate, "\xED"), "Invalid encoding"},
      {"a lone continuation byte", raw_continuation, at(raw_continuation, "\x80"),
       "Invalid encoding"},
      {"a cut UTF-8 sequence", raw_cut, at(raw_cut, "\xE4"), "Invalid encoding"},
      {"UTF-8 past U+10FFFF", raw_past_unicode, at(raw_past_unicode, "\xF4"), "Invalid encoding"},
      {"a raw control character", control, at(control, "\x01"), "Invalid escape"},
      {"not JSON", "{\"format\":", 10, "not JSON"},
      {"a NUL inside", good + std::string(1, '\0') + "x", good.size(), "NUL"},
      {"invalid UTF-8", OneValue("{\"kind\":\"string\",\"text\":\"\xC0\x80\"}"), 0, "not JSON"},
      {"a newer version", R"({"format":"tavelind-store","version":2})", 38, "is newer than"},
      {"another format", R"({"format":"other"})", 17, "tavelind-store"},
      {"32 768 types", Document(many_types), 47, "more than 32767 types"},
      {"an unknown kind", OneValue(R"({"kind":"quaternion"})"), 0, "unknown value kind"},
      {"an i1 out of range", OneValue(R"({"kind":"i1","value":128})"), 0, "out of its range"},
      {"a ui8 below zero", OneValue(R"({"kind":"ui8","value":-1})"), 0, "unsigned"},
      {"a single out of range", OneValue(R"({"kind":"single","value":1e300})"), 0, "range"},
      {"bits of the wrong size", OneValue(R"({"kind":"double","bits":"7ff8"})"), 0, "16 hexadecimal"},
      {"a code unit out of range",
       OneValue(R"({"kind":"string","text":{"utf16":[65536]}})"), 0, "out of its range"},
      {"a reference to nothing", OneValue(R"({"kind":"dispatch","type":1,"object":2})"), 0,
       "type 1, object 2"},
      {"an array of an unknown element kind",
       OneValue(R"({"kind":"array","element":"quaternion","bounds":null})"), 0, "unknown array element kind"},
      {"an array with fewer elements than its bounds",
       OneValue(R"({"kind":"array","element":"i4","bounds":[[0,2]],"elements":[{"kind":"i4","value":1}]})"), 0,
       "fewer elements"},
      {"a string in an array of i4",
       OneValue(R"({"kind":"array","element":"i4","bounds":[[0,1]],"elements":[{"kind":"string","text":"x"}]})"), 0,
       "a value of kind string in an array of i4"},
      {"an unknown member", OneValue(R"({"kind":"i2","value":1,"extra":2})"), 0, "\"extra\""},
      {"fewer properties than the count", Document(R"([[{"count":2,"properties":[]}]])"), 0,
       "fewer properties"},
      {"a current object that does not exist", Document("[]", R"({"in":"type","type":1,"object":1})"),
       0, "the current object is type 1, object 1"},
      {"a cursor that counts other types than the document holds", Document("[[],[]]"), 0,
       "the cursor counts 0 types where the store holds 2"},
  };
}

TEST(Refusal, BadJsonIsRefusedWithItsOffset) {
  Target target;
  for (const BadJson& c : BadJsons()) {
    try {
      tavelind::ImportStoreJson(*target.store, c.json);
      ADD_FAILURE() << c.label << ": imported";
    } catch (const StoreFormatError& e) {
      // A case with offset 0 leaves the offset unchecked here, but it must still lie within the
      // document.
      if (c.offset != 0) {
        EXPECT_EQ(e.offset(), c.offset) << c.label << ": " << e.what();
      }
      EXPECT_LE(e.offset(), c.json.size()) << c.label;
      EXPECT_NE(e.problem().find(c.problem), std::string::npos) << c.label << ": " << e.what();
    }
  }
  EXPECT_EQ(Observe(*target.store), target.before);
}

// Documents whose every prefix must be refused.
Ref<clsKestrum> WithAReference() {
  Ref<clsKestrum> store = TwoTypes();
  SetValue(*store, 2, 1, 1, ReferenceTo(*store, 1, 2));
  return store;
}

// Arrays (nested, of references), texts of odd units and a detached current
// object: every part of the document has its cut.
Ref<clsKestrum> OfEveryPart() {
  using tavelind::testing::MakeArray;
  Ref<clsKestrum> store = WithAReference();
  // A NUL, a quote, a backslash, a unit above ASCII, a surrogate pair and a lone low surrogate.
  // The length 7 is passed explicitly because the NUL comes first and would end a plain string at
  // once.
  const char16_t odd[] = {0, u'"', u'\\', u'\xE9', u'\xD83D', u'\xDE00', u'\xDC00'};
  SetValue(*store, 1, 1, 2, Variant(std::u16string_view(odd, 7)));
  SetValue(*store, 1, 2, 2, Variant(0.1));
  VARIANT inner = MakeArray<Variant>(VT_I4, {{1, 0}}, {Variant(int32_t{7})});
  // A text with a lone high surrogate, an array within the array and a reference, so that cuts
  // fall inside each of these as elements too.
  VARIANT outer = MakeArray<Variant>(
      VT_VARIANT, {{3, 1}},
      {Variant(u"a\xD800"), Variant::Adopt(inner), ReferenceTo(*store, 1, 1)});
  SetValue(*store, 2, 1, 2, Variant::Adopt(outer));
  store->Choose(1, 1, Variant::Null());
  store->clsObject()->CurrentObjectPropertyCount(1);
  store->clsObject()->SetPropertyName(u"\xDFFF", 1);
  store->clsObject()->SetPropertyValue(Variant(int64_t{-5}), 1);
  return store;
}

TEST(Refusal, EveryPrefixOfAJsonDocumentIsRefused) {
  for (Ref<clsKestrum> (*make)() : {WithAReference, OfEveryPart}) {
    Ref<clsKestrum> source = make();
    const std::string json = tavelind::ExportStoreJson(*source);
    // The document is already written, so the references can be emptied before the store is let go
    // at the end of the round.
    DropReferences(*source);
    Target target;
    // The longest prefix lacks just the last character of the document and must still be refused.
    for (size_t size = 0; size < json.size(); ++size) {
      EXPECT_THROW(tavelind::ImportStoreJson(*target.store, json.substr(0, size)), StoreFormatError)
          << size << " of " << json;
    }
    EXPECT_EQ(Observe(*target.store), target.before);
    // The whole document imports.
    Ref<clsKestrum> whole = clsKestrum::Create();
    tavelind::ImportStoreJson(*whole, json);
    // Exporting the imported store must give the same text byte for byte, which shows that the
    // refusals above were due to the cut and not to something in the document.
    EXPECT_EQ(tavelind::ExportStoreJson(*whole), json);
    DropReferences(*whole);
  }
}

// --- loading as one step ----------------------------------------------------

TEST(Refusal, OldContentIsReleasedOnlyOnceTheStoreIsWhole) {
  const std::vector<uint8_t> bytes = SavedFixture();
  for (bool json : {false, true}) {
    Ref<clsKestrum> store = StoreOf({Variant(u"old")});
    std::string seen;
    // The caller's object, held only by the old content, calls the store back
    // when it is released: it must find the new content complete.
    FakeDispatch caller{IID_IUnknown, IID_IDispatch};
    // With the test's own share set to zero, the value in the store holds the one reference there
    // is. Replacing the old content then brings the count to 0 and sets off the callback; the
    // assertion below confirms the count of 1.
    caller.refs = 0;  // the test keeps none
    caller.on_call = [&](FakeCall call) {
      // Other calls, and releases that leave references behind, are ignored; just the last release
      // matters.
      if (call != FakeCall::kRelease || caller.refs != 0) return;
      // Observed before the two Choose calls, which move the cursor. They then use the store from
      // inside the load, which must withstand being called back at this point.
      seen = Observe(*store);
      store->Choose(1, 1);
      store->Choose(0, 0, Variant::Null());
    };
    store->clsObject()->SetPropertyValue(Variant::Object(static_cast<IDispatch*>(&caller)), 1);
    ASSERT_EQ(caller.refs, 1u);
    Ref<clsKestrum> expected = clsKestrum::Create();
    // A second store loaded from the same bytes tells what the callback should have seen. The two
    // can be compared because Observe writes references as positions, not as pointers.
    tavelind::LoadStoreFromBytes(*expected, bytes);
    if (json) tavelind::ImportStoreJson(*store, tavelind::ExportStoreJson(*expected));
    else tavelind::LoadStoreFromBytes(*store, bytes);
    EXPECT_EQ(caller.refs, 0u);
    EXPECT_EQ(seen, Observe(*expected)) << (json ? "JSON" : "binary");
    // The loaded content holds a reference to one of its own objects, in this store and in the
    // expected one, so both are emptied before they go.
    DropReferences(*store);
    DropReferences(*expected);
  }
}

}  // namespace
}  // namespace persist_test
