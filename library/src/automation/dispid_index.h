// Members by DISPID in one probe: for each type of the description, a table
// built at compile time whose slot for a DISPID is found by one multiply and
// shift, chosen so that no two of the type's DISPIDs share a slot; and, per
// member, what Invoke asks of its parameters, as a few bits.
#ifndef TAVELIND_SRC_AUTOMATION_DISPID_INDEX_H_
#define TAVELIND_SRC_AUTOMATION_DISPID_INDEX_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <utility>

#include "description.h"

namespace tavelind::automation {

// The members that share one DISPID, by what a caller may ask of them. Each
// is the first such member in description order, kept as its position plus
// one, so that 0 (a zeroed entry) is "none".
struct DispidEntry {
  DISPID dispid = 0;
  uint8_t get_or_method = 0;  // INVOKE_PROPERTYGET or INVOKE_FUNC
  uint8_t put = 0;            // INVOKE_PROPERTYPUT
  uint8_t putref = 0;         // INVOKE_PROPERTYPUTREF
  bool used = false;
  // get_or_method has no parameters but its result: Invoke's fast case,
  // known without a second load.
  bool bare_get_or_method = false;

  // The member that `flags` asks for, -1 for none: a put by reference before
  // a put by value, and either of those before a method or a get.
  constexpr int Pick(WORD flags) const noexcept {
    if ((flags & DISPATCH_PROPERTYPUTREF) && putref != 0) return putref - 1;
    if ((flags & DISPATCH_PROPERTYPUT) && put != 0) return put - 1;
    if ((flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) && get_or_method != 0)
      return get_or_method - 1;
    return -1;
  }
};

// What Invoke needs of one member without reading its parameters.
struct MemberFacts {
  uint8_t inputs = 0;          // the parameters a caller passes: all but the result
  bool put = false;            // a property put, by value or by reference
  uint16_t optional = 0;       // bit p: parameter p may be left out
  uint16_t variant = 0;        // bit p: parameter p is a Variant
};

constexpr MemberFacts FactsOf(const AutomationMemberDesc& m) {
  MemberFacts facts;
  const bool result = m.param_count > 0 && (m.params[m.param_count - 1].flags & PARAMFLAG_FRETVAL);
  facts.inputs = static_cast<uint8_t>(m.param_count - (result ? 1 : 0));
  facts.put = m.invoke_kind == INVOKE_PROPERTYPUT || m.invoke_kind == INVOKE_PROPERTYPUTREF;
  for (int p = 0; p < facts.inputs; ++p) {
    if (m.params[p].flags & PARAMFLAG_FOPT) facts.optional |= static_cast<uint16_t>(1u << p);
    if (m.params[p].vt == VT_VARIANT) facts.variant |= static_cast<uint16_t>(1u << p);
  }
  return facts;
}

class DispidIndex {
 public:
  static constexpr int kBits = 6;
  static constexpr size_t kSlots = size_t{1} << kBits;
  static constexpr size_t kMaxMembers = 32;
  static constexpr size_t kMaxInputs = 16;  // a bit each in MemberFacts

  // The index of `type`'s members; `found` is false when no multiplier
  // (or no room) gave every DISPID a slot of its own.
  static constexpr DispidIndex Of(const AutomationTypeDesc& type) {
    DispidIndex index;
    if (type.member_count > kMaxMembers) return index;
    for (uint16_t i = 0; i < type.member_count; ++i)
      if (type.members[i].param_count > kMaxInputs) return index;
    for (uint32_t multiplier = 0x9E3779B1u, tries = 0; tries < 4096;
         multiplier += 0x6A09E668u, ++tries) {  // stays odd
      index = DispidIndex();
      index.multiplier_ = multiplier;
      if (index.Fill(type)) {
        for (uint16_t i = 0; i < type.member_count; ++i) index.facts_[i] = FactsOf(type.members[i]);
        index.found = true;
        return index;
      }
    }
    return DispidIndex();
  }

  // The entry for `id`, or null when the type has no member under it.
  constexpr const DispidEntry* Find(DISPID id) const noexcept {
    const DispidEntry& entry = slots_[SlotOf(id)];
    return entry.used && entry.dispid == id ? &entry : nullptr;
  }

  // Member `m`'s facts; m is below the type's member count.
  constexpr const MemberFacts& facts(int m) const noexcept { return facts_[static_cast<size_t>(m)]; }

  bool found = false;

 private:
  constexpr size_t SlotOf(DISPID id) const noexcept {
    return (static_cast<uint32_t>(id) * multiplier_) >> (32 - kBits);
  }

  constexpr bool Fill(const AutomationTypeDesc& type) {
    for (uint16_t i = 0; i < type.member_count; ++i) {
      const AutomationMemberDesc& m = type.members[i];
      DispidEntry& entry = slots_[SlotOf(m.dispid)];
      if (entry.used && entry.dispid != m.dispid) return false;  // a shared slot
      entry.used = true;
      entry.dispid = m.dispid;
      uint8_t* member = m.invoke_kind == INVOKE_PROPERTYPUT      ? &entry.put
                        : m.invoke_kind == INVOKE_PROPERTYPUTREF ? &entry.putref
                                                                 : &entry.get_or_method;
      if (*member == 0) {
        *member = static_cast<uint8_t>(i + 1);
        if (member == &entry.get_or_method) entry.bare_get_or_method = FactsOf(m).inputs == 0;
      }
    }
    return true;
  }

  uint32_t multiplier_ = 1;
  std::array<DispidEntry, kSlots> slots_{};
  std::array<MemberFacts, kMaxMembers> facts_{};
};

namespace dispid_index_detail {
template <size_t... T>
constexpr std::array<DispidIndex, sizeof...(T)> AllIndexes(std::index_sequence<T...>) {
  return {DispidIndex::Of(desc::kTypes[T])...};
}
}  // namespace dispid_index_detail

// One index per type of the description, in its order.
inline constexpr auto kDispidIndexes =
    dispid_index_detail::AllIndexes(std::make_index_sequence<std::size(desc::kTypes)>{});

constexpr bool AllFound() {
  for (const DispidIndex& index : kDispidIndexes)
    if (!index.found) return false;
  return true;
}
static_assert(AllFound(), "every type's DISPIDs have a slot each");

// Where a type of the description stands in it, for a template argument
// (a reference to an array element is not one every compiler takes).
constexpr size_t TypePositionOf(const AutomationTypeDesc& type) {
  size_t at = 0;
  while (at < std::size(desc::kTypes) && &desc::kTypes[at] != &type) ++at;
  return at;
}

// The index of a type of the description, known where it is compiled, so
// that a lookup's multiplier and table are constants.
template <size_t TypeAt>
inline constexpr const DispidIndex& kDispidIndexOf = kDispidIndexes.at(TypeAt);  // past the end: no build

// The index of a type of the description, or null for any other type.
inline const DispidIndex* DispidIndexOf(const AutomationTypeDesc& type) noexcept {
  const AutomationTypeDesc* first = std::begin(desc::kTypes);
  const AutomationTypeDesc* end = std::end(desc::kTypes);
  if (std::less<>()(&type, first) || !std::less<>()(&type, end)) return nullptr;
  return &kDispidIndexes[static_cast<size_t>(&type - first)];
}

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_DISPID_INDEX_H_
