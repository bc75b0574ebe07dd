// Frees the objects that stay alive only through one another's values: a
// value that is the automation face of a stored object holds a reference to
// it, so objects that refer to one another never reach a count of 0.
//
// When a holder (a store going, Delete, a replaced load) is about to let go
// of objects, each round counts, for every object it holds and every stored
// object those reach, the references that come from values inside that set
// and from the holder. An object whose count is larger is held from outside
// (by a caller, another store, a caller's own object): it and all it
// reaches keep every value. From the others every value that refers to an
// object, or may call callers' code, is taken out first, and only then let
// go, so no walk stands on what that code may change; the holder then frees
// them as usual. A round that let go of a caller's value is followed by
// another, since that code may have changed what holds what.
#ifndef TAVELIND_SRC_REFERENCE_CYCLES_H_
#define TAVELIND_SRC_REFERENCE_CYCLES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "collection.h"
#include "tavelind/ref.h"
#include "tavelind/store.h"
#include "tavelind/stored_object.h"

namespace tavelind::internal {

// An object a holder is letting go of, and how many of its references are
// the holder's.
struct HeldObject {
  StoredObject* object;
  uint32_t references;
};

// The holder's objects as they stand: read again at every round.
using GatherHeld = std::function<void(std::vector<HeldObject>&)>;

// How many objects beyond the held ones a round may take in. Unlimited for
// a store's whole content; Delete looks only this far.
inline constexpr size_t kUnlimitedReach = SIZE_MAX;
inline constexpr size_t kDeleteReach = 256;

void FreeCycles(const GatherHeld& gather, size_t reach) noexcept;

// The objects of a type its holder alone holds (one reference each, the
// type's); none when the type is held elsewhere too.
void GatherType(ObjectType& type, std::vector<HeldObject>& held);
// The held objects of a holder of types and a cursor object: the objects of
// every type it alone holds (one reference each, the type's), and the
// current object when it is a stored one (one more).
void GatherTypes(const Collection<Ref<ObjectType>>& types, const clsObject* current,
                 std::vector<HeldObject>& held);

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_REFERENCE_CYCLES_H_
