// The one-probe DISPID index against the rule it stands for: of the members
// under a DISPID, a put by reference before a put by value, either before a
// method or a get, each the first of its kind in description order.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "automation/dispid_index.h"

namespace {

using tavelind::automation::DispidEntry;
using tavelind::automation::DispidIndexOf;
using tavelind::automation::desc::kTypes;

// The member a walk over the description picks for `id` and `flags`; -1 for none.
int ByWalk(const AutomationTypeDesc& type, DISPID id, WORD flags) {
  const auto first = [&](auto accepts) {
    for (int i = 0; i < type.member_count; ++i)
      if (type.members[i].dispid == id && accepts(type.members[i].invoke_kind)) return i;
    return -1;
  };
  int m = -1;
  if (flags & DISPATCH_PROPERTYPUTREF) m = first([](INVOKEKIND k) { return k == INVOKE_PROPERTYPUTREF; });
  if (m < 0 && (flags & DISPATCH_PROPERTYPUT))
    m = first([](INVOKEKIND k) { return k == INVOKE_PROPERTYPUT; });
  if (m < 0 && (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
    m = first([](INVOKEKIND k) { return k == INVOKE_FUNC || k == INVOKE_PROPERTYGET; });
  return m;
}

int ByIndex(const AutomationTypeDesc& type, DISPID id, WORD flags) {
  const DispidEntry* entry = DispidIndexOf(type)->Find(id);
  return entry == nullptr ? -1 : entry->Pick(flags);
}

TEST(DispidIndexTest, PicksWhatAWalkOverTheDescriptionPicks) {
  for (const AutomationTypeDesc& type : kTypes) {
    ASSERT_NE(DispidIndexOf(type), nullptr);
    // Every DISPID of the type, its neighbours, and some no member has.
    std::vector<DISPID> ids = {0, -1, DISPID_PROPERTYPUT, 0x7FFFFFFF,
                               static_cast<DISPID>(0x80000000), 0x60030000, 0x68030006};
    for (int i = 0; i < type.member_count; ++i) {
      ids.push_back(type.members[i].dispid);
      ids.push_back(type.members[i].dispid + 1);
      ids.push_back(type.members[i].dispid - 1);
      ids.push_back(type.members[i].dispid ^ 0x08000000);
    }
    int found = 0;
    for (const DISPID id : ids) {
      for (WORD flags = 0; flags < 16; ++flags) {
        SCOPED_TRACE(::testing::Message() << "type " << (&type - std::begin(kTypes)) << ", DISPID 0x"
                                          << std::hex << id << ", flags " << flags);
        const int expected = ByWalk(type, id, flags);
        EXPECT_EQ(ByIndex(type, id, flags), expected);
        if (expected >= 0) ++found;
      }
    }
    // Each member is reachable by some flags.
    EXPECT_GE(found, type.member_count);
  }
}

TEST(DispidIndexTest, MemberFactsAreTheParameters) {
  for (const AutomationTypeDesc& type : kTypes) {
    const auto* index = DispidIndexOf(type);
    for (int m = 0; m < type.member_count; ++m) {
      const AutomationMemberDesc& member = type.members[m];
      SCOPED_TRACE(::testing::Message() << "member " << m << " of type "
                                        << (&type - std::begin(kTypes)));
      const auto& facts = index->facts(m);
      int inputs = 0;
      while (inputs < member.param_count && !(member.params[inputs].flags & PARAMFLAG_FRETVAL)) ++inputs;
      EXPECT_EQ(facts.inputs, inputs);
      EXPECT_EQ(facts.put, member.invoke_kind == INVOKE_PROPERTYPUT ||
                               member.invoke_kind == INVOKE_PROPERTYPUTREF);
      for (int p = 0; p < inputs; ++p) {
        EXPECT_EQ(((facts.optional >> p) & 1) != 0, (member.params[p].flags & PARAMFLAG_FOPT) != 0) << p;
        EXPECT_EQ(((facts.variant >> p) & 1) != 0, member.params[p].vt == VT_VARIANT) << p;
      }
      EXPECT_EQ(facts.optional >> inputs, 0);
      EXPECT_EQ(facts.variant >> inputs, 0);
    }
  }
}

TEST(DispidIndexTest, KnowsOnlyTheDescriptionsTypes) {
  const AutomationTypeDesc copy = kTypes[0];
  EXPECT_EQ(DispidIndexOf(copy), nullptr);
  EXPECT_NE(DispidIndexOf(kTypes[std::size(kTypes) - 1]), nullptr);
}

}  // namespace
