/*
 * Checks that a ValueView stands in for the Variant it views: it compares alike, shows the same
 * kind and content, and can be turned back into an equal Variant. One list of labelled sample
 * values feeds the first two tests, once viewed directly and once through the properties of a
 * stored object. Comparisons are turned into words first, so that a type mismatch can be matched
 * like any other answer. The last test checks addresses, to show that strings are viewed without
 * being copied.
 */
#include "tavelind/value_view.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fake_object.h"
#include "tavelind/errors.h"
#include "tavelind/stored_object.h"
#include "tavelind/variant_equality.h"

namespace tavelind {
namespace {

using automation_testing::FakeUnknown;

// A VT_BSTR whose pointer is null, which by COM convention reads as an empty string. It is a case
// apart from "" because the view is not expected to show it as text.
Variant NullString() {
  VARIANT raw{};
  raw.vt = VT_BSTR;
  raw.bstrVal = nullptr;
  return Variant::Adopt(raw);
}

// A one-dimensional array of VT_I4 with lower bound 0, so the index starts at 0 and {1, 2} fills
// elements 0 and 1. The array goes to the returned Variant and is not destroyed here.
Variant Vector(std::initializer_list<int32_t> items) {
  VARIANT raw{};
  raw.vt = VT_ARRAY | VT_I4;
  raw.parray = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(items.size()));
  LONG at = 0;
  for (int32_t item : items) {
    SafeArrayPutElement(raw.parray, &at, &item);
    ++at;
  }
  return Variant::Adopt(raw);
}

// A reference to `target`, which must outlive it.
Variant Reference(VARTYPE vt, void* target) {
  VARIANT raw{};
  raw.vt = static_cast<VARTYPE>(VT_BYREF | vt);
  raw.byref = target;
  return Variant::Adopt(raw);  // owns nothing
}

// Turns the three possible ends of a comparison into text, so that one EXPECT_EQ can match a
// thrown mismatch as well as a result. Other exceptions are not caught.
std::string Outcome(auto&& compare) {
  try {
    return compare() ? "equal" : "not equal";
  } catch (const TypeMismatchError&) {
    return "type mismatch";
  }
}

struct Named {
  const char* label;
  Variant value;
};

// Every kind a stored value can be, and then some items only a caller gives.
std::vector<Named> Values(IUnknown* one, IUnknown* other) {
  // A decimal is its integer divided by ten to the power of scale: 1 with scale 1 is 0.1.
  DECIMAL one_tenth{};
  one_tenth.Lo64 = 1;
  one_tenth.scale = 1;
  std::vector<Named> values;
  values.push_back({"Empty", Variant()});
  values.push_back({"Null", Variant::Null()});
  values.push_back({"\"\"", Variant(u"")});
  values.push_back({"null string", NullString()});
  values.push_back({"\"abc\"", Variant(u"abc")});
  values.push_back({"\"abd\"", Variant(u"abd")});
  values.push_back({"\"1\"", Variant(u"1")});
  values.push_back({"Integer 0", Variant(int16_t{0})});
  values.push_back({"Long 1", Variant(int32_t{1})});
  values.push_back({"double 1", Variant(1.0)});
  values.push_back({"double 0.1", Variant(0.1)});
  // Not the same number as the double above: 0.1f widened to double differs from 0.1.
  values.push_back({"single 0.1", Variant(0.1f)});
  values.push_back({"NaN", Variant(std::numeric_limits<double>::quiet_NaN())});
  // All 64 bits are set, as they are in the I8 -1 that follows, so the pair differs only by
  // signedness.
  values.push_back({"UI8 max", Variant(std::numeric_limits<uint64_t>::max())});
  values.push_back({"I8 -1", Variant(int64_t{-1})});
  values.push_back({"Byte 1", Variant(uint8_t{1})});
  values.push_back({"True", Variant::Boolean(true)});
  values.push_back({"False", Variant::Boolean(false)});
  // Currency counts ten-thousandths, so 1000 is 0.1.
  values.push_back({"currency 0.1", Variant::Currency(1000)});
  values.push_back({"date 1", Variant::Date(1)});
  values.push_back({"decimal 0.1", Variant::Decimal(one_tenth)});
  values.push_back({"error 5", Variant::Error(5)});
  values.push_back({"Missing", Variant::Missing()});
  values.push_back({"object one", Variant::Object(one)});
  values.push_back({"object other", Variant::Object(other)});
  values.push_back({"Nothing", Variant::Object(static_cast<IUnknown*>(nullptr))});
  values.push_back({"array", Vector({1, 2})});
  return values;
}

// The view answers every comparison as the Variant it views does: equal,
// not equal or a type mismatch, whatever the two kinds.
TEST(ValueView, ComparesAsTheViewedVariant) {
  // Declared before the lists that refer to them, so they are destroyed after those lists.
  FakeUnknown one, other;
  one.kept = other.kept = 1;
  const std::vector<Named> values = Values(&one, &other);
  // The target of two references below, directly and through text_abc; it has to stay allocated
  // until the last comparison is done.
  BSTR abc = SysAllocString(u"abc");
  VARIANT long_one{};
  long_one.vt = VT_I4;
  long_one.lVal = 1;
  VARIANT text_abc{};
  text_abc.vt = VT_BSTR;
  text_abc.bstrVal = abc;
  BSTR no_text = nullptr;
  std::vector<Named> items = Values(&one, &other);
  items.push_back({"reference to \"abc\"", Reference(VT_BSTR, &abc)});
  items.push_back({"reference to a null string", Reference(VT_BSTR, &no_text)});
  items.push_back({"reference to a variant \"abc\"", Reference(VT_VARIANT, &text_abc)});
  items.push_back({"reference to a variant 1", Reference(VT_VARIANT, &long_one)});
  items.push_back({"null reference", Reference(VT_BSTR, nullptr)});
  // Compares each of the 27 values with the same 27 kinds and five references, 864 pairs in all.
  // The answer expected is whatever VariantEquals gives for the pair, so no table of results is
  // needed.
  for (const Named& value : values) {
    const ValueView view = ValueView::Of(value.value);
    for (const Named& item : items) {
      EXPECT_EQ(Outcome([&] { return ValueEquals(view, item.value); }),
                Outcome([&] { return VariantEquals(value.value, item.value); }))
          << value.label << " against " << item.label;
    }
  }
  // Freed once, here: text_abc only borrows the pointer and is never cleared.
  SysFreeString(abc);
}

enum class Form { kText, kScalar, kHeld };

// Text is asked for first; of the other views, one that holds no Variant is a scalar.
Form FormOf(const ValueView& view) {
  if (view.is_text()) return Form::kText;
  return view.held() == nullptr ? Form::kScalar : Form::kHeld;
}

// What a view shows of each kind, read from a stored object, and a Variant
// made from it that is the value again.
TEST(ValueView, ShowsEachKindAndCopiesItOut) {
  FakeUnknown one, other;
  one.kept = other.kept = 1;
  const std::vector<Named> values = Values(&one, &other);
  const Ref<StoredObject> object = StoredObject::Create();
  object->SetFaultMode(FaultMode::kRaise);
  // The count is set before the values, which go to positions 1 to 27, one above their index in
  // the list.
  object->CurrentObjectPropertyCount(static_cast<int16_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i)
    object->SetPropertyValue(values[i].value, static_cast<int16_t>(i + 1));
  for (size_t i = 0; i < values.size(); ++i) {
    const Variant& value = values[i].value;
    const ValueView view = object->PropertyViewAt(static_cast<int16_t>(i + 1));
    const VARTYPE vt = value.vt();
    // A null string fails the first test and is sorted by its kind instead.
    const Form expected = vt == VT_BSTR && value.raw().bstrVal != nullptr ? Form::kText
                          : ValueView::IsScalar(vt)                       ? Form::kScalar
                                                                          : Form::kHeld;
    EXPECT_EQ(view.vt(), vt) << values[i].label;
    EXPECT_EQ(FormOf(view), expected) << values[i].label;
    EXPECT_EQ(view.string(), value.string()) << values[i].label;
    if (expected == Form::kScalar) {
      const VARIANT bits = view.scalar();
      EXPECT_EQ(bits.vt, vt) << values[i].label;
      // Compared as a 64-bit integer, so NaN matches itself, and for kinds narrower than eight
      // bytes the rest of the field has to match too.
      EXPECT_EQ(bits.llVal, value.raw().llVal) << values[i].label;
    }
    if (expected == Form::kHeld) {
      // The address must be that of the object's own Variant, not of an equal copy.
      EXPECT_EQ(view.held(), &object->PropertyValueAt(static_cast<int16_t>(i + 1)));
    }
    // The copy is the value again: same kind, and equal where the rule can
    // compare the kind at all.
    const Variant copy = view.ToVariant();
    EXPECT_EQ(copy.vt(), vt) << values[i].label;
    EXPECT_EQ(Outcome([&] { return VariantEquals(copy, value); }),
              Outcome([&] { return VariantEquals(value, value); }))
        << values[i].label;
  }
}

// A string kept in the object's text is seen in place: the view's units are
// the object's own, and a longer string than the text holds is seen too.
TEST(ValueView, SeesStringsWhereTheObjectKeepsThem) {
  const Ref<StoredObject> object = StoredObject::Create();
  object->CurrentObjectPropertyCount(2);
  const std::u16string long_text(5000, u'x');
  object->SetPropertyText(u"short", 1);
  object->SetPropertyText(long_text, 2);
  for (int16_t p = 1; p <= 2; ++p) {
    const ValueView view = object->PropertyViewAt(p);
    ASSERT_TRUE(view.is_text()) << p;
    // Equal text would not prove this, since a copy has it too; only the same address shows that
    // the view reads the object's own units.
    EXPECT_EQ(view.string().data(), object->PropertyValueAt(p).string().data()) << p;
  }
  EXPECT_EQ(object->PropertyViewAt(1).string(), u"short");
  EXPECT_EQ(object->PropertyViewAt(2).string(), long_text);
}

}  // namespace
}  // namespace tavelind
