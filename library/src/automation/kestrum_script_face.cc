// _clsKestrum3's own slots: the content as collections, the fault mode, the
// search index, and whole types in one call.
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "automation/owners.h"
#include "collection_face.h"
#include "kestrum_face.h"
#include "object_face.h"

namespace tavelind::automation {
namespace {

// A table as an objects-by-positions array (both dimensions from 1; the
// first, the objects, varies fastest, as the table's cells do).
template <class T, class Cell>
HRESULT HandOutTable(TypeTable<T>&& table, VARIANT* out, Cell&& cell) {
  // Each bound is a count and a lower bound. With 3 objects and 2 positions the array runs (1 to
  // 3, 1 to 2), and cell i = 3 is object 1 at position 2, so the cells can be copied straight
  // through in order. A table without cells still hands out an array.
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(table.objects), 1},
                              {static_cast<ULONG>(table.positions), 1}};
  ::automation::UniqueSafeArray array(SafeArrayCreate(VT_VARIANT, 2, bounds));
  if (!array) return E_OUTOFMEMORY;
  if (!table.cells.empty()) {
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array.get(), &data))) return E_UNEXPECTED;
    auto* cells = static_cast<VARIANT*>(data);
    try {
      // Plain assignment is enough: SafeArrayCreate left the elements empty, so there is nothing
      // to clear first. If cell() throws, destroying the array frees the values already stored.
      for (size_t i = 0; i < table.cells.size(); ++i) cells[i] = cell(std::move(table.cells[i]));
    } catch (...) {
      SafeArrayUnaccessData(array.get());  // a locked array is not destroyed
      throw;
    }
    SafeArrayUnaccessData(array.get());
  }
  ::automation::InitVariant(out);
  // Reached only once the array is complete, so on failure *out stays as the slot initialized it.
  // From release() on, the caller owns the array.
  out->vt = VT_ARRAY | VT_VARIANT;
  out->parray = array.release();
  return S_OK;
}

// Runs a whole-type call; a type position out of range is DISP_E_BADINDEX,
// a table that does not fit the type E_INVALIDARG.
template <class F>
HRESULT WholeType(F&& body) {
  // Has to run inside Guard, which would otherwise turn these standard exceptions into
  // E_UNEXPECTED.
  try {
    return body();
  } catch (const std::out_of_range&) {
    return DISP_E_BADINDEX;
  } catch (const std::invalid_argument&) {
    return E_INVALIDARG;
  }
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
    *index = PositionOf(store(), OwnObject(Target)).type;
    return S_OK;
  });
}

HRESULT KestrumFace::ObjectIndexOf(_clsObject* Target, SHORT* index) {
  if (index == nullptr) return E_POINTER;
  *index = 0;
  return Guard([&] {
    *index = PositionOf(store(), OwnObject(Target)).object;
    return S_OK;
  });
}

HRESULT KestrumFace::get_FaultMode(SHORT* mode) {
  if (mode == nullptr) return E_POINTER;
  *mode = 0;
  return Guard([&] {
    *mode = static_cast<SHORT>(store().GetFaultMode());
    return S_OK;
  });
}

HRESULT KestrumFace::put_FaultMode(SHORT mode) {
  return Guard([&] {
    // Tested before the cast, so -1 or 3 does not become a FaultMode and the mode in force stays.
    if (mode < 0 || mode > 2) return E_INVALIDARG;
    store().SetFaultMode(static_cast<FaultMode>(mode));
    return S_OK;
  });
}

HRESULT KestrumFace::get_SearchIndex(VARIANT_BOOL* on) {
  if (on == nullptr) return E_POINTER;
  *on = VARIANT_FALSE;
  return Guard([&] {
    *on = ToVariantBool(store().UsesSearchIndex());
    return S_OK;
  });
}

HRESULT KestrumFace::put_SearchIndex(VARIANT_BOOL on) {
  return Guard([&] {
    // Any nonzero value switches the index on, 1 as well as VARIANT_TRUE (-1).
    store().UseSearchIndex(on != VARIANT_FALSE);
    return S_OK;
  });
}

HRESULT KestrumFace::GetValues(SHORT TypeIndex, VARIANT* values) {
  if (values == nullptr) return E_POINTER;
  ::automation::InitVariant(values);
  // Copying and releasing cells that hold objects can run callers' code; names are strings, so
  // GetNames takes no hold.
  const auto hold = Hold();
  return Guard([&] {
    return WholeType([&] {
      return HandOutTable(store().TypeValues(TypeIndex), values,
                          [](Variant&& v) { return v.Detach(); });
    });
  });
}

HRESULT KestrumFace::GetNames(SHORT TypeIndex, VARIANT* names) {
  if (names == nullptr) return E_POINTER;
  ::automation::InitVariant(names);
  return Guard([&] {
    return WholeType([&] {
      return HandOutTable(store().TypeNames(TypeIndex), names,
                          [](std::u16string&& name) { return Variant(name).Detach(); });
    });
  });
}

HRESULT KestrumFace::SetValues(SHORT TypeIndex, VARIANT Values) {
  const auto hold = Hold();
  return Guard([&] {
    return WholeType([&]() -> HRESULT {
      if (TypeIndex < 1 || TypeIndex > store().TypeCount()) return DISP_E_BADINDEX;
      const VARIANT* given = &Values;
      // An argument may be a reference to a VARIANT that holds the array; one such level is
      // followed. The array itself may come by value or by reference, but its elements must be
      // VARIANTs: VT_ARRAY | VT_I4 is refused.
      if (given->vt == (VT_BYREF | VT_VARIANT) && given->pvarVal != nullptr)
        given = given->pvarVal;
      if ((given->vt & ~VT_BYREF) != (VT_ARRAY | VT_VARIANT)) return E_INVALIDARG;
      SAFEARRAY* array = (given->vt & VT_BYREF) ? *given->pparray : given->parray;
      if (array == nullptr || SafeArrayGetDim(array) != 2) return E_INVALIDARG;
      LONG low[2], high[2];
      for (UINT d = 0; d < 2; ++d) {
        if (FAILED(SafeArrayGetLBound(array, d + 1, &low[d])) ||
            FAILED(SafeArrayGetUBound(array, d + 1, &high[d])))
          return E_INVALIDARG;
      }
      // The lower bounds need not be 1: 0 to 2 gives 2 - 0 + 1 = 3 rows, as does 1 to 3. The rows
      // must equal the type's object count exactly.
      const LONG rows = high[0] - low[0] + 1, columns = high[1] - low[1] + 1;
      if (rows != store().types().Item(TypeIndex).objects().Count() || columns < 0 ||
          columns > kMaxCount)
        return E_INVALIDARG;
      // Read whole before anything is written: a refused array changes nothing.
      TypeTable<Variant> table;
      table.objects = static_cast<int16_t>(rows);
      table.positions = static_cast<int16_t>(columns);
      table.cells.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns));
      // Positions outside, objects inside, to fill the cells in TypeTable's order. With 3 rows and
      // lower bounds of 0, p = 1 and o = 2 read element (2, 1) and store it as cell 1 * 3 + 2 = 5.
      for (LONG p = 0; p < columns; ++p) {
        for (LONG o = 0; o < rows; ++o) {
          LONG at[2] = {low[0] + o, low[1] + p};
          VARIANT cell;
          const HRESULT hr = SafeArrayGetElement(array, at, &cell);
          if (FAILED(hr)) return hr;
          // SafeArrayGetElement made a copy, which Adopt takes over, so it is not cleared here; if
          // a later element fails, the table frees it.
          table.cells.push_back(Variant::Adopt(cell));
        }
      }
      store().SetTypeValues(TypeIndex, std::move(table));
      return S_OK;
    });
  });
}

}  // namespace tavelind::automation
