// The model-based test's steps, their generator and the runner that applies
// each step to the library and to the model and compares everything after
// it. Shared by the test and by the fuzz target that drives it from bytes.
#ifndef TAVELIND_TESTS_MODEL_MODEL_RUNNER_H_
#define TAVELIND_TESTS_MODEL_MODEL_RUNNER_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../array_values.h"
#include "../box_recorder.h"
#include "content_access.h"
#include "model_driver.h"
#include "model_store.h"
#include "tavelind/tavelind.h"

namespace model {

using tavelind::Ref;
using tavelind::Variant;
using tavelind::testing::CxxDriver;
using tavelind::testing::Driver;

// Generates random calls and checks the library against a reference model, one step at a time.
// Generator reads the model's present size and contents to draw a Step from a Source;
// Runner::Apply carries it out through a Driver on the library and directly on model::Store, then
// compares results, faults, message boxes, reachable contents and object identity. ToVariant and
// FromVariant translate values between the two sides, and Show renders steps and values for
// reports. Runner keeps held objects and the last step's identities between calls, so steps depend
// on those before them and a run can be repeated only in the same order.
inline constexpr int kHeldSlots = 3;
// Outside the slot numbers 0 to 2, so one int can say either the current object or a slot.
inline constexpr int kCurrent = -1;

// The copy clang writes for the arrays below names its index __i0.
struct Step {  // NOLINT(bugprone-reserved-identifier,readability-identifier-naming)
  // The order is tied to the weights in Generator::Next, which casts an index in that table to Op.
  // A new operation needs a weight at the same place, and a case in Show, Next and Execute.
  enum Op {
    kAddNew, kChoose, kDelete, kSearch, kCopy, kMove,
    kSetCount, kSetName, kSetValue, kGetName, kGetValue, kGetCount,
    kHold,     // slot := the current object
    kNewHeld,  // slot := an object the caller creates
    kPut,      // the current object := slot
    kFill,     // count a[0], then every position named s[j] and valued v[j]
    kFaultMode,  // the store's fault mode := a[0] (0 box, 1 raise, 2 quiet)
  };
  Op op;
  // Hold, NewHeld and Put index the held arrays with this directly, without Resolve, so for them
  // it must be a slot number and not the default.
  int target = kCurrent;  // object operations: the current object or a held slot
  // AddNew, Choose and Delete take a type position and then an object position; Copy and Move take
  // two such pairs. Search uses three entries as its starting type, object and property.
  int16_t a[4] = {0, 0, 0, 0};
  // Search fills the first three, Choose and SetValue the first. Fill may use four, which is why
  // its count must not go above 4: it indexes both v and s.
  Value v[4];
  std::u16string s[4];  // Search: three names and the direction; Copy/Move: s[3] the option
  // The answer given to boxes during this step, on both sides alike; false means Cancel.
  bool answer_ok = true;
};

inline std::string Utf8(const std::u16string& text) {
  std::string out = "\"";
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += char(c);
    } else {
      // Room for the backslash, the u, four hex digits and the terminating zero, seven bytes in
      // total.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
      out += buf;
    }
  }
  return out + "\"";
}

// Names the kind beside the number, because int16 1 and double 1 are different results to the
// comparison's reader.
inline std::string Show(const Value& v) {
  std::ostringstream out;
  switch (v.kind) {
    case Value::kEmpty: return "Empty";
    case Value::kNull: return "Null";
    case Value::kMissing: return "Missing";
    case Value::kInt16: out << "int16 " << v.number; break;
    case Value::kInt32: out << "int32 " << v.number; break;
    case Value::kInt8: out << "int8 " << v.number; break;
    case Value::kByte: out << "byte " << v.number; break;
    case Value::kUInt16: out << "uint16 " << v.number; break;
    case Value::kUInt32: out << "uint32 " << v.number; break;
    case Value::kSingle: out << "single " << v.number; break;
    case Value::kCurrency: out << "currency " << v.number; break;
    case Value::kDouble: out << "double " << v.number; break;
    case Value::kBool: return v.number ? "True" : "False";
    case Value::kString: return Utf8(v.text);
    case Value::kError: out << "error " << int32_t(v.number); break;
    // For an array, number is the lower bound and not a value. Two elements from 0 print as "Array
    // from 0 (int16 1, True)".
    case Value::kArray:
      out << "Array from " << v.number << " (";
      for (size_t i = 0; i < v.elements.size(); ++i) out << (i ? ", " : "") << Show(v.elements[i]);
      out << ")";
      break;
  }
  return out.str();
}

// Writes the step as the call a script would make, with the arguments in the order of the method's
// parameters rather than of the Step's arrays.
inline std::string Show(const Step& s) {
  std::ostringstream out;
  const std::string who = s.target == kCurrent ? "clsObject" : "held[" + std::to_string(s.target) + "]";
  switch (s.op) {
    case Step::kAddNew: out << "AddNew(" << s.a[0] << ", " << s.a[1] << ")"; break;
    case Step::kChoose:
      out << "Choose(" << s.a[0] << ", " << s.a[1] << ", " << Show(s.v[0]) << ")";
      break;
    case Step::kDelete: out << "Delete(" << s.a[0] << ", " << s.a[1] << ")"; break;
    case Step::kSearch:
      // The direction sits in s[3] but is printed between the first criterion and the other two,
      // where Search takes it.
      out << "Search(" << Show(s.v[0]) << ", " << Utf8(s.s[0]) << ", " << s.a[0] << ", " << s.a[1]
          << ", " << s.a[2] << ", " << Utf8(s.s[3]) << ", " << Show(s.v[1]) << ", " << Utf8(s.s[1])
          << ", " << Show(s.v[2]) << ", " << Utf8(s.s[2]) << ")";
      break;
    case Step::kCopy:
    case Step::kMove:
      out << (s.op == Step::kCopy ? "Copy(" : "Move(") << s.a[0] << ", " << s.a[1] << ", "
          << s.a[2] << ", " << s.a[3] << ", " << Utf8(s.s[3]) << ")";
      break;
    case Step::kSetCount: out << who << ".CurrentObjectPropertyCount = " << s.a[0]; break;
    case Step::kSetName: out << who << ".SetPropertyName(" << Utf8(s.s[0]) << ", " << s.a[0] << ")"; break;
    case Step::kSetValue: out << who << ".SetPropertyValue(" << Show(s.v[0]) << ", " << s.a[0] << ")"; break;
    case Step::kGetName: out << who << ".GetPropertyName(" << s.a[0] << ")"; break;
    case Step::kGetValue: out << who << ".GetPropertyValue(" << s.a[0] << ")"; break;
    case Step::kGetCount: out << who << ".CurrentObjectPropertyCount"; break;
    case Step::kHold: out << "held[" << s.target << "] = store.clsObject"; break;
    case Step::kNewHeld: out << "held[" << s.target << "] = new clsObject"; break;
    case Step::kPut: out << "store.clsObject = held[" << s.target << "]"; break;
    case Step::kFill:
      out << who << ".CurrentObjectPropertyCount = " << s.a[0];
      // Positions are 1-based while s and v are 0-based, hence j + 1 in the text.
      for (int j = 0; j < s.a[0]; ++j) {
        out << "; SetPropertyName(" << Utf8(s.s[j]) << ", " << j + 1 << "); SetPropertyValue("
            << Show(s.v[j]) << ", " << j + 1 << ")";
      }
      break;
    case Step::kFaultMode: out << "store.FaultMode = " << s.a[0]; break;
  }
  if (!s.answer_ok) out << "   [boxes answered Cancel]";
  return out.str();
}

// FromVariant is the way back. The kind has to survive the round trip as well as the number, since
// Runner compares what it reads back with the model's Value.
inline Variant ToVariant(const Value& v) {
  switch (v.kind) {
    case Value::kEmpty: return Variant();
    case Value::kNull: return Variant::Null();
    case Value::kMissing: return Variant::Missing();
    case Value::kInt16: return Variant(int16_t(v.number));
    case Value::kInt32: return Variant(int32_t(v.number));
    case Value::kInt8: return Variant(int8_t(v.number));
    case Value::kByte: return Variant(uint8_t(v.number));
    case Value::kUInt16: return Variant(uint16_t(v.number));
    case Value::kUInt32: return Variant(uint32_t(v.number));
    case Value::kSingle: return Variant(float(v.number));
    // Currency is an integer counting ten-thousandths, so 2 becomes 20000. The cast comes before
    // the multiplication and would cut 2.5 to 2, so number has to be whole here.
    case Value::kCurrency: return Variant::Currency(int64_t(v.number) * 10000);
    case Value::kDouble: return Variant(double(v.number));
    case Value::kBool: return Variant::Boolean(v.number != 0);
    case Value::kString: return Variant(std::u16string_view(v.text));
    case Value::kError: return Variant::Error(int32_t(v.number));
    // The lower bound travels in number. Adopt hands the finished array to the returned Variant,
    // which then owns it.
    case Value::kArray: {
      std::vector<Variant> elements;
      for (const Value& e : v.elements) elements.push_back(ToVariant(e));
      VARIANT raw = tavelind::testing::MakeVector(VT_VARIANT, elements, LONG(v.number));
      return Variant::Adopt(raw);
    }
  }
  return Variant();
}

// The library's value in the model's terms; nullopt for a kind the model never stores.
inline std::optional<Value> FromVariant(const Variant& v) {
  const VARIANT& raw = v.raw();
  switch (v.vt()) {
    case VT_EMPTY: return Value::Empty();
    case VT_NULL: return Value::Null();
    case VT_I2: return Value::Int16(raw.iVal);
    case VT_I4: return Value::Int32(raw.lVal);
    case VT_I1: return Value::Number(Value::kInt8, raw.cVal);
    case VT_UI1: return Value::Number(Value::kByte, raw.bVal);
    case VT_UI2: return Value::Number(Value::kUInt16, raw.uiVal);
    case VT_UI4: return Value::Number(Value::kUInt32, raw.ulVal);
    case VT_R4: return Value::Number(Value::kSingle, raw.fltVal);
    case VT_CY:
      // A raw 20000 is 2 and is accepted; 25000, which is 2.5, has no counterpart in the model's
      // whole currency values and gives nullopt.
      if (raw.cyVal.int64 % 10000 != 0) return std::nullopt;
      // NOLINTNEXTLINE(bugprone-integer-division): exact, checked above.
      return Value::Number(Value::kCurrency, double(raw.cyVal.int64 / 10000));
    case VT_R8: return Value::Double(raw.dblVal);
    case VT_BOOL:
      // A Boolean must be exactly 0 or -1. A stored 1 would pass as true in C++, so it is turned
      // into a reported difference here.
      if (raw.boolVal != 0 && raw.boolVal != VARIANT_TRUE) return std::nullopt;
      return Value::Bool(raw.boolVal != 0);
    case VT_BSTR: return Value::String(std::u16string(v.string()));
    case VT_ARRAY | VT_VARIANT: {
      // Accepts one dimension of VARIANTs. An empty array has an upper bound one below its lower,
      // such as 0 and -1, so the loop does not run and the result is an empty Array that keeps its
      // lower bound.
      SAFEARRAY* psa = raw.parray;
      LONG lower = 0, upper = 0;
      if (SafeArrayGetDim(psa) != 1 || FAILED(SafeArrayGetLBound(psa, 1, &lower)) ||
          FAILED(SafeArrayGetUBound(psa, 1, &upper)))
        return std::nullopt;
      std::vector<Value> elements;
      for (LONG i = lower; i <= upper; ++i) {
        VARIANT element;
        if (FAILED(SafeArrayGetElement(psa, &i, &element))) return std::nullopt;
        // SafeArrayGetElement gives a copy of the element, and Adopt makes this Variant
        // responsible for freeing it.
        std::optional<Value> value = FromVariant(Variant::Adopt(element));
        // One element without a counterpart makes the whole array unrepresentable.
        if (!value) return std::nullopt;
        elements.push_back(std::move(*value));
      }
      return Value::Array(int(lower), std::move(elements));
    }
    case VT_ERROR:
      // A missing argument is itself a VT_ERROR with a special code, so it has to be recognised
      // before the general error case.
      if (v.is_missing()) return Value::Missing();
      return Value::Error(raw.scode);
    default:
      if (v.is_missing()) return Value::Missing();
      return std::nullopt;
  }
}

// --- generating steps from the model's state --------------------------------

// Where the generator's choices come from: a seeded engine in the test, the
// input's bytes in the fuzz target.
class Source {
 public:
  virtual ~Source() = default;
  // A number in lo..hi, both included.
  virtual int Uniform(int lo, int hi) = 0;
};

class SeededSource : public Source {
 public:
  // The seed fixes the engine's sequence, so a failing run can be repeated from its seed.
  explicit SeededSource(uint64_t seed) : rng_(seed) {}
  // The standard leaves open how the distribution maps engine output to the range, so one seed can
  // give different steps with another standard library. lo must not be above hi.
  int Uniform(int lo, int hi) override { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  std::mt19937_64 rng_;
};

// Holds a reference to its source, which must outlive it, and nothing else: a step follows from
// the model passed in and the numbers drawn. Adding, removing or reordering draws therefore
// changes what a given seed or input produces.
class Generator {
 public:
  explicit Generator(Source& source) : source_(source) {}

  Step Next(const model::Store& m) {
    Step s;
    s.answer_ok = Chance(90);
    const int n = m.n();
    int objects = 0;
    for (const auto& list : m.types) objects += int(list.size());
    // Beyond 30 objects or 8 types, Delete rises from weight 6 to 40 and Copy falls from 6 to 2,
    // which keeps the store small enough to compare in full after each step.
    const bool crowded = objects > 30 || n > 8;

    // Weights in the order of Step::Op.
    int weights[] = {12, 8, crowded ? 40 : 6, 14, crowded ? 2 : 6, 6, 4, 4, 6, 3, 3, 1, 2, 1, 2, 8, 1};
    // The weights add up to 87, or 117 when crowded, so Delete takes 6 steps in 87 or 40 in 117.
    int total = 0;
    for (int w : weights) total += w;
    // Ends at total - 1 so that the walk below stops inside the table. A pick of 22 loses 12 for
    // AddNew and 8 for Choose; the 2 left is under Delete's weight, so op is 2.
    int pick = Uniform(0, total - 1);
    int op = 0;
    while (pick >= weights[op]) pick -= weights[op++];
    s.op = Step::Op(op);

    // The type and object counts that the positions are drawn around.
    const int t_guess = Uniform(1, n > 0 ? n : 1);
    // Zero while there are no types. The type position of the step is drawn separately, so this
    // count may belong to another type; the object position can then be out of range in yet
    // another way.
    const int m_guess = n > 0 ? int(m.types[size_t(t_guess - 1)].size()) : 0;
    switch (s.op) {
      case Step::kAddNew:
        s.a[0] = Position(n);
        // Zero gets 35 percent here on top of the share that Position gives it, and 25 percent for
        // Delete below.
        s.a[1] = Chance(35) ? 0 : Position(m_guess);
        break;
      case Step::kChoose:
        s.a[0] = Position(n);
        s.a[1] = Position(m_guess);
        // Out of 100 draws about 80 omit the point, 10 pass Null and 10 some other value.
        s.v[0] = Chance(80) ? Value::Missing() : Chance(50) ? Value::Null() : StoredValue();
        break;
      case Step::kDelete:
        s.a[0] = Position(n);
        s.a[1] = Chance(25) ? 0 : Position(m_guess);
        break;
      case Step::kSearch:
        // The object is drawn once and shared by the three criteria. Were it drawn anew for each,
        // a search with several criteria would seldom find an object that satisfies them together.
        for (int k = 0, object = Uniform(0, 1 << 20); k < 3; ++k) {
          const model::Property* p = StoredProperty(m, object);
          // The first criterion skips the draw that omits the optional ones. With a stored
          // property at hand, three in four values are made equal to it, perhaps in another kind.
          s.v[k] = k > 0 && Chance(50) ? Value::Missing() : p && Chance(75) ? EqualValue(p->value) : StoredValue();
          // Uses the same property as the value above, so that name and value can match together.
          // With nothing stored, p is null and Name supplies the text.
          s.s[k] = Chance(60) ? u"" : p && Chance(60) ? p->name : Name();
        }
        s.a[0] = Chance(60) ? 0 : Position(n);
        s.a[1] = Chance(60) ? 0 : Position(m_guess);
        s.a[2] = Chance(60) ? 0 : Position(3);
        // The first four entries are the accepted spellings, with Up listed twice to double its
        // share. The rest differ in case or by a trailing space, to test exact matching on both
        // sides.
        s.s[3] = Pick<std::u16string>({u"", u"Down", u"Up", u"Up", u"up", u"Down ", u"DOWN"}, 90);
        break;
      case Step::kCopy:
      case Step::kMove:
        s.a[0] = Position(n);
        s.a[1] = Position(m_guess);
        s.a[2] = Position(n);
        s.a[3] = Position(m_guess);
        s.s[3] = Pick<std::u16string>(
            {u"", u"OnlyTypeIndex", u"OnlyObjectIndex", u"OnlyObjectIndex", u"onlyobjectindex",
             u" OnlyTypeIndex", u"OnlyObjectIndex "},
            92);
        break;
      case Step::kSetCount:
        s.target = Target();
        // 85 percent are usable counts of 1 to 4; the others, -2 to 0, try the refusal of a bad
        // count.
        s.a[0] = Chance(85) ? int16_t(Uniform(1, 4)) : int16_t(Uniform(-2, 0));
        break;
      case Step::kSetName:
        s.target = Target();
        s.s[0] = Name();
        s.a[0] = Position(3);
        break;
      case Step::kSetValue:
        s.target = Target();
        s.v[0] = StoredValue();
        s.a[0] = Position(3);
        break;
      case Step::kGetName:
      case Step::kGetValue:
        s.target = Target();
        s.a[0] = Position(3);
        break;
      case Step::kGetCount:
        s.target = Target();
        break;
      case Step::kFill:
        s.target = Target();
        // At most 4, the size of s and v in Step.
        s.a[0] = int16_t(Uniform(1, 4));
        for (int j = 0; j < s.a[0]; ++j) {
          s.s[j] = Name();
          s.v[j] = StoredValue();
        }
        break;
      case Step::kHold:
      case Step::kNewHeld:
      case Step::kPut:
        s.target = Uniform(0, kHeldSlots - 1);
        break;
      case Step::kFaultMode:
        s.a[0] = int16_t(Uniform(0, 2));
        break;
    }
    return s;
  }

 private:
  int Uniform(int lo, int hi) { return source_.Uniform(lo, hi); }
  bool Chance(int percent) { return Uniform(0, 99) < percent; }
  // The favoured front is the first four choices, or the whole list if it is shorter. The second
  // draw covers the whole list again, front included: Name has six entries and 85 percent, so "A"
  // or "a " comes up in 15 percent times 2/6, or 5 percent of draws.
  template <class T>
  T Pick(std::vector<T> choices, int first_percent) {
    // Mostly the well-formed choices at the front, now and then a wrong one.
    if (Chance(first_percent)) return choices[size_t(Uniform(0, 3 < int(choices.size()) ? 3 : int(choices.size()) - 1))];
    return choices[size_t(Uniform(0, int(choices.size()) - 1))];
  }
  // Mostly in range, often at the edges, sometimes far outside.
  int16_t Position(int count) {
    // One draw split into bands. With count 3: 55 percent give 1 to 3, 15 give 4, 12 give 0, 8
    // give -2 or -1, 5 a far value and 5 give 5. With count 0 the first band falls into the
    // second, so 70 percent give 1.
    const int r = Uniform(0, 99);
    if (r < 55 && count > 0) return int16_t(Uniform(1, count));
    if (r < 70) return int16_t(count + 1);
    if (r < 82) return 0;
    if (r < 90) return int16_t(Uniform(-2, -1));
    // Includes both limits of int16, where adding or subtracting 1 in 16 bits would overflow.
    static const int16_t far[] = {32767, -32768, 100, -100};
    if (r < 95) return far[Uniform(0, 3)];
    return int16_t(count + 2);
  }
  // A slot drawn here may still be empty; Runner then skips the operation on both sides.
  int Target() { return Chance(80) ? kCurrent : Uniform(0, kHeldSlots - 1); }
  std::u16string Name() { return Pick<std::u16string>({u"", u"a", u"b", u"名", u"A", u"a "}, 85); }
  Value StoredValue() {
    // Eleven equally likely outcomes, of which 8, 9 and 10 go to the default, so strings are the
    // commonest kind.
    switch (Uniform(0, 10)) {
      case 0: return Value::Empty();
      case 1: return Value::Null();
      case 2: return Value::Int16(int16_t(Uniform(-1, 2)));
      case 3: return Value::Int32(Uniform(-1, 2));
      case 4: return Value::Double(Pick<double>({0.0, 1.0, -1.0, 2.5, 2.0}, 50));
      case 5: return Value::Bool(Chance(50));
      case 6: return OtherNumber(Pick<double>({0.0, 1.0, 2.0, 2.5, -1.0}, 60));
      case 7:
        // Of the draws that land here, 60 percent become arrays, 12 percent errors (30 of the
        // remaining 40), and the other 28 fall through to a string.
        if (Chance(60)) return ArrayValue();
        if (Chance(30)) return Value::Error(Pick<int32_t>({int32_t(E_FAIL), int32_t(0x800A0009u), 0}, 90));
        [[fallthrough]];
      default:
        return Value::String(Pick<std::u16string>({u"x", u"y", u"", u"1", u"X", u"值", u"x "}, 70));
    }
  }
  // What a script's Array() gives: a few values, from 0 mostly.
  Value ArrayValue() {
    // Zero elements is a wanted case: it gives the empty array whose upper bound lies below its
    // lower.
    std::vector<Value> elements(size_t(Uniform(0, 3)));
    for (Value& e : elements) {
      e = StoredValue();
      // An element drawn as an array is replaced, which holds the nesting to one level.
      if (e.kind == Value::kArray) e = Value::Empty();  // one level
    }
    // The other 20 percent draw from -1 to 1, so 0 can come up again there.
    return Value::Array(Chance(80) ? 0 : Uniform(-1, 1), std::move(elements));
  }
  // The number in one of the less common kinds that holds it exactly.
  Value OtherNumber(double v) {
    static const Value::Kind kinds[] = {Value::kInt8, Value::kByte, Value::kUInt16,
                                        Value::kUInt32, Value::kSingle, Value::kCurrency};
    // The limit matters because a Source may go on giving the same kind. If none of eight draws
    // can hold v, it stays a double.
    for (int tries = 0; tries < 8; ++tries) {
      const Value::Kind kind = kinds[Uniform(0, 5)];
      if (Value::Holds(kind, v)) return Value::Number(kind, v);
    }
    return Value::Double(v);
  }
  // A property of one stored object (picked by `object`), so that searches find things.
  const model::Property* StoredProperty(const model::Store& m, int object) {
    // Looks at objects stored under a type, not at held ones, and leaves out those without
    // properties so that the draw below has a valid range. The pointer returned leads into the
    // model, so it is good only until the model changes.
    std::vector<const model::Object*> all;
    for (const auto& list : m.types) {
      for (const auto& obj : list) {
        if (obj->count > 0) all.push_back(obj.get());
      }
    }
    if (all.empty()) return nullptr;
    // The modulo fits one large draw to the present number of objects: with 5 objects, a draw of
    // 12 chooses index 2.
    const model::Object& chosen = *all[size_t(object) % all.size()];
    return &chosen.props[size_t(Uniform(0, chosen.count - 1))];
  }
  // Often the same value in another kind: 1 as a double, True as -1, "" as Empty.
  Value EqualValue(const Value& v) {
    // Half of the time the value is left as it is, so matches within one kind are tested as well.
    if (Chance(50)) return v;
    if (v.kind == Value::kEmpty) return Chance(50) ? Value::String(u"") : Value::Int32(0);
    if (v.kind == Value::kString && v.text.empty()) return Value::Empty();
    if (v.is_number()) {
      if (v.number == 0 && Chance(30)) return Value::Empty();
      switch (Uniform(0, 4)) {
        case 0: return Value::Double(v.number);
        // Holds is asked before the cast, so a number that int16 cannot represent is returned
        // unchanged rather than cut short.
        case 1: return Value::Holds(Value::kInt16, v.number) ? Value::Int16(int16_t(v.number)) : v;
        case 2: return Value::Holds(Value::kInt32, v.number) ? Value::Int32(int32_t(v.number)) : v;
        case 3: return OtherNumber(v.number);
        default:
          // The two numbers a Boolean can stand for: -1 becomes True and 0 becomes False.
          if (v.number == -1 || v.number == 0) return Value::Bool(v.number != 0);
          return Value::Double(v.number);
      }
    }
    return v;
  }

  Source& source_;
};

// --- running steps on both ---------------------------------------------------


using DriverFactory = std::unique_ptr<Driver> (*)();

struct Failure {
  size_t step;
  std::string what;
};

// Owns both sides and applies steps to them in the same order. After Apply has returned a
// difference the two sides may have parted, so results of further steps say little.
class Runner {
 public:
  // With search_index the store answers searches through its index.
  explicit Runner(DriverFactory driver, bool search_index = false)
      : driver_(driver()), store_(tavelind::clsKestrum::Create()) {
    store_->UseSearchIndex(search_index);
  }

  // Runs one step on both and compares; an empty string when they agree.
  std::string Apply(const Step& s) {
    // Both sides get the same answer before anything runs, since a box's answer can decide what a
    // call does. The model's list is emptied so that it holds this step's boxes alone.
    boxes_.set_answer(s.answer_ok ? IDOK : IDCANCEL);
    model_.answer_ok = s.answer_ok;
    model_.boxes.clear();
    std::ostringstream diff;
    try {
      Execute(s, diff);
    } catch (const std::exception& e) {
      // Exceptions that the step does not expect, such as a failed Invoke or a result of the wrong
      // kind, end up here and become a difference instead of ending the run.
      diff << "the library threw: " << e.what() << "\n";
    }
    // Returns before boxes and state are compared, so the report names the call that differed and
    // not what followed from it.
    if (!diff.str().empty()) return diff.str();
    // Has to come before CompareState, which reads properties from the library and then requires
    // that those reads showed no boxes.
    CompareBoxes(diff);
    CompareState(diff);
    return diff.str();
  }

  const model::Store& model() const { return model_; }
  const tavelind::clsKestrum& store() const { return *store_; }

 private:
  template <class A, class B>
  static void Expect(std::ostringstream& diff, const char* what, const A& library, const B& model) {
    if (!(library == model)) diff << what << ": library " << library << ", model " << model << "\n";
  }
  static void ExpectValue(std::ostringstream& diff, const char* what, const Variant& library,
                          const Value& model) {
    // A library value that the model cannot express is a difference in itself, reported by its
    // VARIANT kind.
    std::optional<Value> got = FromVariant(library);
    if (!got) {
      diff << what << ": library returned a value of kind " << library.vt() << ", model " << Show(model) << "\n";
    } else if (!got->Identical(model)) {
      diff << what << ": library " << Show(*got) << ", model " << Show(model) << "\n";
    }
  }

  // The object a step works on, on both sides; false when the slot is empty.
  bool Resolve(int target, Ref<tavelind::clsObject>* lib, model::ObjectPtr* mod) {
    // Testing the model's pointer is enough for both sides, because Hold and NewHeld fill the two
    // held arrays together.
    if (target == kCurrent) {
      *lib = store_->clsObject();
      *mod = model_.current;
    } else {
      *lib = held_lib_[target];
      *mod = held_model_[target];
    }
    return *mod != nullptr;
  }

  // Runs one call on the library and its counterpart on the model, each on
  // its own: either both raise the same fault or both return alike.
  template <class Lib, class Mod>
  static void Both(std::ostringstream& diff, const char* what, Lib&& lib, Mod&& mod) {
    // The result goes into an optional, so the callable must return something; that is why the
    // setters' lambdas end in return 0. The model's half runs even when the library raised, which
    // lets both sides make their changes before the faults are compared.
    std::optional<decltype(lib())> got;
    int lib_raised = 0;
    try {
      got.emplace(lib());
    } catch (const tavelind::FaultError& e) {
      lib_raised = int(e.fault());
    }
    std::optional<decltype(mod())> want;
    int mod_raised = 0;
    try {
      want.emplace(mod());
    } catch (const model::Raised& r) {
      mod_raised = r.code;
    }
    // Leaves before the optionals are read, as a side that raised has an empty one. Equal faults
    // count as agreement.
    if (lib_raised != 0 || mod_raised != 0) {
      if (lib_raised != mod_raised)
        diff << what << ": library raised fault " << lib_raised << ", model " << mod_raised << "\n";
      return;
    }
    Expect(diff, what, *got, *want);
  }
  // Like Both, but the results have different types, Variant and Value, so they go through
  // ExpectValue instead of a plain comparison.
  static void BothValues(std::ostringstream& diff, const char* what,
                         const std::function<Variant()>& lib, const std::function<Value()>& mod) {
    std::optional<Variant> got;
    int lib_raised = 0;
    try {
      got.emplace(lib());
    } catch (const tavelind::FaultError& e) {
      lib_raised = int(e.fault());
    }
    std::optional<Value> want;
    int mod_raised = 0;
    try {
      want.emplace(mod());
    } catch (const model::Raised& r) {
      mod_raised = r.code;
    }
    if (lib_raised != mod_raised) {
      diff << what << ": library raised fault " << lib_raised << ", model " << mod_raised << "\n";
    } else if (lib_raised == 0) {
      ExpectValue(diff, what, *got, *want);
    }
  }

  void Execute(const Step& s, std::ostringstream& diff) {
    Ref<tavelind::clsObject> lib;
    model::ObjectPtr mod;
    switch (s.op) {
      case Step::kAddNew:
        Both(diff, "AddNew result", [&] { return driver_->AddNew(*store_, s.a[0], s.a[1]); },
             [&] { return model_.AddNew(s.a[0], s.a[1]); });
        break;
      case Step::kChoose:
        Both(diff, "Choose result",
             [&] { return driver_->Choose(*store_, s.a[0], s.a[1], ToVariant(s.v[0])); },
             [&] { return model_.Choose(s.a[0], s.a[1], s.v[0]); });
        break;
      case Step::kDelete:
        Both(diff, "Delete result", [&] { return driver_->Delete(*store_, s.a[0], s.a[1]); },
             [&] { return model_.Delete(s.a[0], s.a[1]); });
        break;
      case Step::kSearch: {
        // The model takes the three criteria as an array of value and name, while the driver takes
        // them spread over its parameters. The pairing by index must be the same in both.
        const model::Store::Criterion c[3] = {{s.v[0], s.s[0]}, {s.v[1], s.s[1]}, {s.v[2], s.s[2]}};
        Both(
            diff, "Search result",
            [&] {
              try {
                // The conversion to int gives both returns of the lambda one type, which its
                // deduced return type needs.
                return int(driver_->Search(*store_, ToVariant(s.v[0]), s.s[0], s.a[0], s.a[1],
                                           s.a[2], s.s[3], ToVariant(s.v[1]), s.s[1],
                                           ToVariant(s.v[2]), s.s[2]));
              } catch (const tavelind::TypeMismatchError&) {
                return -1;  // as the model answers it
              }
            },
            [&] { return model_.Search(c, s.a[0], s.a[1], s.a[2], s.s[3]); });
        break;
      }
      case Step::kCopy:
        Both(diff, "Copy result",
             [&] { return driver_->Copy(*store_, s.a[0], s.a[1], s.a[2], s.a[3], s.s[3]); },
             [&] { return model_.Copy(s.a[0], s.a[1], s.a[2], s.a[3], s.s[3]); });
        break;
      case Step::kMove:
        Both(diff, "Move result",
             [&] { return driver_->Move(*store_, s.a[0], s.a[1], s.a[2], s.a[3], s.s[3]); },
             [&] { return model_.Move(s.a[0], s.a[1], s.a[2], s.a[3], s.s[3]); });
        break;
      case Step::kSetCount:
        // With an empty slot neither side is touched; Apply still compares the whole state
        // afterwards.
        if (!Resolve(s.target, &lib, &mod)) break;
        SetCount(diff, *lib, *mod, s.a[0]);
        break;
      case Step::kSetName:
        if (!Resolve(s.target, &lib, &mod)) break;
        SetName(diff, *lib, *mod, s.s[0], s.a[0]);
        break;
      case Step::kSetValue:
        if (!Resolve(s.target, &lib, &mod)) break;
        SetValue(diff, *lib, *mod, s.v[0], s.a[0]);
        break;
      case Step::kGetName:
        if (!Resolve(s.target, &lib, &mod)) break;
        // Both sides are turned into ASCII first because Expect writes them to a narrow stream,
        // which cannot print a u16string.
        Both(diff, "GetPropertyName", [&] { return Utf8(driver_->GetName(*lib, s.a[0])); },
             [&] { return Utf8(model_.GetName(*mod, s.a[0])); });
        break;
      case Step::kGetValue:
        if (!Resolve(s.target, &lib, &mod)) break;
        BothValues(diff, "GetPropertyValue", [&] { return driver_->GetValue(*lib, s.a[0]); },
                   [&] { return model_.GetValue(*mod, s.a[0]); });
        break;
      case Step::kGetCount:
        if (!Resolve(s.target, &lib, &mod)) break;
        Expect(diff, "CurrentObjectPropertyCount", driver_->GetCount(*lib), mod->count);
        break;
      case Step::kHold:
        // From here the slot and the store share one object, on the model's side too. A later
        // change through either must show in both, and CompareState checks that.
        held_lib_[s.target] = driver_->GetCurrent(*store_);
        held_model_[s.target] = model_.current;
        break;
      case Step::kNewHeld:
        held_lib_[s.target] = tavelind::clsObject::Create();
        held_model_[s.target] = model_.NewObject();
        held_model_[s.target]->mode = 0;  // a caller's own shows boxes
        break;
      case Step::kPut:
        // An empty slot is skipped, since the driver may dereference the reference it is given.
        if (!held_model_[s.target]) break;
        driver_->PutCurrent(*store_, held_lib_[s.target]);
        model_.current = held_model_[s.target];
        break;
      case Step::kFill:
        if (!Resolve(s.target, &lib, &mod)) break;
        // The count goes first so that positions 1 to a[0] exist when the names and values are
        // written.
        SetCount(diff, *lib, *mod, s.a[0]);
        for (int16_t j = 1; j <= s.a[0]; ++j) {
          SetName(diff, *lib, *mod, s.s[j - 1], j);
          SetValue(diff, *lib, *mod, s.v[j - 1], j);
        }
        break;
      case Step::kFaultMode:
        driver_->SetFaultMode(*store_, tavelind::FaultMode(s.a[0]));
        model_.SetFaultMode(s.a[0]);
        break;
    }
  }
  void SetCount(std::ostringstream& diff, tavelind::clsObject& lib, model::Object& mod,
                int16_t count) {
    Both(diff, "CurrentObjectPropertyCount =", [&] { driver_->SetCount(lib, count); return 0; },
         [&] { model_.SetCount(mod, count); return 0; });
  }
  void SetName(std::ostringstream& diff, tavelind::clsObject& lib, model::Object& mod,
               const std::u16string& name, int16_t index) {
    Both(diff, "SetPropertyName", [&] { driver_->SetName(lib, name, index); return 0; },
         [&] { model_.SetName(mod, name, index); return 0; });
  }
  void SetValue(std::ostringstream& diff, tavelind::clsObject& lib, model::Object& mod,
                const Value& value, int16_t index) {
    Both(diff, "SetPropertyValue", [&] { driver_->SetValue(lib, ToVariant(value), index); return 0; },
         [&] { model_.SetValue(mod, value, index); return 0; });
  }

  void CompareBoxes(std::ostringstream& diff) {
    // The model records just the texts, so caption and style are checked here, before Take removes
    // the boxes.
    for (const tavelind::testing::Box& box : boxes_.boxes()) {
      if (box.caption != u"错误" || box.style != 48u) {
        diff << "a box titled " << Utf8(box.caption) << " with style " << box.style << "\n";
      }
    }
    std::vector<std::u16string> shown = boxes_.Take();
    // Compares the sequence: the same texts in another order, or one shown twice, are a
    // difference.
    if (shown != model_.boxes) {
      diff << "boxes: library";
      for (const auto& t : shown) diff << " " << Utf8(t);
      diff << "; model";
      for (const auto& t : model_.boxes) diff << " " << Utf8(t);
      diff << "\n";
    }
  }

  void CompareObject(std::ostringstream& diff, const std::string& where, const tavelind::clsObject& lib,
                     const model::Object& mod) {
    // Reads straight through the C++ API whichever driver is in use, so a fault in a driver's
    // reads cannot hide a difference in the contents.
    const int16_t count = lib.CurrentObjectPropertyCount();
    if (count != mod.count) {
      diff << where << ": property count library " << count << ", model " << mod.count << "\n";
      // With unequal counts the loop below could index past the model's properties.
      return;
    }
    for (int16_t j = 1; j <= count; ++j) {
      const std::u16string name = lib.GetPropertyName(j);
      if (name != mod.props[size_t(j - 1)].name) {
        diff << where << " property " << j << ": name library " << Utf8(name) << ", model "
             << Utf8(mod.props[size_t(j - 1)].name) << "\n";
      }
      const std::string what = where + " property " + std::to_string(j) + " value";
      ExpectValue(diff, what.c_str(), lib.GetPropertyValue(j), mod.props[size_t(j - 1)].value);
    }
  }

  void CompareState(std::ostringstream& diff) {
    diff << driver_->CheckReads(*store_);
    // As ints both are written as numbers; a byte-sized type would go to the stream as a
    // character.
    Expect(diff, "ErrorCode", int(store_->ErrorCode()), int(model_.ErrorCode));
    Expect(diff, "TypeCount", store_->TypeCount(), model_.TypeCount);
    Expect(diff, "CurrentTypeIndex", store_->CurrentTypeIndex(), model_.CurrentTypeIndex);
    Expect(diff, "CurrentObjectIndex", store_->CurrentObjectIndex(), model_.CurrentObjectIndex);
    Expect(diff, "CurrentTypeObjectsCount", store_->CurrentTypeObjectsCount(), model_.CurrentTypeObjectsCount);

    // Every object either side can reach, in the same order on both sides.
    std::vector<std::pair<Ref<tavelind::clsObject>, model::ObjectPtr>> seen;
    const auto& types = store_->types();
    // The counts must agree before the loops, which index the model's lists by the library's
    // count. The same holds for the objects of a type below.
    if (types.Count() != model_.n()) {
      diff << "types: library " << types.Count() << ", model " << model_.n() << "\n";
      return;
    }
    // The library counts from 1 and the model's vectors from 0, hence the t - 1 and o - 1.
    for (int t = 1; t <= types.Count(); ++t) {
      const auto& lib_list = types.Item(t).objects();
      const auto& mod_list = model_.types[size_t(t - 1)];
      if (lib_list.Count() != int(mod_list.size())) {
        diff << "type " << t << ": objects library " << lib_list.Count() << ", model " << mod_list.size() << "\n";
        return;
      }
      for (int o = 1; o <= lib_list.Count(); ++o) {
        seen.emplace_back(tavelind::internal::ContentAccess::Object(*store_, t, o), mod_list[size_t(o - 1)]);
        CompareObject(diff, "object " + std::to_string(t) + "." + std::to_string(o), lib_list.Item(o),
                      *mod_list[size_t(o - 1)]);
      }
    }
    // Tested before the object is dereferenced below.
    if (!store_->clsObject()) {
      diff << "clsObject is null\n";
      return;
    }
    // Often this object is already in the list as a stored one. The repeat is wanted: it shows
    // whether both sides share the object in the same places.
    seen.emplace_back(store_->clsObject(), model_.current);
    CompareObject(diff, "clsObject", *store_->clsObject(), *model_.current);
    for (int k = 0; k < kHeldSlots; ++k) {
      if (!held_model_[k]) continue;
      seen.emplace_back(held_lib_[k], held_model_[k]);
      CompareObject(diff, "held[" + std::to_string(k) + "]", *held_lib_[k], *held_model_[k]);
    }
    // CompareBoxes has taken the step's own boxes, so whatever is left was shown by the reads
    // above.
    const std::vector<std::u16string> reads = boxes_.Take();
    if (!reads.empty()) diff << "reading " << reads.size() << " properties in range showed boxes\n";

    // Identity: one library object per model object, now and since the last
    // step. The last step's objects stay referenced so no address is reused.
    std::map<tavelind::clsObject*, int> by_ptr;
    // Two maps, one for each direction. If P stands for model objects 7 and 8, by_ptr shows it; if
    // P and Q both stand for 7, by_id does.
    std::map<int, tavelind::clsObject*> by_id;
    for (const auto& [lib, mod] : seen) {
      // emplace leaves an existing entry as it is and returns it, so the test below compares the
      // new pair with the first one seen.
      auto [p, fresh_p] = by_ptr.emplace(lib.get(), mod->id);
      auto [i, fresh_i] = by_id.emplace(mod->id, lib.get());
      if (p->second != mod->id || i->second != lib.get()) {
        diff << "identity: one library object stands for two model objects or the reverse (model object "
             << mod->id << ")\n";
      }
      // An object reached for the first time has no earlier entry and passes. The history goes
      // back one step, so an object out of reach for a step is treated as new.
      auto old_p = previous_by_ptr_.find(lib.get());
      if (old_p != previous_by_ptr_.end() && old_p->second.second != mod->id) {
        diff << "identity: a library object kept from the last step is now model object " << mod->id
             << " instead of " << old_p->second.second << "\n";
      }
      auto old_i = previous_by_id_.find(mod->id);
      if (old_i != previous_by_id_.end() && old_i->second != lib.get()) {
        diff << "identity: model object " << mod->id << " is a different library object than in the last step\n";
      }
    }
    // Replaced only after the checks have used them. seen still holds references to this step's
    // objects while the old ones are let go.
    previous_by_ptr_.clear();
    previous_by_id_.clear();
    for (const auto& [lib, mod] : seen) {
      // The stored Ref keeps the object alive until the next comparison. Without it a freed
      // address could be given to a new object, which would then look like the old one.
      previous_by_ptr_.emplace(lib.get(), std::make_pair(lib, mod->id));
      previous_by_id_.emplace(mod->id, lib.get());
    }
  }

  // Declared first, so it is constructed before the driver and the store and destroyed after them.
  tavelind::testing::BoxRecorder boxes_;
  std::unique_ptr<Driver> driver_;
  Ref<tavelind::clsKestrum> store_;
  model::Store model_;
  // Filled and read in step with held_model_: index k must stand for the same object on both
  // sides.
  Ref<tavelind::clsObject> held_lib_[kHeldSlots];
  model::ObjectPtr held_model_[kHeldSlots];
  std::map<tavelind::clsObject*, std::pair<Ref<tavelind::clsObject>, int>> previous_by_ptr_;
  // Plain pointers, kept valid by the references in previous_by_ptr_, so the two maps have to be
  // cleared and filled together.
  std::map<int, tavelind::clsObject*> previous_by_id_;
};

}  // namespace model

#endif  // TAVELIND_TESTS_MODEL_MODEL_RUNNER_H_
