// The documentation catalogue: the reference documentation of the store and
// object classes, held as one table of name/value rows, and the procedure
// that writes it into a store.
#ifndef KESTRUM_CATALOGUE_H_
#define KESTRUM_CATALOGUE_H_

#include <cstdint>
#include <span>

#include "tavelind/interfaces.h"

namespace kestrum {

// Which store a row belongs to: StoreCatalogue documents clsKestrum,
// ObjectCatalogue documents clsObject.
enum class Catalogue : uint8_t { kStore, kObject };

// One property of one entry. In each store, type 1 holds the documented
// properties and type 2 the documented methods; positions are 1-based.
struct CatalogueRow {
  Catalogue catalogue;
  int16_t type;
  int16_t object;
  int16_t property;
  const char16_t* name;
  const char16_t* value;
};

// Every row, in the order in which it is written: StoreCatalogue first, and
// within a store by type, object and property.
std::span<const CatalogueRow> CatalogueRows();

// The number of properties of the entry whose first row is rows[first].
int16_t EntryPropertyCount(std::span<const CatalogueRow> rows, std::size_t first);

// Writes one catalogue into an empty store: for each type, AddNew of the
// type, then for each entry AddNew of the object, its property count, and
// each property's name and value. Every call on an object goes to the
// store's current object, read anew through its clsObject property. Results
// of AddNew are not looked at; a failed call throws AutomationError.
void FillCatalogue(Catalogue which, _clsKestrum* store);

}  // namespace kestrum

#endif  // KESTRUM_CATALOGUE_H_
