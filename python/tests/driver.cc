// Drives a seeded random run of edits through the C++ API and prints the
// store as JSON: the same run through the Python module must give the same
// document (test_differential.py holds the twin of this walk).
//
//   tavelind_python_driver SEED STEPS [long]
//
// "long" writes the 16-bit values as 32-bit ones, as a late-bound client
// (whose integers are 32 or 64 bits) writes them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tavelind/persistence.h"
#include "tavelind/tavelind.h"

using namespace tavelind;

namespace {

// Replays a run from a seed: main draws an operation per step, applies it to one store, and writes
// the store out once the steps are done. Random is the sole source of choices, so the number and
// order of draws are part of the contract with the twin walk; one draw more, fewer or swapped
// changes everything after it. DrawValue, Write and SetByName turn draws into property edits.
// Positions passed to the store count from 1, with 0 in the object place for calls on a whole
// type.
struct Random {
  uint64_t state;
  uint64_t Next() {
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. The remainder is taken unsigned, so a draw with the top bit set cannot turn
  // negative; n must be above zero, since zero would divide by zero.
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
};

// Copies char by char, which is right for ASCII only; UTF-8 sequences would come out as separate
// units.
std::u16string Widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// Set once by main before the first draw; it changes the type DrawValue writes, not how many draws
// it takes.
bool short_values = true;

Variant DrawValue(Random& random) {
  const int kind = random.Below(5);
  // Drawn before the switch, so a value costs two draws whatever its kind.
  const uint64_t draw = random.Next();
  switch (kind) {
    case 0: return Variant(static_cast<int32_t>(draw % 1000));
    case 1: return Variant(Widen("s" + std::to_string(draw % 50)));
    // Eighths are exact in binary, so no rounding enters here: a draw of 999 gives 124.875.
    case 2: return Variant(static_cast<double>(draw % 1000) / 8.0);
    case 3:
      if (!short_values) return Variant(static_cast<int32_t>(draw % 100));
      return Variant(static_cast<int16_t>(draw % 100));
    default: return Variant::Currency(static_cast<int64_t>(draw % 100000));
  }
}

using Properties = std::vector<std::pair<std::u16string, Variant>>;

// Rebuilds an object's list as the Python module does when a name is new.
void Write(clsObject& object, const Properties& properties) {
  const auto count = static_cast<int16_t>(properties.size());
  object.CurrentObjectPropertyCount(count);
  // An int counter can step past the largest int16_t count and end the loop.
  for (int i = 1; i <= count; ++i) {
    const auto p = static_cast<int16_t>(i);
    object.SetPropertyName(properties[p - 1].first, p);
    object.SetPropertyValue(properties[p - 1].second, p);
  }
}

// Overwrites in place when the name is found, keeping its position. Otherwise the whole list is
// read out, extended and written back: p0, p1 plus a new p4 gives p4 at position 3.
void SetByName(clsObject& object, const std::u16string& name, Variant value) {
  const int16_t count = object.CurrentObjectPropertyCount();
  for (int i = 1; i <= count; ++i) {
    const auto p = static_cast<int16_t>(i);
    if (object.GetPropertyName(p) == name) {
      object.SetPropertyValue(std::move(value), p);
      return;
    }
  }
  Properties list;
  for (int p = 1; p <= count; ++p)
    list.emplace_back(object.GetPropertyName(static_cast<int16_t>(p)),
                      object.GetPropertyValue(static_cast<int16_t>(p)));
  list.emplace_back(name, std::move(value));
  Write(object, list);
}

int Objects(const clsKestrum& store, int t) { return store.types().Item(t).objects().Count(); }

clsObject& ObjectAt(const clsKestrum& store, int t, int o) {
  // The collections hand out const objects, and the cast makes one editable in place.
  return const_cast<StoredObject&>(store.types().Item(t).objects().Item(o));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "long")) {
    std::fprintf(stderr, "usage: %s SEED STEPS [long]\n", argv[0]);
    return 2;
  }
  short_values = argc == 3;
  Random random{std::strtoull(argv[1], nullptr, 10)};
  const int steps = std::atoi(argv[2]);
  Ref<clsKestrum> store = clsKestrum::Create();
  for (int step = 0; step < steps; ++step) {
    const int op = random.Below(10);
    const int n = store->TypeCount();
    if (op == 0) {
      store->AddNew(static_cast<int16_t>(n + 1), 0);
      continue;
    }
    // Handled before the empty-store check, so a search takes its extra draw even with no types.
    if (op == 9) {
      const std::u16string value = Widen("s" + std::to_string(random.Next() % 50));
      SearchQuery query;
      query.criteria = {{u"p1", Variant(value)}};
      (void)store->Search(query);  // the walk is what is driven
      continue;
    }
    // With no types the step ends here, having used just the draw for op.
    if (n == 0) continue;
    const int t = random.Below(n) + 1;
    const int m = Objects(*store, t);
    switch (op) {
      case 1: {
        const int count = 1 + random.Below(4);
        Properties list;
        for (int i = 0; i < count; ++i) {
          std::u16string name = Widen("p" + std::to_string(i));
          list.emplace_back(std::move(name), DrawValue(random));
        }
        // Position m + 1 appends. AddNew must come before Write, which fills the object that
        // store->clsObject() then returns.
        store->AddNew(static_cast<int16_t>(t), static_cast<int16_t>(m + 1));
        Write(*store->clsObject(), list);
        break;
      }
      case 2: {
        if (m == 0) break;
        const int o = random.Below(m) + 1;
        // p4 is never among the names case 1 makes (p0 to p3), so this can reach the append path.
        // Drawing the name in its own statement also fixes its order before DrawValue's draws, as
        // C++ leaves argument order open.
        const std::u16string name = Widen("p" + std::to_string(random.Below(5)));
        SetByName(ObjectAt(*store, t, o), name, DrawValue(random));
        break;
      }
      case 3: {
        if (m == 0) break;
        const int o = random.Below(m) + 1;
        store->Delete(static_cast<int16_t>(t), static_cast<int16_t>(o));
        break;
      }
      case 4: store->Delete(static_cast<int16_t>(t), 0); break;
      case 5: {
        if (m == 0) break;
        const int o = random.Below(m) + 1;
        // May equal o, so a move onto its own position is part of the walk.
        const int to = random.Below(m) + 1;
        store->Move(Scope::kOneObject, static_cast<int16_t>(t), static_cast<int16_t>(o), 0,
                    static_cast<int16_t>(to));
        break;
      }
      case 6: {
        const int to = random.Below(n) + 1;
        store->Move(Scope::kWholeType, static_cast<int16_t>(t), 0, static_cast<int16_t>(to), 0);
        break;
      }
      case 7: {
        if (m == 0) break;
        const int o = random.Below(m) + 1;
        store->Copy(Scope::kOneObject, static_cast<int16_t>(t), static_cast<int16_t>(o), 0,
                    static_cast<int16_t>(m + 1));
        break;
      }
      case 8:
        store->Copy(Scope::kWholeType, static_cast<int16_t>(t), 0, static_cast<int16_t>(n + 1), 0);
        break;
    }
  }
  const std::string json = ExportStoreJson(*store);
  // Written by length, with no newline added, so the output is exactly the JSON text.
  std::fwrite(json.data(), 1, json.size(), stdout);
  return 0;
}
