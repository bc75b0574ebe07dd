// What a walk or a copy over the store stands on while callers' code runs:
// the store's lists, by their change count, and the properties of the object
// in hand, by its revision. Read again after every call that may run such code.
#ifndef TAVELIND_SRC_FOOTING_H_
#define TAVELIND_SRC_FOOTING_H_

#include <cstdint>

#include "tavelind/stored_object.h"
#include "tavelind/variant.h"

namespace tavelind::internal {

class Footing {
 public:
  // store_changes is the store's live counter, seen its value when the walk began.
  Footing(const uint32_t& store_changes, uint32_t seen, const StoredObject& object) noexcept
      : store_changes_(store_changes), seen_(seen), object_(object),
        revision_(object.revision()) {}

  bool Holds() const noexcept {
    return store_changes_ == seen_ && object_.revision() == revision_;
  }

 private:
  const uint32_t& store_changes_;
  uint32_t seen_;
  const StoredObject& object_;
  uint32_t revision_;
};

// Whether copying, comparing or clearing the value may call callers' code:
// object references, and references to, or arrays of, objects or variants.
inline bool MayCallForeign(const Variant& value) noexcept {
  const VARTYPE kind = value.vt() & VT_TYPEMASK;
  return kind == VT_UNKNOWN || kind == VT_DISPATCH || kind == VT_VARIANT;
}

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_FOOTING_H_
