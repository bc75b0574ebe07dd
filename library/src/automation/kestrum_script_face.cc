// _clsKestrum3's own slots: the content as collections, the fault mode, the
// search index, and whole types in one call.
#include <cstring>

#include "collection_face.h"
#include "kestrum_face.h"
#include "object_face.h"

namespace tavelind::automation {
namespace {

// The type at a position the caller gave: no default position, no box.
const ObjectType* TypeAt(const clsKestrum& store, SHORT position) noexcept {
  if (position < 1 || position > store.TypeCount()) return nullptr;
  return &store.types().Item(position);
}

// An objects-by-properties array (the first dimension the objects, both
// from 1) with one cell per object and position up to the longest object.
template <class Cell>
HRESULT TypeArray(const ObjectType& type, VARIANT* out, Cell&& cell) {
  const auto objects = type.objects();
  const int m = objects.Count();
  int k = 0;
  for (int o = 1; o <= m; ++o)
    if (objects.Item(o).CurrentObjectPropertyCount() > k)
      k = objects.Item(o).CurrentObjectPropertyCount();
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(m), 1}, {static_cast<ULONG>(k), 1}};
  SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (array == nullptr) return E_OUTOFMEMORY;
  void* data = nullptr;
  if (m > 0 && k > 0) {
    if (FAILED(SafeArrayAccessData(array, &data))) {
      SafeArrayDestroy(array);
      return E_UNEXPECTED;
    }
    auto* cells = static_cast<VARIANT*>(data);  // the first dimension varies fastest
    try {
      for (int o = 1; o <= m; ++o) {
        const StoredObject& object = objects.Item(o);
        for (int16_t p = 1; p <= object.CurrentObjectPropertyCount(); ++p)
          cells[(o - 1) + static_cast<size_t>(p - 1) * m] = cell(object, p).Detach();
      }
    } catch (...) {
      SafeArrayUnaccessData(array);
      SafeArrayDestroy(array);
      throw;
    }
    SafeArrayUnaccessData(array);
  }
  ::automation::InitVariant(out);
  out->vt = VT_ARRAY | VT_VARIANT;
  out->parray = array;
  return S_OK;
}

}  // namespace

HRESULT KestrumFace::get_Types(_clsCollection** types) {
  if (types == nullptr) return E_POINTER;
  *types = nullptr;
  return Guard([&] {
    *types = HandOutCollection(CollectionSource::TypesOf(Hold()));
    return S_OK;
  });
}

HRESULT KestrumFace::TypeIndexOf(_clsObject* Target, SHORT* index) {
  if (index == nullptr) return E_POINTER;
  *index = 0;
  return Guard([&] {
    *index = PositionOf(object_, OwnObject(Target)).type;
    return S_OK;
  });
}

HRESULT KestrumFace::ObjectIndexOf(_clsObject* Target, SHORT* index) {
  if (index == nullptr) return E_POINTER;
  *index = 0;
  return Guard([&] {
    *index = PositionOf(object_, OwnObject(Target)).object;
    return S_OK;
  });
}

HRESULT KestrumFace::get_FaultMode(SHORT* mode) {
  if (mode == nullptr) return E_POINTER;
  *mode = 0;
  return Guard([&] {
    *mode = static_cast<SHORT>(object_.GetFaultMode());
    return S_OK;
  });
}

HRESULT KestrumFace::put_FaultMode(SHORT mode) {
  return Guard([&] {
    if (mode < 0 || mode > 2) return E_INVALIDARG;
    object_.SetFaultMode(static_cast<FaultMode>(mode));
    return S_OK;
  });
}

HRESULT KestrumFace::get_SearchIndex(VARIANT_BOOL* on) {
  if (on == nullptr) return E_POINTER;
  *on = VARIANT_FALSE;
  return Guard([&] {
    *on = ToVariantBool(object_.UsesSearchIndex());
    return S_OK;
  });
}

HRESULT KestrumFace::put_SearchIndex(VARIANT_BOOL on) {
  return Guard([&] {
    object_.UseSearchIndex(on != VARIANT_FALSE);
    return S_OK;
  });
}

HRESULT KestrumFace::GetValues(SHORT TypeIndex, VARIANT* values) {
  if (values == nullptr) return E_POINTER;
  ::automation::InitVariant(values);
  const auto hold = Hold();
  return Guard([&] {
    const ObjectType* type = TypeAt(object_, TypeIndex);
    if (type == nullptr) return DISP_E_BADINDEX;
    const Ref<const ObjectType> held(type);
    // Copies of this library's values; an object value's AddRef is the one
    // call that runs callers' code, after its cell is read.
    return TypeArray(*type, values,
                     [](const StoredObject& o, int16_t p) { return o.PropertyValueAt(p); });
  });
}

HRESULT KestrumFace::GetNames(SHORT TypeIndex, VARIANT* names) {
  if (names == nullptr) return E_POINTER;
  ::automation::InitVariant(names);
  return Guard([&] {
    const ObjectType* type = TypeAt(object_, TypeIndex);
    if (type == nullptr) return DISP_E_BADINDEX;
    return TypeArray(*type, names, [](const StoredObject& o, int16_t p) {
      return Variant(o.PropertyNameAt(p));
    });
  });
}

HRESULT KestrumFace::SetValues(SHORT TypeIndex, VARIANT Values) {
  const auto hold = Hold();
  return Guard([&] {
    const ObjectType* type = TypeAt(object_, TypeIndex);
    if (type == nullptr) return DISP_E_BADINDEX;
    const VARIANT* given = &Values;
    if (given->vt == (VT_BYREF | VT_VARIANT) && given->pvarVal != nullptr) given = given->pvarVal;
    if ((given->vt & ~VT_BYREF) != (VT_ARRAY | VT_VARIANT)) return E_INVALIDARG;
    SAFEARRAY* array = (given->vt & VT_BYREF) ? *given->pparray : given->parray;
    if (array == nullptr || SafeArrayGetDim(array) != 2) return E_INVALIDARG;
    LONG low[2], high[2];
    for (UINT d = 0; d < 2; ++d) {
      if (FAILED(SafeArrayGetLBound(array, d + 1, &low[d])) ||
          FAILED(SafeArrayGetUBound(array, d + 1, &high[d])))
        return E_INVALIDARG;
    }
    // Read whole before anything is written: a refused array changes nothing.
    const Ref<const ObjectType> held(type);
    std::vector<Ref<StoredObject>> objects;
    for (int o = 1; o <= type->objects().Count(); ++o)
      objects.emplace_back(const_cast<StoredObject*>(&type->objects().Item(o)));
    const LONG rows = high[0] - low[0] + 1, columns = high[1] - low[1] + 1;
    if (rows != static_cast<LONG>(objects.size())) return E_INVALIDARG;
    std::vector<Variant> cells;
    cells.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (LONG p = 0; p < columns; ++p) {
      for (LONG o = 0; o < rows; ++o) {
        LONG at[2] = {low[0] + o, low[1] + p};
        VARIANT cell;
        const HRESULT hr = SafeArrayGetElement(array, at, &cell);
        if (FAILED(hr)) return hr;
        cells.push_back(Variant::Adopt(cell));
      }
    }
    // Each write may release a caller's value, whose code may change the
    // objects: every position is checked against the count as it then is.
    for (LONG o = 0; o < rows; ++o) {
      StoredObject& object = *objects[static_cast<size_t>(o)];
      for (LONG p = 0; p < columns && p < object.CurrentObjectPropertyCount(); ++p)
        object.SetPropertyValue(std::move(cells[static_cast<size_t>(o + p * rows)]),
                                static_cast<int16_t>(p + 1));
    }
    return S_OK;
  });
}

}  // namespace tavelind::automation
