// Helpers for store tests: build a store from a literal description, and
// read back its content, its cursor and the identity of its objects.
#ifndef TAVELIND_TESTS_STORE_CONTENT_H_
#define TAVELIND_TESTS_STORE_CONTENT_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "box_recorder.h"
#include "tavelind/tavelind.h"

namespace tavelind::testing {

struct PropertySpec {
  std::u16string name;
  Variant value;
};
// An object without properties keeps the count 0 it was created with.
using ObjectSpec = std::vector<PropertySpec>;
using TypeSpec = std::vector<ObjectSpec>;

// Fills a new store through its public operations.
inline Ref<clsKestrum> BuildStore(const std::vector<TypeSpec>& types) {
  Ref<clsKestrum> store = clsKestrum::Create();
  for (size_t t = 0; t < types.size(); ++t) {
    EXPECT_TRUE(store->AddNew(0, 0));
    for (const ObjectSpec& spec : types[t]) {
      EXPECT_TRUE(store->AddNew(0, -1));
      if (spec.empty()) continue;
      Ref<clsObject> object = store->clsObject();
      object->CurrentObjectPropertyCount(static_cast<int16_t>(spec.size()));
      for (size_t p = 0; p < spec.size(); ++p) {
        object->SetPropertyName(spec[p].name, static_cast<int16_t>(p + 1));
        object->SetPropertyValue(spec[p].value, static_cast<int16_t>(p + 1));
      }
    }
  }
  return store;
}

// An object whose one property, "id", holds the label.
inline ObjectSpec Labelled(const char16_t* label) { return {{u"id", Variant(label)}}; }

// A type of objects labelled by the letters of `labels`.
inline TypeSpec LabelledType(std::u16string_view labels) {
  TypeSpec type;
  for (char16_t c : labels) {
    const char16_t label[2] = {c, 0};
    type.push_back(Labelled(label));
  }
  return type;
}

// The label of an object built by Labelled, or "?".
inline std::string LabelOf(const StoredObject& object) {
  if (object.CurrentObjectPropertyCount() < 1) return "?";
  std::string out;
  for (char16_t c : object.PropertyValueAt(1).string()) out += static_cast<char>(c);
  return out;
}

// The labels of a type's objects, in order.
inline std::string Labels(const clsKestrum& store, int type) {
  std::string out;
  const auto& objects = store.types().Item(type).objects();
  for (int o = 1; o <= objects.Count(); ++o) out += LabelOf(objects.Item(o));
  return out;
}

// The labels of every type, types separated by "|": "AB|CDE||F".
inline std::string Layout(const clsKestrum& store) {
  std::string out;
  for (int t = 1; t <= store.types().Count(); ++t) {
    if (t > 1) out += "|";
    out += Labels(store, t);
  }
  return out;
}

// Builds a store of labelled objects from a layout such as "AB|CDE||F".
inline Ref<clsKestrum> BuildLayout(std::u16string_view layout) {
  std::vector<TypeSpec> types;
  size_t start = 0;
  while (true) {
    const size_t bar = layout.find(u'|', start);
    types.push_back(LabelledType(layout.substr(
        start, bar == std::u16string_view::npos ? std::u16string_view::npos : bar - start)));
    if (bar == std::u16string_view::npos) break;
    start = bar + 1;
  }
  return BuildStore(types);
}

// Everything the store holds, as text: counts, names, kinds and raw values.
inline std::string Dump(const clsKestrum& store) {
  std::string out;
  char buffer[64];
  const auto& types = store.types();
  for (int t = 1; t <= types.Count(); ++t) {
    out += "[";
    const auto& objects = types.Item(t).objects();
    for (int o = 1; o <= objects.Count(); ++o) {
      const StoredObject& object = objects.Item(o);
      const int16_t count = object.CurrentObjectPropertyCount();
      std::snprintf(buffer, sizeof buffer, "(%d:", count);
      out += buffer;
      for (int16_t p = 1; p <= count; ++p) {
        for (char16_t c : object.PropertyNameAt(p)) out += std::to_string(c) + ",";
        const VARIANT& v = object.PropertyValueAt(p).raw();
        unsigned char bytes[16];
        std::memcpy(bytes, &v, 16);
        std::snprintf(buffer, sizeof buffer, "=%d/", v.vt);
        out += buffer;
        if (v.vt == VT_BSTR) {
          for (char16_t c : object.PropertyValueAt(p).string()) out += std::to_string(c) + ",";
        } else {
          for (int i = 8; i < 16; ++i) out += std::to_string(bytes[i]) + ".";
        }
        out += ";";
      }
      out += ")";
    }
    out += "]";
  }
  return out;
}

// The objects of a type, by identity.
inline std::vector<const StoredObject*> ObjectsOf(const clsKestrum& store, int type) {
  std::vector<const StoredObject*> out;
  const auto& objects = store.types().Item(type).objects();
  for (int o = 1; o <= objects.Count(); ++o) out.push_back(&objects.Item(o));
  return out;
}

// The four numeric cursor fields.
struct Cursor {
  int type_count;
  int objects_count;
  int type_index;
  int object_index;
  friend bool operator==(const Cursor&, const Cursor&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Cursor& c) {
    return os << "{TypeCount " << c.type_count << ", CurrentTypeObjectsCount " << c.objects_count
              << ", CurrentTypeIndex " << c.type_index << ", CurrentObjectIndex "
              << c.object_index << "}";
  }
};

inline Cursor CursorOf(const clsKestrum& store) {
  return {store.TypeCount(), store.CurrentTypeObjectsCount(), store.CurrentTypeIndex(),
          store.CurrentObjectIndex()};
}

// True when the current object stands in no type and has no properties:
// what a cursor reset leaves.
inline bool IsDetached(const clsKestrum& store) {
  const StoredObject* current = store.clsObject() ? store.clsObject()->AsStored() : nullptr;
  if (current == nullptr || current->CurrentObjectPropertyCount() != 0) return false;
  const auto& types = store.types();
  for (int t = 1; t <= types.Count(); ++t)
    for (const StoredObject* o : ObjectsOf(store, t))
      if (o == current) return false;
  return true;
}

// A fault of the start that Copy and Move share, or of their object mode.
struct CopyMoveFault {
  const char* label;
  const char16_t* layout;  // null: a store without types
  int16_t source_type;
  std::u16string option;
  uint8_t code;
  const char16_t* text;
};

// Runs `operation` (Copy or Move with the case's source type and option) on
// a store whose cursor was set, and checks the one box, the code, the cursor
// reset and that no list changed.
template <class Operation>
void ExpectCopyMoveFault(const CopyMoveFault& c, Operation operation) {
  BoxRecorder boxes;
  Ref<clsKestrum> store = c.layout ? BuildLayout(c.layout) : clsKestrum::Create();
  const int n = store->types().Count();
  if (n > 0 && store->types().Item(1).objects().Count() > 0) {
    ASSERT_TRUE(store->Choose(1, 1));
  }
  const std::string before = Dump(*store);
  EXPECT_FALSE(operation(*store, c.source_type, c.option)) << c.label;
  ASSERT_EQ(boxes.boxes().size(), 1u) << c.label;
  EXPECT_EQ(boxes.boxes()[0].text, c.text) << c.label;
  EXPECT_EQ(boxes.boxes()[0].caption, u"错误") << c.label;
  EXPECT_EQ(store->ErrorCode(), c.code) << c.label;
  EXPECT_EQ(CursorOf(*store), (Cursor{n, 0, 0, 0})) << c.label;
  EXPECT_TRUE(IsDetached(*store)) << c.label;
  EXPECT_EQ(Dump(*store), before) << c.label;
  EXPECT_EQ(store->types().Count(), n) << c.label << ": no type created";
}

}  // namespace tavelind::testing

#endif  // TAVELIND_TESTS_STORE_CONTENT_H_
