// Arrays and the limits of a store file: what the store takes saves in both
// forms and loads back equal; what a reader refuses, no writer writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../array_limit_cases.h"
#include "../box_recorder.h"
#include "persist/store_access.h"
#include "persist_support.h"

namespace persist_test {
namespace {

using tavelind::testing::ArrayLimitCase;
using tavelind::testing::MakeArray;

// Saves and loads a store that holds `value`; true when it was taken, and
// then the loaded store must be the saved one.
bool TakenAndKept(const Variant& value, const std::string& label) {
  Ref<clsKestrum> store = StoreOf({Variant(u"first")});
  try {
    store->clsObject()->SetPropertyValue(value, 1);
  } catch (const tavelind::AutomationError& e) {
    EXPECT_EQ(e.code(), tavelind::kBadVariableTypeStatus) << label;
    return false;
  }
  const std::string saved = Observe(*store);
  for (const Codec& codec : kCodecs) {
    Ref<clsKestrum> again = clsKestrum::Create();
    try {
      codec.round_trip(*store, *again);
      EXPECT_EQ(Observe(*again), saved) << codec.name << ": " << label;
    } catch (const std::exception& e) {
      ADD_FAILURE() << codec.name << ": " << label << ": " << e.what();
    }
  }
  return true;
}

TEST(ArrayLimits, EachArrayAtALimitSavesAndLoadsInBothForms) {
  tavelind::testing::BoxRecorder boxes;
  for (const ArrayLimitCase& c : tavelind::testing::AtTheLimits()) {
    VARIANT raw = c.make();
    EXPECT_TRUE(TakenAndKept(Variant::Adopt(raw), c.label)) << c.label;
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

// Arrays of every element kind, shape and nesting near the limits, some
// labelled with a kind that is not their own: whichever the store takes,
// both forms give back equal.
TEST(ArrayLimits, EveryArrayTheStoreTakesSavesAndLoadsBackEqual) {
  const VARTYPE kinds[] = {VT_I1,  VT_UI1,  VT_I2,   VT_UI2,  VT_I4,     VT_UI4,  VT_INT,
                           VT_UINT, VT_I8,  VT_UI8,  VT_R4,   VT_R8,     VT_CY,   VT_DATE,
                           VT_BOOL, VT_ERROR, VT_DECIMAL, VT_BSTR, VT_VARIANT};
  std::mt19937 random(20240611);
  const auto pick = [&](int below) { return static_cast<int>(random() % below); };
  // A random array `depth` arrays down; leaves are small numbers or strings.
  std::function<VARIANT(int)> make = [&](int depth) -> VARIANT {
    const VARTYPE own = kinds[pick(std::size(kinds))];
    std::vector<SAFEARRAYBOUND> bounds;
    const int shape = pick(8);
    if (shape == 0) {
      bounds.assign(63 + static_cast<size_t>(pick(3)), SAFEARRAYBOUND{1, 0});
    } else if (shape == 1) {
      bounds = {{0, 0}, {65536, 0}, {static_cast<ULONG>(32767 + pick(3)), 0}};
    } else {
      for (int d = 0, n = 1 + pick(3); d < n; ++d)
        bounds.push_back({static_cast<ULONG>(pick(3)), static_cast<LONG>(pick(5)) - 2});
    }
    std::vector<Variant> cells;
    size_t count = 1;
    for (const SAFEARRAYBOUND& b : bounds) count *= b.cElements;
    for (size_t i = 0; i < count; ++i) {
      if (own == VT_VARIANT && depth < 18 && pick(2) == 0) {
        VARIANT inner = make(depth + 1);
        cells.push_back(Variant::Adopt(inner));
      } else if (own == VT_BSTR || (own == VT_VARIANT && pick(2) == 0)) {
        cells.emplace_back(u"s" + std::u16string(1, char16_t(u'a' + pick(26))));
      } else {
        VARIANT number;
        VariantInit(&number);
        number.vt = own == VT_VARIANT ? VARTYPE(VT_I2) : own;
        number.llVal = pick(1000);
        if (own == VT_DECIMAL) number.decVal.Lo64 = pick(1000), number.vt = VT_DECIMAL;
        cells.push_back(Variant::Adopt(number));
      }
    }
    VARIANT array = MakeArray<Variant>(own, bounds, cells);
    // One in six says a kind that is not the array's own.
    if (pick(6) == 0) array.vt = static_cast<VARTYPE>(VT_ARRAY | kinds[pick(std::size(kinds))]);
    return array;
  };
  int taken = 0, refused = 0;
  for (int i = 0; i < 300; ++i) {
    VARIANT raw = make(1);
    const Variant value = Variant::Adopt(raw);
    if (TakenAndKept(value, "array " + std::to_string(i))) ++taken;
    else ++refused;
  }
  EXPECT_GT(taken, 100);
  EXPECT_GT(refused, 10);
}

// Put in place past the store's own check, as a load does, what a reader
// refuses is refused by both writers, which write nothing.
TEST(ArrayLimits, TheWritersRefuseWhatTheReadersRefuse) {
  for (const ArrayLimitCase& c : tavelind::testing::PastTheLimits()) {
    SCOPED_TRACE(c.label);
    Ref<clsKestrum> store = StoreOf({Variant(u"first"), Variant(u"second")});
    VARIANT raw = c.make();
    tavelind::persist::StoreAccess::SetValue(*store->clsObject()->AsStored(), 2,
                                             Variant::Adopt(raw));
    EXPECT_THROW(tavelind::SaveStoreToBytes(*store), tavelind::UnsavableValueError);
    EXPECT_THROW(tavelind::ExportStoreJson(*store), tavelind::UnsavableValueError);
  }
}

}  // namespace
}  // namespace persist_test
