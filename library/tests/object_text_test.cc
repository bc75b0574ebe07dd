// A stored object keeps names and short strings in text of its own, which
// moves and is compacted as it fills. Whatever the order of writes, every
// name and value reads back as written, strings in place are well-formed
// strings of the runtime, and nothing refers to text that has moved.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "box_recorder.h"
#include "fake_object.h"
#include "tavelind/stored_object.h"

namespace tavelind {
namespace {

std::u16string Text(char16_t c, size_t n) { return std::u16string(n, c); }

// What the object should hold, position by position.
struct Expected {
  std::map<int16_t, std::u16string> names;
  std::map<int16_t, std::u16string> strings;
};

void ExpectHolds(const StoredObject& object, const Expected& expected) {
  for (const auto& [p, name] : expected.names) {
    EXPECT_EQ(object.PropertyNameAt(p), name) << "name " << p;
    EXPECT_EQ(object.GetPropertyName(p), name) << "name " << p;
  }
  for (const auto& [p, text] : expected.strings) {
    const Variant& value = object.PropertyValueAt(p);
    ASSERT_TRUE(value.is_string()) << "value " << p;
    EXPECT_EQ(value.string(), text) << "value " << p;
    // A string of the runtime: its length prefix, its terminator.
    const BSTR raw = value.raw().bstrVal;
    EXPECT_EQ(SysStringLen(raw), text.size()) << "value " << p;
    EXPECT_EQ(raw[text.size()], 0) << "value " << p;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(raw) % 4, 0u) << "value " << p;
    // A copy is a string of its own.
    const Variant copy = object.GetPropertyValue(p);
    EXPECT_NE(copy.raw().bstrVal, raw) << "value " << p;
    EXPECT_EQ(copy.string(), text) << "value " << p;
  }
}

struct WriteCase {
  const char* label;
  std::function<void(StoredObject&, Expected&)> writes;
};

TEST(ObjectText, EveryOrderOfWritesReadsBackAsWritten) {
  testing::BoxRecorder boxes;
  const WriteCase cases[] = {
      {"names, then short strings",
       [](StoredObject& o, Expected& e) {
         for (int16_t p = 1; p <= 8; ++p) {
           e.names[p] = u"n" + Text(u'a' + p, p);
           o.SetPropertyName(e.names[p], p);
         }
         for (int16_t p = 1; p <= 8; ++p) {
           e.strings[p] = Text(u'A' + p, 12);
           o.SetPropertyText(e.strings[p], p);
         }
       }},
      {"each position rewritten many times (dead text is compacted away)",
       [](StoredObject& o, Expected& e) {
         for (int round = 0; round < 200; ++round) {
           for (int16_t p = 1; p <= 8; ++p) {
             e.names[p] = Text(u'a' + (round + p) % 26, static_cast<size_t>(1 + (round * p) % 40));
             o.SetPropertyName(e.names[p], p);
             e.strings[p] = Text(u'A' + (round + p) % 26, static_cast<size_t>((round * 7 + p) % 300));
             o.SetPropertyText(e.strings[p], p);
           }
         }
       }},
      {"a name copied from the object's own text while it moves",
       [](StoredObject& o, Expected& e) {
         e.names[1] = Text(u'x', 30);
         o.SetPropertyName(e.names[1], 1);
         for (int round = 0; round < 100; ++round) {
           for (int16_t p = 2; p <= 8; ++p) {
             o.SetPropertyName(o.PropertyNameAt(static_cast<int16_t>(p - 1)), p);
             e.names[p] = e.names[1];
           }
           o.SetPropertyText(Text(u'z', static_cast<size_t>(round) * 3), 8);
           e.strings[8] = Text(u'z', static_cast<size_t>(round) * 3);
         }
       }},
      {"a string copied from the object's own text while it moves",
       [](StoredObject& o, Expected& e) {
         e.strings[1] = Text(u'q', 40);
         o.SetPropertyText(e.strings[1], 1);
         for (int round = 0; round < 100; ++round) {
           for (int16_t p = 2; p <= 8; ++p) {
             o.SetPropertyText(o.PropertyValueAt(static_cast<int16_t>(p - 1)).string(), p);
             e.strings[p] = e.strings[1];
           }
           o.SetPropertyName(Text(u'n', static_cast<size_t>(round) * 5), 8);
           e.names[8] = Text(u'n', static_cast<size_t>(round) * 5);
         }
       }},
      {"long strings stand on their own, short ones in place, mixed with plain values",
       [](StoredObject& o, Expected& e) {
         e.strings[1] = Text(u'L', 5000);
         o.SetPropertyText(e.strings[1], 1);
         e.strings[2] = Text(u's', 3);
         o.SetPropertyText(e.strings[2], 2);
         o.SetPropertyValue(Variant(int32_t{7}), 3);
         e.strings[4] = Text(u'v', 20);
         o.SetPropertyValue(Variant(e.strings[4]), 4);
         e.strings[5] = u"";
         o.SetPropertyText(e.strings[5], 5);
         // A string in place replaced by a number and back.
         o.SetPropertyText(u"gone", 6);
         o.SetPropertyValue(Variant(1.5), 6);
         e.strings[7] = Text(u'w', 1024);
         o.SetPropertyText(e.strings[7], 7);
       }},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.label);
    Ref<StoredObject> object = StoredObject::Create();
    object->CurrentObjectPropertyCount(8);
    Expected expected;
    c.writes(*object, expected);
    ExpectHolds(*object, expected);
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST(ObjectText, ANewCountStartsFromEmptyNamesAndValues) {
  testing::BoxRecorder boxes;
  Ref<StoredObject> object = StoredObject::Create();
  object->CurrentObjectPropertyCount(3);
  object->SetPropertyName(u"name", 1);
  object->SetPropertyText(u"text", 2);
  object->CurrentObjectPropertyCount(2);
  for (int16_t p = 1; p <= 2; ++p) {
    EXPECT_EQ(object->PropertyNameAt(p), u"");
    EXPECT_TRUE(object->PropertyValueAt(p).is_empty());
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

// A value whose Release writes to the object that let it go: when the
// replacement's text makes the object's text move, what the callback wrote
// and the replacement stand.
TEST(ObjectText, AValueReleasedLastMayRewriteTheObject) {
  testing::BoxRecorder boxes;
  Ref<StoredObject> object = StoredObject::Create();
  object->CurrentObjectPropertyCount(4);
  automation_testing::FakeUnknown callback;
  callback.on_call = [&](automation_testing::FakeCall call) {
    if (call != automation_testing::FakeCall::kRelease || callback.refs != 0) return;
    for (int16_t p = 1; p <= 4; ++p) object->SetPropertyName(Text(u'r', 500), p);
    object->SetPropertyText(Text(u'c', 600), 3);
  };
  object->SetPropertyValue(Variant::Object(&callback), 2);
  callback.Release();  // the object's is the last reference
  object->SetPropertyText(Text(u't', 700), 2);  // lets the callback go
  Expected expected;
  for (int16_t p = 1; p <= 4; ++p) expected.names[p] = Text(u'r', 500);
  expected.strings[2] = Text(u't', 700);
  expected.strings[3] = Text(u'c', 600);
  ExpectHolds(*object, expected);
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace tavelind
