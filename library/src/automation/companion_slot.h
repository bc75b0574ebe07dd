// The slot each store object keeps for the automation layer, and what the
// layer keeps there: only this layer reads or writes it, so a companion's
// type is known from the object's.
#ifndef TAVELIND_SRC_AUTOMATION_COMPANION_SLOT_H_
#define TAVELIND_SRC_AUTOMATION_COMPANION_SLOT_H_

#include <memory>
#include <utility>

#include "../companion_access.h"
#include "tavelind/interfaces.h"
#include "tavelind/ref.h"

namespace tavelind::automation {

using CompanionSlot = internal::CompanionAccess;

// The companion of a clsObject: the interface a caller receives for it, its
// face, or the caller's own object when it stands for one.
class ObjectCompanion : public Companion {
 public:
  virtual _clsObject* Interface() noexcept = 0;
};

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_COMPANION_SLOT_H_
