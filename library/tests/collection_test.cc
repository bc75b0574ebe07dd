#include "collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tavelind/ref.h"

namespace tavelind {
namespace {

// An element that counts how many of its kind are alive.
class Tracked : public RefCounted {
 public:
  explicit Tracked(int id) : id(id) { ++alive; }
  ~Tracked() override { --alive; }
  const int id;
  static inline int alive = 0;
};

using List = internal::Collection<Ref<Tracked>>;

std::vector<int> Ids(const List& list) {
  std::vector<int> ids;
  for (int p = 1; p <= list.Count(); ++p) ids.push_back(list.Item(p)->id);
  return ids;
}

class CollectionTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Tracked::alive, 0) << "a list leaked or over-released"; }
};

TEST_F(CollectionTest, CreatedEmpty) {
  List list;
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(CollectionTest, AddAppendsAtCountPlusOne) {
  List list;
  for (int id = 1; id <= 3; ++id) {
    list.Add(MakeRef<Tracked>(id));
    EXPECT_EQ(list.Count(), id);
    EXPECT_EQ(list.Item(id)->id, id);
  }
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3}));
}

// A list moved from is empty and usable, whether moved into a new list or
// over one whose old items then go.
TEST_F(CollectionTest, AMovedFromListIsEmpty) {
  for (const bool over_another : {false, true}) {
    SCOPED_TRACE(over_another ? "assigned over a list" : "into a new list");
    List source;
    for (int id = 1; id <= 300; ++id) source.Add(MakeRef<Tracked>(id));  // past one chunk
    List target;
    target.Add(MakeRef<Tracked>(1000));
    if (over_another) {
      target = std::move(source);
    } else {
      List moved(std::move(source));
      target = std::move(moved);
    }
    EXPECT_EQ(source.Count(), 0);  // NOLINT(bugprone-use-after-move): what a move leaves
    EXPECT_EQ(target.Count(), 300);
    EXPECT_EQ(target.Item(300)->id, 300);
    EXPECT_EQ(Tracked::alive, 300);
    source.Add(MakeRef<Tracked>(1));
    EXPECT_EQ(Ids(source), (std::vector<int>{1}));
  }
}

TEST_F(CollectionTest, ItemIsTheSameObjectNotACopy) {
  List list;
  Ref<Tracked> mine = MakeRef<Tracked>(7);
  list.Add(mine);
  EXPECT_EQ(list.Item(1).get(), mine.get());
  EXPECT_EQ(mine->ref_count(), 2u);
  EXPECT_EQ(Tracked::alive, 1);
}

TEST_F(CollectionTest, AddBeforeTakesThePositionAndShiftsTheRest) {
  struct Case {
    int position;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {1, {9, 1, 2, 3}},
      {2, {1, 9, 2, 3}},
      {3, {1, 2, 9, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    List list;
    for (int id = 1; id <= 3; ++id) list.Add(MakeRef<Tracked>(id));
    list.AddBefore(MakeRef<Tracked>(9), c.position);
    EXPECT_EQ(Ids(list), c.expected);
    EXPECT_EQ(list.Item(c.position)->id, 9);
  }
}

TEST_F(CollectionTest, RemoveShiftsDownAndDropsTheReference) {
  struct Case {
    int position;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {1, {2, 3}},
      {2, {1, 3}},
      {3, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    List list;
    for (int id = 1; id <= 3; ++id) list.Add(MakeRef<Tracked>(id));
    list.Remove(c.position);
    EXPECT_EQ(Ids(list), c.expected);
    EXPECT_EQ(Tracked::alive, 2) << "the removed element must be released";
  }
}

TEST_F(CollectionTest, RemovedElementLivesWhileSomethingElseRefersToIt) {
  List list;
  Ref<Tracked> kept = MakeRef<Tracked>(1);
  list.Add(kept);
  list.Remove(1);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(kept->ref_count(), 1u);
  EXPECT_EQ(kept->id, 1);
}

TEST_F(CollectionTest, DestroyingTheListReleasesEveryElement) {
  Ref<Tracked> kept = MakeRef<Tracked>(1);
  {
    List list;
    list.Add(kept);
    list.Add(MakeRef<Tracked>(2));
    EXPECT_EQ(Tracked::alive, 2);
  }
  EXPECT_EQ(Tracked::alive, 1);
  EXPECT_EQ(kept->ref_count(), 1u);
}

// A full list refuses to grow, by either way of adding, and is left exactly
// as it was; the refused element is not kept.
// The ring wraps and grows under a long mix of adds and removes anywhere;
// the order must stay that of a plain vector doing the same.
TEST_F(CollectionTest, OrderSurvivesWrappingAndGrowingAtEveryPosition) {
  std::mt19937 random(20261222);
  List list;
  std::vector<int> expected;
  int next_id = 0;
  for (int step = 0; step < 20000; ++step) {
    const int count = list.Count();
    const int action = static_cast<int>(random() % 3);
    if (action == 2 && count > 0) {
      const int p = 1 + static_cast<int>(random() % count);
      list.Remove(p);
      expected.erase(expected.begin() + (p - 1));
    } else if (action == 1 && count > 0) {
      const int p = 1 + static_cast<int>(random() % count);
      list.AddBefore(MakeRef<Tracked>(next_id), p);
      expected.insert(expected.begin() + (p - 1), next_id++);
    } else {
      list.Add(MakeRef<Tracked>(next_id));
      expected.push_back(next_id++);
    }
    ASSERT_EQ(list.Count(), static_cast<int>(expected.size()));
    if (step % 97 == 0) {
      ASSERT_EQ(Ids(list), expected) << "after step " << step;
    }
  }
  EXPECT_EQ(Ids(list), expected);
  EXPECT_EQ(Tracked::alive, static_cast<int>(expected.size()));
}

// Taking the first element and appending it again, as moving the front to
// the back does, walks the ring all the way round many times.
TEST_F(CollectionTest, FrontToBackRotationKeepsEveryElement) {
  List list;
  for (int id = 0; id < 5; ++id) list.Add(MakeRef<Tracked>(id));
  for (int turn = 0; turn < 23; ++turn) {
    Ref<Tracked> front = list.Item(1);
    list.Remove(1);
    list.Add(front);
  }
  EXPECT_EQ(Ids(list), (std::vector<int>{3, 4, 0, 1, 2}));
}

// The ids as a walk by runs reads them, stepping by pointer, downwards or
// upwards; each pointer must be the item's own slot.
std::vector<int> IdsByRuns(const List& list, bool up) {
  std::vector<int> ids;
  for (int p = up ? list.Count() : 1; up ? p >= 1 : p <= list.Count();) {
    const int run = up ? list.RunBefore(p) : list.RunAfter(p);
    EXPECT_GE(run, 1);
    const Ref<Tracked>* at = &list.Item(p);
    for (int i = 0; i < run; ++i, p += up ? -1 : 1) {
      const Ref<Tracked>& item = at[up ? -i : i];
      EXPECT_EQ(&item, &list.Item(p)) << "position " << p;
      ids.push_back(item->id);
    }
  }
  if (up) std::reverse(ids.begin(), ids.end());
  return ids;
}

// Runs cover the list exactly, in order, across wrapped rings and chunks
// turned by edits at the front, the middle and the back.
TEST_F(CollectionTest, RunsStepThroughEveryItemInOrder) {
  std::mt19937 random(20261230);
  List list;
  int next_id = 0;
  for (int step = 0; step < 3000; ++step) {
    const int count = list.Count();
    const int action = static_cast<int>(random() % 4);
    if (action == 3 && count > 0) {
      list.Remove(1 + static_cast<int>(random() % count));
    } else if (action == 2 && count > 0) {
      list.AddBefore(MakeRef<Tracked>(next_id++), 1);
    } else if (action == 1 && count > 0) {
      list.AddBefore(MakeRef<Tracked>(next_id++), 1 + static_cast<int>(random() % count));
    } else {
      list.Add(MakeRef<Tracked>(next_id++));
    }
    if (step % 61 == 0 || step > 2990) {
      ASSERT_EQ(IdsByRuns(list, false), Ids(list)) << "down, after step " << step;
      ASSERT_EQ(IdsByRuns(list, true), Ids(list)) << "up, after step " << step;
    }
  }
  EXPECT_GT(list.Count(), 3 * List::kChunk) << "the walk should have met several chunks";
}

// The positions where an edit meets a different shift: the ends, next to
// them, either side of a chunk boundary, the middle (both sides of it).
std::vector<int> PositionClasses(int count) {
  const int chunk = List::kChunk;
  std::vector<int> positions = {1, 2, count / 2, count / 2 + 1, count - 1, count};
  for (int edge = chunk; edge <= count; edge += chunk) {
    positions.insert(positions.end(), {edge - 1, edge, edge + 1});
    if (edge >= 4 * chunk) edge += (count / chunk / 4) * chunk;  // a few boundaries in long lists
  }
  std::vector<int> valid;
  for (int p : positions) {
    if (p >= 1 && p <= count) valid.push_back(p);
  }
  return valid;
}

// A list of `count` elements, built by appending (from the back) or by
// putting each in front (so that the first chunk starts part-empty).
template <class L, class Make>
L Filled(int count, bool from_front, std::vector<int>* model, Make make) {
  L list;
  for (int id = 0; id < count; ++id) {
    if (from_front && list.Count() > 0) {
      list.AddBefore(make(count - 1 - id), 1);
      model->insert(model->begin(), count - 1 - id);
    } else {
      list.Add(make(from_front ? count - 1 - id : id));
      model->push_back(from_front ? count - 1 - id : id);
    }
  }
  return list;
}

template <class L, class Id>
std::vector<int> IdsOf(const L& list, Id id) {
  std::vector<int> ids;
  for (int p = 1; p <= list.Count(); ++p) ids.push_back(id(list.Item(p)));
  return ids;
}

// Adds, removes and moves at every position class of lists across chunk
// sizes, each edit checked against a vector doing the same, and with the
// list ending back as it began. Runs for any element type.
template <class L, class Make, class Id>
void EditsAtEveryPositionClassMatchAVector(Make make, Id id) {
  const int counts[] = {1, 3, L::kChunk - 1, L::kChunk, L::kChunk + 1, 3 * L::kChunk + 7, 8000};
  for (int count : counts) {
    for (bool from_front : {false, true}) {
      std::vector<int> model;
      L list = Filled<L>(count, from_front, &model, make);
      ASSERT_EQ(IdsOf(list, id), model);
      for (int p : PositionClasses(count)) {
        SCOPED_TRACE("count " + std::to_string(count) + (from_front ? ", filled from the front" : "") +
                     ", position " + std::to_string(p));
        list.AddBefore(make(-1), p);
        model.insert(model.begin() + (p - 1), -1);
        ASSERT_EQ(list.Count(), count + 1);
        ASSERT_EQ(id(list.Item(p)), -1);
        ASSERT_EQ(IdsOf(list, id), model);

        list.Remove(p);
        model.erase(model.begin() + (p - 1));
        ASSERT_EQ(IdsOf(list, id), model);

        // A move as the store does one: take out, put back elsewhere.
        const int to = count + 1 - p;
        auto moved = list.Item(p);
        list.Remove(p);
        if (to == list.Count() + 1) list.Add(std::move(moved));
        else list.AddBefore(std::move(moved), to);
        const int m = model[static_cast<size_t>(p - 1)];
        model.erase(model.begin() + (p - 1));
        model.insert(model.begin() + (to - 1), m);
        ASSERT_EQ(IdsOf(list, id), model);

        list.Remove(p == count ? 1 : count);
        model.erase(model.begin() + (p == count ? 0 : count - 1));
        ASSERT_EQ(IdsOf(list, id), model);
        list.Add(make(-2));
        model.push_back(-2);
        ASSERT_EQ(IdsOf(list, id), model);
      }
    }
  }
}

TEST_F(CollectionTest, EditsAtEveryPositionClassMatchAVector) {
  EditsAtEveryPositionClassMatchAVector<List>([](int n) { return MakeRef<Tracked>(n); },
                                              [](const Ref<Tracked>& r) { return r->id; });
  EXPECT_EQ(Tracked::alive, 0);
}

// Elements that are moved by assignment rather than by their bytes.
TEST_F(CollectionTest, EditsMatchAVectorForElementsMovedByAssignment) {
  using Shared = internal::Collection<std::shared_ptr<int>>;
  static_assert(!internal::IsTriviallyRelocatable<std::shared_ptr<int>>::value);
  std::weak_ptr<int> watch;
  EditsAtEveryPositionClassMatchAVector<Shared>(
      [&](int n) {
        auto p = std::make_shared<int>(n);
        watch = p;
        return p;
      },
      [](const std::shared_ptr<int>& p) { return *p; });
  EXPECT_TRUE(watch.expired()) << "a list kept an element it had let go";
}

// Every element is held exactly once, whichever chunk it went through.
TEST_F(CollectionTest, EditsAcrossChunksKeepOneReferencePerElement) {
  std::vector<int> model;
  std::vector<Ref<Tracked>> mine;
  List list = Filled<List>(3 * List::kChunk, true, &model, [&](int n) {
    mine.push_back(MakeRef<Tracked>(n));
    return mine.back();
  });
  for (int p : PositionClasses(list.Count())) {
    Ref<Tracked> moved = list.Item(p);
    list.Remove(p);
    list.AddBefore(std::move(moved), std::max(1, list.Count() + 1 - p));
  }
  for (const Ref<Tracked>& r : mine) EXPECT_EQ(r->ref_count(), 2u) << "element " << r->id;
  const Ref<Tracked> first = list.Item(1);
  list.Remove(1);
  EXPECT_EQ(first->ref_count(), 2u) << "mine and first";
  EXPECT_EQ(Tracked::alive, 3 * List::kChunk);
}

TEST_F(CollectionTest, The32768thElementThrowsOverflowAndChangesNothing) {
  List list;
  list.Reserve(kMaxCount);
  for (int id = 1; id <= kMaxCount; ++id) list.Add(MakeRef<Tracked>(id));
  ASSERT_EQ(list.Count(), 32767);
  EXPECT_EQ(list.Item(32767)->id, 32767);

  const int positions[] = {0 /* add at the end */, 1, 16384, 32767};
  for (int position : positions) {
    SCOPED_TRACE(position);
    Ref<Tracked> extra = MakeRef<Tracked>(-1);
    if (position == 0) {
      EXPECT_THROW(list.Add(extra), OverflowError);
    } else {
      EXPECT_THROW(list.AddBefore(extra, position), OverflowError);
    }
    EXPECT_EQ(extra->ref_count(), 1u) << "the list must not keep a refused element";
    EXPECT_EQ(list.Count(), 32767);
    EXPECT_EQ(list.Item(1)->id, 1);
    EXPECT_EQ(list.Item(position == 0 ? 32767 : position)->id, position == 0 ? 32767 : position);
    EXPECT_EQ(list.Item(32767)->id, 32767);
  }
  EXPECT_EQ(Tracked::alive, 32767);

  // Still usable: room made by a removal can be filled again.
  list.Remove(1);
  list.AddBefore(MakeRef<Tracked>(0), 1);
  EXPECT_EQ(list.Count(), 32767);
  EXPECT_EQ(list.Item(1)->id, 0);
}

TEST_F(CollectionTest, OverflowErrorCarriesTheOverflowStatus) {
  const OverflowError e;
  EXPECT_EQ(static_cast<uint32_t>(e.code()), 0x800A0006u);
}

}  // namespace
}  // namespace tavelind
