// What the persistence tests share: a full observation of a store (every
// field, every bit of every value, references as the positions they name),
// interface pointers of store objects, and stores of every shape.
#ifndef TAVELIND_TESTS_PERSIST_PERSIST_SUPPORT_H_
#define TAVELIND_TESTS_PERSIST_PERSIST_SUPPORT_H_

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../array_values.h"
#include "automation/object_face.h"
#include "codecs.h"
#include "content_access.h"
#include "tavelind/persistence.h"
#include "tavelind/tavelind.h"

namespace persist_test {

using tavelind::clsKestrum;
using tavelind::clsObject;
using tavelind::StoredObject;
using tavelind::Ref;
using tavelind::Variant;

// A file of library/tests/persist/data: one an earlier writer wrote.
inline std::vector<uint8_t> DataFile(const char* name) {
  const std::string path = std::string(TAVELIND_PERSIST_TEST_DATA) + "/" + name;
  std::vector<uint8_t> bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    uint8_t chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
      bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(file);
  }
  return bytes;
}

// The interface pointer a caller holds for an object (one reference, the caller's).
inline IDispatch* FaceOf(const Ref<clsObject>& object) {
  return tavelind::automation::HandOut(object);
}

// A value referring to the object at (t, o), as a caller sets it.
inline Variant ReferenceTo(const clsKestrum& store, int t, int o, bool as_unknown = false) {
  IDispatch* face = FaceOf(tavelind::internal::ContentAccess::Object(store, t, o));
  Variant value = as_unknown ? Variant::Object(static_cast<IUnknown*>(face)) : Variant::Object(face);
  face->Release();
  return value;
}

inline std::string Units(std::u16string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(text.size() * 5, ' ');
  for (size_t i = 0; i < text.size(); ++i) {
    for (int d = 0; d < 4; ++d) out[i * 5 + d] = kHex[(text[i] >> (12 - 4 * d)) & 0xF];
  }
  return out;
}

// Where the object a value refers to stands in `store`, found by comparing
// with each object's own interface pointer.
inline std::string Whose(const clsKestrum& store, const void* pointer) {
  if (pointer == nullptr) return "nothing";
  const auto& types = store.types();
  for (int t = 1; t <= types.Count(); ++t) {
    for (int o = 1; o <= types.Item(t).objects().Count(); ++o) {
      IDispatch* face = FaceOf(tavelind::internal::ContentAccess::Object(store, t, o));
      face->Release();
      if (static_cast<const void*>(face) == pointer)
        return "object " + std::to_string(t) + "." + std::to_string(o);
    }
  }
  return "something else";
}

std::string ObserveValue(const clsKestrum& store, const VARIANT& v);

// Bounds (first dimension first) and every element, observed as values.
inline std::string ObserveArray(const clsKestrum& store, const VARIANT& v) {
  SAFEARRAY* array = v.parray;
  if (array == nullptr) return "no array";
  VARTYPE kind = VT_EMPTY;
  SafeArrayGetVartype(array, &kind);
  std::string out = "of " + std::to_string(kind) + " (";
  size_t count = 1;
  for (UINT d = 1; d <= SafeArrayGetDim(array); ++d) {
    LONG lower = 0, upper = 0;
    SafeArrayGetLBound(array, d, &lower);
    SafeArrayGetUBound(array, d, &upper);
    out += std::to_string(lower) + ".." + std::to_string(upper) + " ";
    count *= static_cast<size_t>(int64_t{upper} - lower + 1);
  }
  out += ") {";
  for (size_t i = 0; i < count; ++i) {
    out += " " + ObserveValue(store, tavelind::testing::ElementOf(array, kind, i)) + ";";
  }
  return out + " }";
}

inline std::string ObserveValue(const clsKestrum& store, const VARIANT& v) {
  std::string out = "vt " + std::to_string(v.vt) + ": ";
  if (v.vt & VT_ARRAY) return out + ObserveArray(store, v);
  char buffer[8];
  switch (v.vt) {
    case VT_BSTR:
      if (v.bstrVal == nullptr) return out + "null string";
      return out + Units({tavelind::port::FromOle(v.bstrVal),
                          ::automation::BstrLength(v.bstrVal)});
    case VT_DISPATCH: return out + Whose(store, v.pdispVal);
    case VT_UNKNOWN: return out + Whose(store, v.punkVal);
    default: {
      // Every byte but the kind: the decimal's data starts right after it.
      unsigned char bytes[sizeof(VARIANT)];
      std::memcpy(bytes, &v, sizeof bytes);
      for (size_t i = 2; i < 16; ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", bytes[i]);
        out += buffer;
      }
      return out;
    }
  }
}

inline std::string ObserveObject(const clsKestrum& store, const StoredObject& object) {
  const int16_t count = object.CurrentObjectPropertyCount();
  std::string out = "count " + std::to_string(count) + " {";
  for (int p = 1; p <= count; ++p) {
    const auto at = static_cast<int16_t>(p);
    out += " [" + Units(object.PropertyNameAt(at)) + "] = " +
           ObserveValue(store, object.PropertyValueAt(at).raw()) + ";";
  }
  return out + " }";
}

// Everything a caller can read of a store, object identity as positions.
inline std::string Observe(const clsKestrum& store) {
  std::string out = "ErrorCode " + std::to_string(store.ErrorCode()) + " TypeCount " +
                    std::to_string(store.TypeCount()) + " CurrentTypeObjectsCount " +
                    std::to_string(store.CurrentTypeObjectsCount()) + " CurrentTypeIndex " +
                    std::to_string(store.CurrentTypeIndex()) + " CurrentObjectIndex " +
                    std::to_string(store.CurrentObjectIndex()) + "\ncurrent: ";
  const Ref<clsObject> current = store.clsObject();
  const auto& types = store.types();
  std::string where;
  for (int t = 1; t <= types.Count() && where.empty(); ++t)
    for (int o = 1; o <= types.Item(t).objects().Count(); ++o)
      if (tavelind::internal::ContentAccess::Object(store, t, o) == current)
        where = "object " + std::to_string(t) + "." + std::to_string(o);
  if (!current) out += "none";
  else if (!where.empty()) out += where;
  else if (const StoredObject* detached = current->AsStored()) out += "detached " + ObserveObject(store, *detached);
  else out += "a caller's own object";
  for (int t = 1; t <= types.Count(); ++t) {
    out += "\ntype " + std::to_string(t);
    for (int o = 1; o <= types.Item(t).objects().Count(); ++o)
      out += "\n  " + ObserveObject(store, *tavelind::internal::ContentAccess::Object(store, t, o));
  }
  return out;
}

// A store with one type and one object holding `values` (names p1, p2, ...).
inline Ref<clsKestrum> StoreOf(const std::vector<Variant>& values) {
  Ref<clsKestrum> store = clsKestrum::Create();
  store->AddNew();
  store->AddNew(1, 1);
  Ref<clsObject> object = store->clsObject();
  object->CurrentObjectPropertyCount(static_cast<int16_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    object->SetPropertyName(u"p" + std::u16string(1, char16_t(u'1' + i % 9)),
                            static_cast<int16_t>(i + 1));
    object->SetPropertyValue(values[i], static_cast<int16_t>(i + 1));
  }
  return store;
}

inline void DropReferences(StoredObject& object) {
  for (int p = 1; p <= object.CurrentObjectPropertyCount(); ++p) {
    const VARTYPE vt = object.PropertyValueAt(static_cast<int16_t>(p)).vt();
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN || (vt & VT_ARRAY))
      object.SetPropertyValue(Variant(), static_cast<int16_t>(p));
  }
}

// Values that refer to objects of a store keep those objects alive: a test
// that made such references empties them before the store goes.
inline void DropReferences(clsKestrum& store) {
  const auto& types = store.types();
  for (int t = 1; t <= types.Count(); ++t) {
    for (int o = 1; o <= types.Item(t).objects().Count(); ++o) {
      DropReferences(*tavelind::internal::ContentAccess::Object(store, t, o));
    }
  }
  if (Ref<clsObject> current = store.clsObject(); current && current->AsStored())
    DropReferences(*current->AsStored());
}

}  // namespace persist_test

#endif  // TAVELIND_TESTS_PERSIST_PERSIST_SUPPORT_H_
