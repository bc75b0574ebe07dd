#include "reference_cycles.h"

#include <new>
#include <unordered_map>
#include <utility>

#include "content_access.h"
#include "edit_epoch.h"
#include "footing.h"
#include "object_faces.h"
#include "property_block.h"
#include "value_limits.h"

namespace tavelind::internal {

// What the rounds read and take in an object's properties.
using CycleAccess = ObjectAccess;

namespace {

// Calls visit(IUnknown*) for each object reference a value holds a count
// of: the value itself, or the elements of an array of objects or variants.
// An array the store could not keep (too deep, or not laid out as its kind
// says) is not looked into: its references only keep their objects alive.
template <class Visit>
void ForEachReference(const VARIANT& value, const Visit& visit, int depth = 0) {
  if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) {
    if (value.punkVal != nullptr) visit(value.punkVal);
    return;
  }
  if ((value.vt & (VT_ARRAY | VT_BYREF)) != VT_ARRAY || value.parray == nullptr) return;
  const VARTYPE kind = value.vt & VT_TYPEMASK;
  if (kind != VT_DISPATCH && kind != VT_UNKNOWN && kind != VT_VARIANT) return;
  if (ArrayFault(value, depth + 1) != nullptr) return;
  const SAFEARRAY& array = *value.parray;
  if (array.pvData == nullptr) return;
  size_t count = array.cDims > 0 ? 1 : 0;
  for (USHORT d = 0; d < array.cDims; ++d) count *= array.rgsabound[d].cElements;
  if (kind == VT_VARIANT) {
    const auto* elements = static_cast<const VARIANT*>(array.pvData);
    for (size_t i = 0; i < count; ++i) ForEachReference(elements[i], visit, depth + 1);
    return;
  }
  auto* const* elements = static_cast<IUnknown* const*>(array.pvData);
  for (size_t i = 0; i < count; ++i) {
    if (elements[i] != nullptr) visit(elements[i]);
  }
}

struct Node {
  StoredObject* object;
  uint32_t internal;  // references from the holder and from the set's values
  bool live;
};

// Calls visit(StoredObject*) for each reference to a stored object that the
// object's values hold.
template <class Visit>
void ForEachStoredTarget(const StoredObject& object, const Visit& visit) {
  if (!object.MayFailComparison()) return;  // no object or array was stored
  const int16_t size = CycleAccess::Size(object);
  for (int16_t i = 0; i < size; ++i) {
    ForEachReference(CycleAccess::Value(object, i).raw(), [&](IUnknown* pointer) {
      if (StoredObject* target = StoredObjectBehind(pointer)) visit(target);
    });
  }
}

// One round. Returns whether it let go of a value that may have run
// callers' code.
bool FreeRound(const GatherHeld& gather, size_t reach) {
  std::vector<HeldObject> held;
  gather(held);
  std::vector<Node> nodes;
  std::unordered_map<const StoredObject*, size_t> index;
  auto add = [&](StoredObject* object) -> size_t {
    const auto [at, added] = index.try_emplace(object, nodes.size());
    if (added) nodes.push_back({object, 0, false});
    return at->second;
  };
  bool any_reference = false;
  for (const HeldObject& h : held) {
    nodes[add(h.object)].internal += h.references;
    any_reference = any_reference || h.object->MayFailComparison();
  }
  if (!any_reference) return false;  // no object refers to another: nothing to break
  const size_t held_count = nodes.size();

  // The counts, over the held objects and what they reach within `reach`.
  for (size_t i = 0; i < nodes.size(); ++i) {
    ForEachStoredTarget(*nodes[i].object, [&](StoredObject* target) {
      const auto found = index.find(target);
      size_t at;
      if (found != index.end()) at = found->second;
      else if (nodes.size() - held_count < reach) at = add(target);
      else return;  // outside the set: a reference from outside, as it were
      ++nodes[at].internal;
    });
  }

  // Held from outside, and all they reach.
  std::vector<size_t> pending;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].object->ref_count() != nodes[i].internal) {
      nodes[i].live = true;
      pending.push_back(i);
    }
  }
  while (!pending.empty()) {
    const size_t i = pending.back();
    pending.pop_back();
    ForEachStoredTarget(*nodes[i].object, [&](StoredObject* target) {
      const auto found = index.find(target);
      if (found == index.end() || nodes[found->second].live) return;
      nodes[found->second].live = true;
      pending.push_back(found->second);
    });
  }

  // Taken out of every object nothing outside holds, then let go: only now
  // may callers' code run.
  std::vector<Variant> taken;
  bool foreign = false;
  for (const Node& node : nodes) {
    if (node.live || !node.object->MayFailComparison()) continue;
    const int16_t size = CycleAccess::Size(*node.object);
    for (int16_t i = 0; i < size; ++i) {
      const Variant& value = CycleAccess::Value(*node.object, i);
      if (!MayCallForeign(value)) continue;
      const VARIANT& raw = value.raw();
      const bool face = (raw.vt == VT_DISPATCH || raw.vt == VT_UNKNOWN) &&
                        (raw.punkVal == nullptr || StoredObjectBehind(raw.punkVal) != nullptr);
      foreign = foreign || !face;
      CycleAccess::Take(*node.object, i, taken);
    }
  }
  nodes.clear();
  index.clear();
  taken.clear();  // the releases: a face's runs no callers' code, a caller's may
  return foreign;
}

}  // namespace

void FreeCycles(const GatherHeld& gather, size_t reach) noexcept {
  // A round after a caller's value was let go, a bounded number of times: a
  // caller that makes new cycles as fast as they go keeps them.
  constexpr int kMaxRounds = 8;
  try {
    for (int round = 0; round < kMaxRounds && FreeRound(gather, reach); ++round) {
    }
  } catch (const std::bad_alloc&) {
    // Out of memory for the bookkeeping: what is left stays, as before.
  }
}

void GatherType(ObjectType& type, std::vector<HeldObject>& held) {
  if (type.ref_count() != 1) return;  // its list is someone else's reference too
  const auto& objects = ContentAccess::Objects(type);
  for (int o = 1; o <= objects.Count(); ++o) held.push_back({objects.Item(o).get(), 1});
}

void GatherTypes(const Collection<Ref<ObjectType>>& types, const clsObject* current,
                 std::vector<HeldObject>& held) {
  for (int t = 1; t <= types.Count(); ++t) GatherType(*types.Item(t), held);
  if (current != nullptr) {
    if (const StoredObject* stored = current->AsStored())
      held.push_back({const_cast<StoredObject*>(stored), 1});
  }
}

}  // namespace tavelind::internal
