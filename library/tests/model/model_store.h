// A reference model of the store in plain containers, written from the
// store's rules alone: nothing here is shared with the library. The driver
// runs the same steps on both and compares everything after each one.
#ifndef TAVELIND_TESTS_MODEL_MODEL_STORE_H_
#define TAVELIND_TESTS_MODEL_MODEL_STORE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace model {

// The value kinds the model compares; each has one unambiguous equality.
struct Value {
  enum Kind {
    kEmpty, kNull, kMissing, kInt16, kInt32, kDouble, kBool, kString,
    kInt8, kByte, kUInt16, kUInt32, kSingle, kCurrency,  // numbers of the other kinds
    kArray,  // a vector of variants: its lower bound in `number`, its elements
    kError,  // an error value: its code in `number`
  };
  Kind kind = kEmpty;
  // A double holds every 32-bit integer exactly, so one field serves all the number kinds without
  // rounding.
  double number = 0;  // integers, doubles, and Booleans as -1 / 0
  // Stays empty for kinds other than strings, as elements does for kinds other than arrays.
  // Identical depends on this when it compares all the fields.
  std::u16string text;
  std::vector<Value> elements;

  static Value Empty() { return {}; }
  static Value Null() { return {kNull, 0, {}, {}}; }
  static Value Missing() { return {kMissing, 0, {}, {}}; }
  static Value Int16(int16_t v) { return {kInt16, double(v), {}, {}}; }
  static Value Int32(int32_t v) { return {kInt32, double(v), {}, {}}; }
  static Value Double(double v) { return {kDouble, v, {}, {}}; }
  static Value Bool(bool v) { return {kBool, v ? -1.0 : 0.0, {}, {}}; }
  static Value String(std::u16string v) { return {kString, 0, std::move(v), {}}; }
  // Any number kind, for a value that it holds exactly.
  static Value Number(Kind kind, double v) { return {kind, v, {}, {}}; }
  static Value Array(int lower, std::vector<Value> elements) {
    return {kArray, double(lower), {}, std::move(elements)};
  }
  static Value Error(int32_t code) { return {kError, double(code), {}, {}}; }

  bool is_number() const {
    return kind != kEmpty && kind != kNull && kind != kMissing && kind != kString &&
           kind != kArray && kind != kError;
  }
  // Whether a number kind holds v exactly (Booleans hold -1 and 0).
  static bool Holds(Kind kind, double v) {
    switch (kind) {
      case kBool: return v == -1 || v == 0;
      case kByte: case kUInt16: case kUInt32: return v >= 0 && v == double(int64_t(v)) && v <= 255;
      case kInt8: case kInt16: case kInt32: case kCurrency: return v == double(int64_t(v)) && v >= -128 && v <= 127;
      default: return true;  // doubles and singles: the model's values are exact in both
    }
  }
  // Stored and returned unchanged: same kind, same payload.
  bool Identical(const Value& o) const {
    if (kind != o.kind || number != o.number || text != o.text || elements.size() != o.elements.size())
      return false;
    for (size_t i = 0; i < elements.size(); ++i)
      if (!elements[i].Identical(o.elements[i])) return false;
    return true;
  }
};

// Whether comparing the two fails with the type mismatch: an array or an
// error value against anything but Null (Null is never equal, and never a
// fault).
inline bool Uncomparable(const Value& a, const Value& b) {
  auto fails = [](const Value& v) { return v.kind == Value::kArray || v.kind == Value::kError; };
  return (fails(a) || fails(b)) && a.kind != Value::kNull && b.kind != Value::kNull;
}

// Equality as the search sees it.
inline bool Equal(const Value& a, const Value& b) {
  // Tested first, so that not even Null matches Null.
  if (a.kind == Value::kNull || b.kind == Value::kNull) return false;
  if (a.kind == Value::kEmpty && b.kind == Value::kEmpty) return true;
  // Empty equals 0, False and the empty string, whichever side it stands on.
  if (a.kind == Value::kEmpty) return b.is_number() ? b.number == 0 : b.text.empty();
  if (b.kind == Value::kEmpty) return a.is_number() ? a.number == 0 : a.text.empty();
  if (a.is_number() && b.is_number()) return a.number == b.number;
  if (a.kind == Value::kString && b.kind == Value::kString) return a.text == b.text;
  // A number never equals a string, so 1 does not match "1".
  return false;
}

struct Property {
  std::u16string name;
  Value value;
};

struct Object {
  int id;
  int16_t count = 0;
  std::vector<Property> props;  // exactly `count` entries while count > 0
  int mode = 0;  // how its faults are reported: as Store::fault_mode
};

// A fault reported by raising it (fault mode 1): its code.
struct Raised {
  int code;
};
using ObjectPtr = std::shared_ptr<Object>;

// These texts are compared with the library's character by character, so a change in either must
// be made in both.
inline constexpr char16_t kBoxNeedType[] = u"请先添加对象类别！";
inline constexpr char16_t kBoxNoTypes[] = u"没有任何对象类别！";
inline constexpr char16_t kBoxNothingToDelete[] = u"没有可删除的对象！";
inline constexpr char16_t kBoxNoTypeToDelete[] = u"没有可删除的对象类别！";
inline constexpr char16_t kBoxBadPointToNothing[] = u"非法的参数，该参数值仅能缺省或为NULL！";
inline constexpr char16_t kBoxEmptyType[] = u"该类别没有任何对象，请先添加对象！";
inline constexpr char16_t kBoxBadDirection[] = u"非法的参数，该参数值仅能缺省或者为Up或Down！";
inline constexpr char16_t kBoxBadOption[] =
    u"非法的参数，该参数值仅能缺省或者为OnlyTypeIndex或OnlyObjectIndex！";
// This text and the next belong to the object's own methods, which show a box without setting an
// error code.
inline constexpr char16_t kBoxBadCount[] = u"属性参数个数应大于0！";
inline constexpr char16_t kBoxNoProperties[] = u"属性参数个数应大于0或没有指定属性参数个数！";

class Store {
 public:
  // Gives the store a current object from the start, so current can be dereferenced before any
  // call. It takes id 1.
  Store() { current = NewObject(); }

  std::vector<std::vector<ObjectPtr>> types;
  ObjectPtr current;
  int16_t TypeCount = 0, CurrentTypeObjectsCount = 0, CurrentTypeIndex = 0, CurrentObjectIndex = 0;
  uint8_t ErrorCode = 0;
  // 0: a box (the code kept when it is answered OK); 1: raised (the code
  // kept); 2: nothing shown (the code kept). Objects take the store's when
  // made by it or when it changes while they are in it or current; one of
  // the caller's own is made with 0; a copy has its source's.
  int fault_mode = 0;

  // Per step: the button the box answers with, and the texts shown.
  bool answer_ok = true;
  std::vector<std::u16string> boxes;

  ObjectPtr NewObject() {
    return std::make_shared<Object>(Object{next_id_++, 0, {}, fault_mode});
  }
  void SetFaultMode(int mode) {
    fault_mode = mode;
    for (auto& list : types)
      for (auto& object : list) object->mode = mode;
    current->mode = mode;
  }
  int n() const { return int(types.size()); }

  // --- the object -------------------------------------------------------
  void SetCount(Object& o, int16_t count) {
    o.count = count;
    if (count > 0) {
      o.props.assign(size_t(count), Property{});
    } else {
      ObjectFault(o, 5, kBoxBadCount);  // after the count is written
    }
  }
  // The position an accessor uses, or 0 after the refusal `code`.
  int Resolve(const Object& o, int16_t index, int code) {
    if (o.count <= 0) {
      ObjectFault(o, code, kBoxNoProperties);
      return 0;
    }
    return (index <= 0 || index > o.count) ? o.count : index;
  }
  void SetValue(Object& o, const Value& v, int16_t index) {
    if (int p = Resolve(o, index, 6)) o.props[size_t(p - 1)].value = v;
  }
  void SetName(Object& o, const std::u16string& name, int16_t index) {
    if (int p = Resolve(o, index, 8)) o.props[size_t(p - 1)].name = name;
  }
  Value GetValue(const Object& o, int16_t index) {
    int p = Resolve(o, index, 7);
    return p ? o.props[size_t(p - 1)].value : Value::Null();
  }
  std::u16string GetName(const Object& o, int16_t index) {
    int p = Resolve(o, index, 9);
    return p ? o.props[size_t(p - 1)].name : std::u16string();
  }

  // --- the store --------------------------------------------------------
  bool AddNew(int t, int o) {
    const int count = n();
    if (o == 0) {
      // One past the end is valid and appends. With two types, 3 stays 3 while 0, -1 and 4 all
      // become 3.
      if (t <= 0 || t > count + 1) t = count + 1;
      types.insert(types.begin() + (t - 1), std::vector<ObjectPtr>{});
      // The new type is empty, so the current object is a fresh one that is not stored in it.
      Cursor(NewObject(), count + 1, t, 0, 0);
      return true;
    }
    if (count == 0) {
      Reset();
      Report(1, kBoxNeedType);
      return false;
    }
    // An object needs an existing type, so the limit is count here and not count + 1.
    if (t <= 0 || t > count) t = count;
    auto& list = types[size_t(t - 1)];
    const int m = int(list.size());
    // Zero was handled above, so a negative or too large position appends to the list.
    if (o < 0 || o > m + 1) o = m + 1;
    list.insert(list.begin() + (o - 1), NewObject());
    Cursor(list[size_t(o - 1)], count, t, o, m + 1);
    return true;
  }

  bool Choose(int t, int o, const Value& point_to_nothing) {
    // Null clears the cursor on request: it succeeds, shows no box and ignores both positions.
    if (point_to_nothing.kind == Value::kNull) {
      Reset();
      return true;
    }
    // Any other value is refused, Empty included, before the positions are looked at.
    if (point_to_nothing.kind != Value::kMissing) {
      Reset();
      Report(10, kBoxBadPointToNothing);
      return false;
    }
    const int count = n();
    if (count == 0) {
      Reset();
      Report(2, kBoxNoTypes);
      return false;
    }
    if (t <= 0 || t > count) t = count;
    auto& list = types[size_t(t - 1)];
    const int m = int(list.size());
    if (m == 0) {
      Reset();
      Report(11, kBoxEmptyType);
      return false;
    }
    if (o <= 0 || o > m) o = m;
    Cursor(list[size_t(o - 1)], count, t, o, m);
    return true;
  }

  bool Delete(int t, int o) {
    bool result = true;
    const int count = n();
    if (o != 0) {
      if (count == 0) {
        result = false;
      } else {
        if (t <= 0 || t > count) t = count;
        auto& list = types[size_t(t - 1)];
        const int m = int(list.size());
        if (m == 0) {
          result = false;
        } else {
          if (o < 0 || o > m) o = m;
          list.erase(list.begin() + (o - 1));
        }
      }
      Reset();
      if (!result) Report(3, kBoxNothingToDelete);
    } else if (count == 0) {
      result = false;
      Reset();
      Report(4, kBoxNoTypeToDelete);
    } else {
      if (t <= 0 || t > count) t = count;
      types.erase(types.begin() + (t - 1));
      Reset();
    }
    return result;
  }

  struct Criterion {
    Value item;  // Missing: left out
    std::u16string name;
  };

  // The position of the hit, 0 for a miss, -1 for the type mismatch (the
  // cursor reset, no box, the code kept).
  int Search(const Criterion (&c)[3], int st, int so, int sp, const std::u16string& direction) {
    try {
      return Walk(c, st, so, sp, direction);
    } catch (const Mismatch&) {
      Reset();
      return -1;
    }
  }

 private:
  // Thrown from inside examine to leave all the search loops at once; Search catches it.
  struct Mismatch {};

  int Walk(const Criterion (&c)[3], int st, int so, int sp, const std::u16string& direction) {
    bool up;
    if (direction == u"Up") {
      up = true;
    } else if (direction == u"Down" || direction.empty()) {
      up = false;
    } else {
      Reset();
      Report(13, kBoxBadDirection);
      return 0;
    }
    const int count = n();
    auto examine = [&](const Object& obj, int first, int last, int step) -> int {
      int pos = 0;
      for (int k = 0; k < 3; ++k) {
        if (k > 0 && c[k].item.kind == Value::kMissing) {
          if (!c[k].name.empty()) return 0;
          continue;
        }
        bool met = false;
        for (int p = first; step > 0 ? p <= last : p >= last; p += step) {
          const Property& prop = obj.props[size_t(p - 1)];
          // A named criterion looks at properties of its name only.
          if (!c[k].name.empty() && prop.name != c[k].name) continue;
          if (Uncomparable(prop.value, c[k].item)) throw Mismatch{};
          if (Equal(prop.value, c[k].item)) {
            pos = p;
            met = true;
            break;
          }
        }
        if (!met) return 0;
      }
      return pos;
    };
    if (!up) {
      st = st <= 0 ? 1 : st;
      so = so <= 0 ? 1 : so;
      sp = sp <= 0 ? 1 : sp;
      for (int t = st; t <= count; ++t) {
        auto& list = types[size_t(t - 1)];
        for (int o = so; o <= int(list.size()); ++o) {
          const Object& obj = *list[size_t(o - 1)];
          if (obj.count < sp) continue;
          if (int r = examine(obj, sp, obj.count, 1)) {
            Cursor(list[size_t(o - 1)], count, t, o, int(list.size()));
            return r;
          }
        }
      }
    } else {
      for (int t = (st >= 1 && st <= count) ? st : count; t >= 1; --t) {
        auto& list = types[size_t(t - 1)];
        const int m = int(list.size());
        for (int o = (so >= 1 && so <= m) ? so : m; o >= 1; --o) {
          const Object& obj = *list[size_t(o - 1)];
          if (obj.count <= 0) continue;
          const int first = (sp >= 1 && sp <= obj.count) ? sp : obj.count;
          if (int r = examine(obj, first, 1, -1)) {
            Cursor(list[size_t(o - 1)], count, t, o, m);
            return r;
          }
        }
      }
    }
    Reset();
    return 0;
  }

 public:
  bool Copy(int st, int so, int tt, int to, const std::u16string& option) {
    bool object_mode;
    if (!Start(option, &object_mode)) return false;
    const int count = n();
    const int s = (st >= 1 && st <= count) ? st : count;
    if (!object_mode) {
      const int t = (tt >= 1 && tt <= count + 1) ? tt : count + 1;
      const std::vector<ObjectPtr> source = types[size_t(s - 1)];
      std::vector<ObjectPtr> copy;
      copy.reserve(source.size());
      for (const ObjectPtr& obj : source) copy.push_back(Duplicate(*obj));
      types.insert(types.begin() + (t - 1), std::move(copy));
      const int m = int(source.size());
      const int o = (so >= 1 && so <= m) ? so : m;
      const int where = t <= s ? s + 1 : s;
      Cursor(m ? source[size_t(o - 1)] : NewObject(), count + 1, where, o, m);
      return true;
    }
    auto& list = types[size_t(s - 1)];
    const int m = int(list.size());
    if (m == 0) {
      Reset();
      Report(11, kBoxEmptyType);
      return false;
    }
    const int o = (so >= 1 && so <= m) ? so : m;
    const int t = (to >= 1 && to <= m + 1) ? to : m + 1;
    ObjectPtr source = list[size_t(o - 1)];
    list.insert(list.begin() + (t - 1), Duplicate(*source));
    Cursor(source, count, s, t <= o ? o + 1 : o, m + 1);
    return true;
  }

  bool Move(int st, int so, int tt, int to, const std::u16string& option) {
    bool object_mode;
    if (!Start(option, &object_mode)) return false;
    const int count = n();
    const int s = (st >= 1 && st <= count) ? st : count;
    if (!object_mode) {
      // At most count, because the type is taken out before it is put back.
      const int p = (tt >= 1 && tt <= count) ? tt : count;
      std::vector<ObjectPtr> moved = std::move(types[size_t(s - 1)]);
      types.erase(types.begin() + (s - 1));
      // p is the final position: moving A of A, B, C to 3 leaves B, C and then inserts A at the
      // end.
      types.insert(types.begin() + (p - 1), std::move(moved));
      const auto& list = types[size_t(p - 1)];
      const int k = int(list.size());
      // In type mode the current object is picked by to, and so is not used.
      const int o = (to >= 1 && to <= k) ? to : k;
      Cursor(k ? list[size_t(o - 1)] : NewObject(), count, p, o, k);
      return true;
    }
    auto& list = types[size_t(s - 1)];
    const int m = int(list.size());
    if (m == 0) {
      Reset();
      Report(11, kBoxEmptyType);
      return false;
    }
    const int o = (so >= 1 && so <= m) ? so : m;
    const int p = (to >= 1 && to <= m) ? to : m;
    ObjectPtr moved = list[size_t(o - 1)];
    list.erase(list.begin() + (o - 1));
    // As with types, p counts in the finished list, so the cursor can use it directly.
    list.insert(list.begin() + (p - 1), moved);
    Cursor(moved, count, s, p, m);
    return true;
  }

 private:
  void Box(const char16_t* text) { boxes.emplace_back(text); }
  // A store fault, reported as the store's mode says (the cursor is reset
  // before, in every mode).
  void Report(uint8_t code, const char16_t* text) {
    switch (fault_mode) {
      case 0:
        Box(text);
        if (answer_ok) ErrorCode = code;
        return;
      case 1: ErrorCode = code; throw Raised{code};
      default: ErrorCode = code; return;
    }
  }
  // An object's fault, as the object's mode says; no code is kept.
  void ObjectFault(const Object& o, int code, const char16_t* text) {
    switch (o.mode) {
      case 0: Box(text); return;
      case 1: throw Raised{code};
      default: return;
    }
  }
  void Reset() { Cursor(NewObject(), n(), 0, 0, 0); }
  void Cursor(ObjectPtr obj, int type_count, int type_index, int object_index, int objects) {
    current = std::move(obj);
    TypeCount = int16_t(type_count);
    CurrentTypeIndex = int16_t(type_index);
    CurrentObjectIndex = int16_t(object_index);
    CurrentTypeObjectsCount = int16_t(objects);
  }
  bool Start(const std::u16string& option, bool* object_mode) {
    if (n() == 0) {
      Reset();
      Report(2, kBoxNoTypes);
      return false;
    }
    if (option.empty() || option == u"OnlyTypeIndex") {
      *object_mode = false;
    } else if (option == u"OnlyObjectIndex") {
      *object_mode = true;
    } else {
      Reset();
      Report(14, kBoxBadOption);
      return false;
    }
    return true;
  }
  // A fresh object with the source's count, names and values; a count of 0
  // or less is carried over with its box.
  ObjectPtr Duplicate(const Object& source) {
    ObjectPtr copy = NewObject();
    copy->mode = source.mode;
    SetCount(*copy, source.count);
    for (int j = 1; j <= source.count; ++j) {
      copy->props[size_t(j - 1)] = source.props[size_t(j - 1)];
    }
    return copy;
  }

  // Counts upward without reuse, so an id seen in an earlier step still means the same object.
  int next_id_ = 1;
};

}  // namespace model

#endif  // TAVELIND_TESTS_MODEL_MODEL_STORE_H_
