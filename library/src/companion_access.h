// The slot every RefCounted object keeps for a layer above the store (the
// automation layer keeps an object's face there): ref.h's one grant.
#ifndef TAVELIND_SRC_COMPANION_ACCESS_H_
#define TAVELIND_SRC_COMPANION_ACCESS_H_

#include <memory>
#include <utility>

#include "tavelind/ref.h"

namespace tavelind::internal {

struct CompanionAccess {
  static Companion* Get(const RefCounted& object) noexcept { return object.companion_.get(); }
  static void Set(RefCounted& object, std::unique_ptr<Companion> companion) noexcept {
    object.companion_ = std::move(companion);
  }
};

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_COMPANION_ACCESS_H_
