// Saving and loading keep everything a caller can read: every value kind
// bit for bit, names, counts, references with their identity, the cursor.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../array_values.h"
#include "../box_recorder.h"
#include "persist_support.h"

namespace persist_test {
namespace {

// Loads `store`'s saved form into a store that already has other content.
Ref<clsKestrum> Reloaded(const Codec& codec, const clsKestrum& store) {
  Ref<clsKestrum> again = clsKestrum::Create();
  // The target starts with one type holding one object, so anything a load adds to instead of
  // replacing shows up when the caller compares the result with `store`.
  again->AddNew();
  again->AddNew(1, 1);
  codec.round_trip(store, *again);
  return again;
}

// The braces zero the reserved bytes, so two decimals made from the same parts are alike in every
// byte. Scale and sign go in unchecked, which lets a case ask for scale 200 although a DECIMAL's
// scale normally ends at 28.
DECIMAL MakeDecimal(uint8_t scale, uint8_t sign, uint32_t hi, uint64_t lo) {
  DECIMAL d{};
  d.scale = scale;
  d.sign = sign;
  d.Hi32 = hi;
  d.Lo64 = lo;
  return d;
}

// Writes the tag and the payload directly, past the typed constructors, for contents such as a
// VT_BOOL that is neither 0 nor -1, or a BSTR that is a null pointer.
Variant Raw(VARTYPE vt, int32_t bits) {
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = vt;
  // lVal shares its storage with the other members of the union, so -1 under VT_UINT is read as
  // 0xFFFFFFFF.
  raw.lVal = bits;
  return Variant::Adopt(raw);
}

// A bound is the element count followed by the lower bound: {3, -3} covers the indexes -3, -2 and
// -1. The cells must be as many as the counts multiplied, so {2, 1} with {3, -1} takes 2 * 3 = 6.
Variant Array(VARTYPE element, std::vector<SAFEARRAYBOUND> bounds, const std::vector<Variant>& cells) {
  VARIANT raw = tavelind::testing::MakeArray<Variant>(element, std::move(bounds), cells);
  return Variant::Adopt(raw);
}

// The tag says array, but no SAFEARRAY is created. That differs from Array with the bound {0, 0},
// which makes a real array of no elements, and a round trip has to keep the two apart.
Variant NullArray(VARTYPE element) {
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = static_cast<VARTYPE>(VT_ARRAY | element);
  return Variant::Adopt(raw);
}

// The label is there for failure messages; the value is what goes into a store.
struct ValueCase {
  const char* label;
  Variant value;
};

// Builds a new list on every call, so a caller may move the values out without affecting another
// test.
std::vector<ValueCase> EveryKind() {
  // The exponent bits are all ones and the top fraction bit is clear, which makes this a signaling
  // NaN. Arithmetic on it would usually set that bit, and writing it as a plain "NaN" would lose
  // the low bits, so either slip changes the value.
  const double nan_payload = std::bit_cast<double>(uint64_t{0x7FF4000000ABCDEF});
  // Here the sign bit and the quiet bit are set with a payload of 1, so a form that keeps the
  // payload but drops the sign still fails.
  const double negative_nan = std::bit_cast<double>(uint64_t{0xFFF8000000000001});
  // A signaling NaN in single precision: passing it through a double on the way would normally set
  // its quiet bit and give 0x7FE00005.
  const float single_nan = std::bit_cast<float>(uint32_t{0x7FA00005});
  // The array is passed on with an explicit length of 4, because a length taken from the
  // terminator would stop after the first letter. The last NUL is part of the text.
  const char16_t nul_inside[] = {u'a', 0, u'b', 0};
  return {
      {"empty", Variant()},
      {"null", Variant::Null()},
      {"i1 min", Variant(int8_t{-128})},
      {"ui1 max", Variant(uint8_t{255})},
      {"i2 min", Variant(int16_t{-32768})},
      {"ui2 max", Variant(uint16_t{65535})},
      {"i4 min", Variant(int32_t{std::numeric_limits<int32_t>::min()})},
      {"ui4 max", Variant(uint32_t{0xFFFFFFFF})},
      {"int", Raw(VT_INT, -7)},
      {"uint", Raw(VT_UINT, -1)},
      {"i8 min", Variant(std::numeric_limits<int64_t>::min())},
      {"ui8 max", Variant(std::numeric_limits<uint64_t>::max())},
      {"single -0", Variant(-0.0f)},
      {"single NaN payload", Variant(single_nan)},
      {"single denormal", Variant(std::numeric_limits<float>::denorm_min())},
      {"single tenth", Variant(0.1f)},
      {"double -0", Variant(-0.0)},
      {"double NaN payload", Variant(nan_payload)},
      {"double negative NaN", Variant(negative_nan)},
      {"double infinity", Variant(-std::numeric_limits<double>::infinity())},
      {"double denormal", Variant(std::numeric_limits<double>::denorm_min())},
      {"double max", Variant(std::numeric_limits<double>::max())},
      {"double third", Variant(1.0 / 3.0)},
      {"currency min", Variant::Currency(std::numeric_limits<int64_t>::min())},
      {"currency 1.5", Variant::Currency(15000)},
      {"date", Variant::Date(45000.75)},
      {"date NaN", Variant::Date(nan_payload)},
      {"decimal", Variant::Decimal(MakeDecimal(4, DECIMAL_NEG, 0x12345678, 0x9ABCDEF012345678))},
      {"decimal out of range scale", Variant::Decimal(MakeDecimal(200, 0x7F, 1, 2))},
      {"boolean true", Variant::Boolean(true)},
      {"boolean false", Variant::Boolean(false)},
      {"boolean other bits", Raw(VT_BOOL, 0x1234)},
      {"error", Variant::Error(static_cast<SCODE>(0x800A0006))},
      {"missing", Variant::Missing()},
      {"string", Variant(u"blue")},
      {"empty string", Variant(u"")},
      {"null string", Raw(VT_BSTR, 0)},
      {"embedded NULs", Variant(std::u16string_view(nul_inside, 4))},
      {"lone high surrogate", Variant(u"a\xD800z")},
      {"lone low surrogate at end", Variant(u"\xDC00")},
      {"surrogates reversed", Variant(u"\xDC00\xD800")},
      {"pair", Variant(u"\xD83D\xDE00")},
      {"not a character", Variant(u"\xFFFF\xFFFE")},
      {"control characters", Variant(u"\x01\x1F\"\\/\x7F")},
      {"nothing (dispatch)", Variant::Object(static_cast<IDispatch*>(nullptr))},
      {"nothing (unknown)", Variant::Object(static_cast<IUnknown*>(nullptr))},
      {"array of i4, lower bound -3", Array(VT_I4, {{3, -3}}, {Variant(int32_t{-1}), Variant(int32_t{7}), Variant(int32_t{0})})},
      {"array of doubles with NaN payload and -0", Array(VT_R8, {{2, 0}}, {Variant(nan_payload), Variant(-0.0)})},
      {"array of singles", Array(VT_R4, {{1, 1}}, {Variant(single_nan)})},
      {"array of strings with a null one and a lone surrogate",
       Array(VT_BSTR, {{3, 0}}, {Variant(u"a"), Raw(VT_BSTR, 0), Variant(u"\xD800")})},
      {"array of decimals", Array(VT_DECIMAL, {{1, 0}}, {Variant::Decimal(MakeDecimal(3, 0, 9, 99))})},
      {"array of booleans, currencies, errors",
       Array(VT_VARIANT, {{3, 0}}, {Array(VT_BOOL, {{2, 0}}, {Variant::Boolean(true), Raw(VT_BOOL, 5)}),
                                    Array(VT_CY, {{1, 0}}, {Variant::Currency(-15000)}),
                                    Array(VT_ERROR, {{1, 0}}, {Variant::Error(5)})})},
      {"two-dimensional array of ui2", Array(VT_UI2, {{2, 1}, {3, -1}},
                                             {Variant(uint16_t{1}), Variant(uint16_t{2}), Variant(uint16_t{3}),
                                              Variant(uint16_t{4}), Variant(uint16_t{5}), Variant(uint16_t{6})})},
      {"empty array", Array(VT_VARIANT, {{0, 0}}, {})},
      {"array of variants, nested three deep",
       Array(VT_VARIANT, {{3, 0}},
             {Variant(u"x"), Variant(), Array(VT_VARIANT, {{1, 0}}, {Array(VT_I1, {{1, 0}}, {Variant(int8_t{-1})})})})},
      {"array of nothing references", Array(VT_DISPATCH, {{2, 0}}, {Variant::Object(static_cast<IDispatch*>(nullptr)),
                                                                     Variant::Object(static_cast<IDispatch*>(nullptr))})},
      {"no array at all", NullArray(VT_I4)},
  };
}

TEST(RoundTrip, EveryValueKindComesBackBitForBit) {
  for (const Codec& codec : kCodecs) {
    for (const ValueCase& c : EveryKind()) {
      Ref<clsKestrum> store = StoreOf({c.value});
      // Taken before the save, so a save that altered its own source would also make the
      // comparison fail.
      const std::string before = Observe(*store);
      Ref<clsKestrum> again = Reloaded(codec, *store);
      EXPECT_EQ(Observe(*again), before) << codec.name << ": " << c.label;
    }
  }
}

// With the values side by side in one object, reading one of them with the wrong length would
// shift those after it, which a store of a single value might not reveal.
TEST(RoundTrip, AllKindsInOneObjectAndNamesOfAnyUnits) {
  std::vector<Variant> values;
  // The list returned by EveryKind lives until the loop ends, so moving out of its elements is
  // sound.
  for (ValueCase& c : EveryKind()) values.push_back(std::move(c.value));
  Ref<clsKestrum> store = StoreOf(values);
  Ref<clsObject> object = store->clsObject();
  // A NUL stands at both ends, and the surrogates are separated by a letter, so neither has a
  // partner. The length 5 must be given, since the text would otherwise end before its first unit.
  const char16_t odd_name[] = {0, u'\xD800', u'n', u'\xDFFF', 0};
  object->SetPropertyName(std::u16string_view(odd_name, 5), 1);
  object->SetPropertyName(u"名前", 2);
  for (const Codec& codec : kCodecs) {
    EXPECT_EQ(Observe(*Reloaded(codec, *store)), Observe(*store)) << codec.name;
  }
}

TEST(RoundTrip, FullObjectOfLongTexts) {
  // 32 767 properties, each a text of its own; some pass 65 535 units.
  Ref<clsKestrum> store = clsKestrum::Create();
  store->AddNew();
  store->AddNew(1, 1);
  // The Ref returned by clsObject() is gone after this statement, so the plain pointer relies on
  // `store` keeping the object alive until the test ends.
  StoredObject* object = store->clsObject()->AsStored();
  // The count is set first so that the indexes written below exist.
  object->CurrentObjectPropertyCount(tavelind::kMaxCount);
  // The counter is an int because kMaxCount is the largest int16_t: a 16-bit counter could not go
  // past 32767 to end the loop.
  for (int p = 1; p <= tavelind::kMaxCount; ++p) {
    // The multiples of 4096 up to 28672 give seven texts of 70000 units, too long for a 16-bit
    // length. The others have 120.
    std::u16string text(static_cast<size_t>(p % 4096 == 0 ? 70000 : 120), char16_t(u'a' + p % 26));
    // The first unit makes each text distinct: properties 1 and 27 are both 120 times 'b' and
    // would otherwise be equal. Up to 32767 the unit also stays below the surrogates, which start
    // at 0xD800.
    text[0] = char16_t(p);
    object->SetPropertyValue(Variant(text), static_cast<int16_t>(p));
    object->SetPropertyName(u"n" + std::u16string(1, char16_t(p)), static_cast<int16_t>(p));
  }
  for (const Codec& codec : kCodecs) {
    Ref<clsKestrum> again = Reloaded(codec, *store);
    const StoredObject& loaded = *tavelind::internal::ContentAccess::Object(*again, 1, 1);
    // This must stop the test, as the loop below reads every index up to kMaxCount.
    ASSERT_EQ(loaded.CurrentObjectPropertyCount(), tavelind::kMaxCount) << codec.name;
    int different = 0;  // compared directly: a printed observation would be hundreds of megabytes
    for (int p = 1; p <= tavelind::kMaxCount; ++p) {
      const auto at = static_cast<int16_t>(p);
      const Variant& value = loaded.PropertyValueAt(at);
      // The order of the conditions matters: is_string() is asked before string() is called on the
      // loaded value.
      if (loaded.PropertyNameAt(at) != object->PropertyNameAt(at) || !value.is_string() ||
          value.string() != object->PropertyValueAt(at).string())
        ++different;
    }
    EXPECT_EQ(different, 0) << codec.name;
  }
}

// Texts of every length around the sizes the binary form's text steps take
// (0 to 40 units), all units below 256 or one unit of 256 or more at each
// place: each comes back unit for unit, and only the wide ones take two
// bytes a unit.
TEST(RoundTrip, TextsOfEveryLengthComeBackNarrowOrWide) {
  // With an empty name and an empty value, the size of this store is the fixed cost to which the
  // sizes below are compared.
  Ref<clsKestrum> empty = StoreOf({Variant(u"")});
  empty->clsObject()->SetPropertyName(u"", 1);
  const size_t empty_size = tavelind::SaveStoreToBytes(*empty).size();
  for (size_t length = 0; length <= 40; ++length) {
    std::u16string narrow(length, u'\0');
    // The units start 200, 237, 18, so they fall on both sides of 128 while each still fits in one
    // byte. As 37 is odd, no unit repeats within the 40 places.
    for (size_t i = 0; i < length; ++i) narrow[i] = static_cast<char16_t>((i * 37 + 200) % 256);
    // The narrow text must stay first, because the size check tells it from the others by its
    // position. A length of 3 gives four texts: this one and one for each wide place.
    std::vector<std::u16string> texts = {narrow};
    for (size_t wide_at = 0; wide_at < length; ++wide_at) {
      std::u16string text = narrow;
      // 0x100 is the smallest unit that does not fit in a byte and 0xFFFF the largest unit there
      // is; even and odd places take turns with them.
      text[wide_at] = static_cast<char16_t>(wide_at % 2 == 0 ? 0x100 : 0xFFFF);
      texts.push_back(text);
    }
    for (const std::u16string& text : texts) {
      Ref<clsKestrum> store = StoreOf({Variant(text)});
      store->clsObject()->SetPropertyName(text, 1);
      const std::vector<uint8_t> bytes = tavelind::SaveStoreToBytes(*store);
      // Comparing addresses works because `text` is a reference into the vector, not a copy.
      const size_t units = &text == &texts[0] ? 1 : 2;
      // The factor 2 is there because the text is stored as name and as value. At length 5 a
      // narrow text adds 2 * 1 * 5 = 10 bytes and a wide one 20. The equality also requires that
      // whatever surrounds a text takes the same room at 40 units as at none.
      EXPECT_EQ(bytes.size(), empty_size + 2 * units * length) << length << ": " << Units(text);
      Ref<clsKestrum> again = clsKestrum::Create();
      tavelind::LoadStoreFromBytes(*again, bytes);
      EXPECT_EQ(Observe(*again), Observe(*store)) << length << ": " << Units(text);
    }
  }
}

// A JSON string's escapes are the text's UTF-16 code units, paired or not,
// and the text then exports and imports again unchanged.
struct EscapedText {
  const char* label;
  const char* json;  // between the quotes
  // The UTF-16 units expected after the import.
  std::u16string units;
};

// The raw literals leave the backslashes for the JSON reader, while the compiler resolves the
// escapes in the u"" literals. Entries with UTF-8 bytes use ordinary literals, so there a JSON
// escape needs a doubled backslash. The NUL entry passes its length, without which the expected
// text would be empty.
const EscapedText kEscapedTexts[] = {
    {"lone high surrogate", R"(a\uD800z)", u"a\xD800z"},
    {"lone low surrogate", R"(\uDC00)", u"\xDC00"},
    {"reversed pair", R"(\uDC00\uD800)", u"\xDC00\xD800"},
    {"high surrogate before a plain character", R"(\udbff\u0041)", u"\xDBFF\x41"},
    {"escaped pair", R"(\uD83D\uDE00)", u"\xD83D\xDE00"},
    {"astral character as UTF-8", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"NUL", R"(\u0000x\u0000)", std::u16string(u"\0x\0", 3)},
    {"BMP escapes, either case", R"(\u00e9\u4E2D\uFFFF)", u"\xE9\x4E2D\xFFFF"},
    {"BMP as UTF-8", "\xC3\xA9\xE4\xB8\xAD", u"\xE9\x4E2D"},
    {"short escapes", R"(\"\\\/\b\f\n\r\t)", u"\"\\/\b\f\n\r\t"},
    {"escapes between UTF-8", "\xC3\xA9\\uDFFF\xC3\xA9", u"\xE9\xDFFF\xE9"},
    {"empty", "", u""},
};

// Both arguments are pasted between quotes as they are, so they must already be valid inside a
// JSON string; a bare quote would end it early. The cursor's counts of 1 agree with the one type
// and one object written here.
std::string DocumentWithText(const std::string& name, const std::string& text) {
  return R"({"format":"tavelind-store","version":1,"types":[[{"count":1,"properties":[)"
         R"({"name":")" + name + R"(","value":{"kind":"string","text":")" + text +
         R"("}}]}]],"cursor":{"typeCount":1,"currentTypeObjectsCount":1,"currentTypeIndex":1,)"
         R"("currentObjectIndex":1,"errorCode":0,"current":{"in":"none"}}})";
}

TEST(RoundTrip, JsonStringEscapesAreTheTextsCodeUnits) {
  for (const EscapedText& c : kEscapedTexts) {
    Ref<clsKestrum> store = clsKestrum::Create();
    // The same text serves as name and value, so both places where a string is read are covered.
    tavelind::ImportStoreJson(*store, DocumentWithText(c.json, c.json));
    const StoredObject& object = *tavelind::internal::ContentAccess::Object(*store, 1, 1);
    EXPECT_EQ(Units(object.PropertyNameAt(1)), Units(c.units)) << c.label;
    ASSERT_TRUE(object.PropertyValueAt(1).is_string()) << c.label;
    EXPECT_EQ(Units(object.PropertyValueAt(1).string()), Units(c.units)) << c.label;
    const std::string exported = tavelind::ExportStoreJson(*store);
    Ref<clsKestrum> again = clsKestrum::Create();
    tavelind::ImportStoreJson(*again, exported);
    EXPECT_EQ(Observe(*again), Observe(*store)) << c.label;
    // The second export is compared with the first, not with the handwritten document, because
    // JSON can spell one text in several ways.
    EXPECT_EQ(tavelind::ExportStoreJson(*again), exported) << c.label;
  }
}

// Builds a store whose values refer to its own objects.
Ref<clsKestrum> StoreWithReferences() {
  // The result has objects 1.1 and 1.2 in type 1 and 2.1 in type 2. Some references form cycles,
  // such as 1.1 holding itself, so a test that uses this store calls DropReferences on it and on
  // its reloaded copy when done.
  Ref<clsKestrum> store = clsKestrum::Create();
  store->AddNew();
  store->AddNew(1, 1);
  store->AddNew(1, 2);
  store->AddNew();
  store->AddNew(2, 1);
  const auto object = [&](int t, int o) { return tavelind::internal::ContentAccess::Object(*store, t, o); };
  object(1, 1)->CurrentObjectPropertyCount(3);
  // 2.1 comes after 1.1 in the store, so a loader that goes through the objects in order meets
  // this reference before its target.
  object(1, 1)->SetPropertyValue(ReferenceTo(*store, 2, 1), 1);        // forward
  object(1, 1)->SetPropertyValue(ReferenceTo(*store, 2, 1, true), 2);  // the same, as IUnknown
  object(1, 1)->SetPropertyValue(ReferenceTo(*store, 1, 1), 3);        // itself
  object(2, 1)->CurrentObjectPropertyCount(3);
  object(2, 1)->SetPropertyValue(ReferenceTo(*store, 1, 2), 1);        // backward
  // In arrays: of references, and of variants holding them.
  object(2, 1)->SetPropertyValue(Array(VT_UNKNOWN, {{2, 0}}, {ReferenceTo(*store, 1, 1, true), ReferenceTo(*store, 2, 1)}), 2);
  // The lower bound 5 puts the reference at index 5 and the string at 6, so references must be
  // recognised element by element.
  object(2, 1)->SetPropertyValue(Array(VT_VARIANT, {{2, 5}}, {ReferenceTo(*store, 1, 2), Variant(u"not one")}), 3);
  // The last object added was 2.1; moving the cursor to 1.2 exposes a load that simply leaves it
  // on the last object.
  store->Choose(1, 2);
  return store;
}

TEST(RoundTrip, ReferencesNameTheLoadedObjectsAndKeepIdentity) {
  for (const Codec& codec : kCodecs) {
    Ref<clsKestrum> store = StoreWithReferences();
    Ref<clsKestrum> again = Reloaded(codec, *store);
    EXPECT_EQ(Observe(*again), Observe(*store)) << codec.name;
    const auto value = [&](int t, int o, int16_t p) {
      // The lambda returns a plain copy of the VARIANT, which takes no reference of its own, so
      // its pointers are good only while `again` still holds the values.
      return tavelind::internal::ContentAccess::Object(*again, t, o)->PropertyValueAt(p).raw();
    };
    EXPECT_EQ(value(1, 1, 1).vt, VT_DISPATCH);
    EXPECT_EQ(value(1, 1, 2).vt, VT_UNKNOWN);
    // Two values naming one object name one object, and it answers as that object.
    EXPECT_EQ(static_cast<void*>(value(1, 1, 1).pdispVal), static_cast<void*>(value(1, 1, 2).punkVal));
    // This value was stored as a dispatch reference, but IDispatch derives from IUnknown and the
    // two pointers share the union's storage, so punkVal reads the same address.
    IUnknown* loaded = value(2, 1, 1).punkVal;
    IDispatch* face = FaceOf(tavelind::internal::ContentAccess::Object(*again, 1, 2));
    EXPECT_EQ(static_cast<void*>(loaded), static_cast<void*>(face));
    // FaceOf hands out a counted reference, which has to be given back here.
    face->Release();
    // The loaded store's values refer to none of the saved store's objects.
    EXPECT_NE(Whose(*store, value(1, 1, 1).pdispVal), "object 2.1");
    DropReferences(*store);
    DropReferences(*again);
  }
}

// Stores whose cursor stands in each place it can.
struct CursorCase {
  const char* label;
  // The lambdas in the table capture nothing, so they convert to this plain function pointer. Each
  // is run on a new store from StoreWithReferences and may rely on its objects 1.1, 1.2 and 2.1.
  void (*arrange)(clsKestrum& store);
};

const CursorCase kCursorCases[] = {
    {"on an object", [](clsKestrum& s) { s.Choose(2, 1); }},
    {"after a refused Choose, with its code",
     [](clsKestrum& s) {
       tavelind::testing::BoxRecorder boxes;
       // Type 2 has a single object, so index 3 names none.
       s.Choose(2, 3, Variant(int16_t{5}));
     }},
    {"detached with properties of its own",
     [](clsKestrum& s) {
       s.Choose(1, 1, Variant::Null());
       s.clsObject()->CurrentObjectPropertyCount(2);
       s.clsObject()->SetPropertyName(u"alone", 1);
       // The detached object points back into the store, so references must also be resolved for
       // an object that belongs to no type.
       s.clsObject()->SetPropertyValue(ReferenceTo(s, 1, 2), 2);
     }},
    {"detached with a refused count",
     [](clsKestrum& s) {
       tavelind::testing::BoxRecorder boxes;
       s.Choose(1, 1, Variant::Null());
       s.clsObject()->CurrentObjectPropertyCount(-4);
     }},
    {"no current object", [](clsKestrum& s) { s.clsObject(nullptr); }},
    {"an object of the store set as current, the cursor elsewhere",
     [](clsKestrum& s) {
       s.Choose(1, 1);
       // The indexes stay at 1.1 while the current object is 2.1, so neither can be worked out
       // from the other when loading.
       s.clsObject(tavelind::internal::ContentAccess::Object(s, 2, 1));
     }},
    {"after a new type", [](clsKestrum& s) { s.AddNew(); }},
    {"an object whose count was refused",
     [](clsKestrum& s) {
       tavelind::testing::BoxRecorder boxes;
       s.Choose(1, 2);
       s.clsObject()->CurrentObjectPropertyCount(0);
     }},
};

TEST(RoundTrip, TheCursorComesBackWhereverItStands) {
  for (const Codec& codec : kCodecs) {
    for (const CursorCase& c : kCursorCases) {
      // The store is built anew for every case because arrange changes it.
      Ref<clsKestrum> store = StoreWithReferences();
      c.arrange(*store);
      Ref<clsKestrum> again = Reloaded(codec, *store);
      EXPECT_EQ(Observe(*again), Observe(*store)) << codec.name << ": " << c.label;
      DropReferences(*store);
      DropReferences(*again);
    }
  }
}

TEST(RoundTrip, TheLoadedStoreAnswersOperationsAsTheSavedOne) {
  tavelind::testing::BoxRecorder boxes;
  for (const Codec& codec : kCodecs) {
    Ref<clsKestrum> store = StoreOf({Variant(u"red"), Variant(int32_t{7}), Variant(u"blue")});
    store->AddNew();
    store->AddNew(2, 1);
    store->Choose(1, 1);
    Ref<clsKestrum> again = Reloaded(codec, *store);
    std::string results[2];
    int i = 0;
    // The saved store goes first and fills results[0]; the loaded one then fills results[1]. Both
    // get the same calls in the same order, since each call works on what the ones before it left
    // behind.
    for (clsKestrum* s : {store.get(), again.get()}) {
      results[i] += std::to_string(s->Search(Variant(u"blue"))) + " ";
      results[i] += std::to_string(s->AddNew(0, 0)) + " ";
      results[i] += std::to_string(s->Move(1, 0, 3, 0)) + " ";
      results[i] += std::to_string(s->Delete(2, 4)) + " ";
      results[i] += std::to_string(s->Choose(5, 1));
      ++i;
    }
    EXPECT_EQ(results[1], results[0]) << codec.name;
    // Equal answers are not enough: the calls must also have left both stores with the same
    // content and cursor.
    EXPECT_EQ(Observe(*again), Observe(*store)) << codec.name;
  }
}

// data/every-kind-v1.tvs is what the format's first writer wrote of a store
// holding every value kind, names narrow and wide, references and a
// detached current object; data/every-kind-v1.json is the JSON form of the
// same store, written at the same time.
TEST(RoundTrip, AVersion1FileLoadsToTheContentItWasWrittenFrom) {
  const std::vector<uint8_t> v1 = DataFile("every-kind-v1.tvs");
  const std::vector<uint8_t> json = DataFile("every-kind-v1.json");
  ASSERT_FALSE(v1.empty());
  ASSERT_FALSE(json.empty());
  // Makes sure the data file really is in version 1, as a file rewritten in a later version would
  // no longer test the old reader.
  EXPECT_EQ(tavelind::CheckStoreBytes(v1).format_version, 1u);
  Ref<clsKestrum> expected = clsKestrum::Create();
  // The JSON bytes are passed as a view of pointer and length, so `json` has to outlive the call.
  tavelind::ImportStoreJson(*expected, {reinterpret_cast<const char*>(json.data()), json.size()});
  Ref<clsKestrum> loaded = clsKestrum::Create();
  tavelind::LoadStoreFromBytes(*loaded, v1);
  EXPECT_EQ(Observe(*loaded), Observe(*expected));

  // Saved again it is written in the current version, and holds the same.
  const std::vector<uint8_t> saved = tavelind::SaveStoreToBytes(*loaded);
  EXPECT_EQ(tavelind::CheckStoreBytes(saved).format_version, tavelind::kStoreFormatVersion);
  EXPECT_LT(saved.size(), v1.size());
  Ref<clsKestrum> again = clsKestrum::Create();
  tavelind::LoadStoreFromBytes(*again, saved);
  EXPECT_EQ(Observe(*again), Observe(*expected));
  // Loading and saving again must give identical bytes, so the written form depends on the content
  // and not on how the store was built.
  EXPECT_EQ(tavelind::SaveStoreToBytes(*again), saved);
  for (clsKestrum* store : {expected.get(), loaded.get(), again.get()}) DropReferences(*store);
}

TEST(RoundTrip, AnEmptyStore) {
  for (const Codec& codec : kCodecs) {
    Ref<clsKestrum> store = clsKestrum::Create();
    // Reloaded's target already has a type and an object, so loading nothing has to remove both.
    EXPECT_EQ(Observe(*Reloaded(codec, *store)), Observe(*store)) << codec.name;
  }
}

}  // namespace
}  // namespace persist_test
