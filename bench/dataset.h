// The data every system under test is built from: one type of `objects`
// objects, each with the eight properties "p1".."p8" holding 12-character
// strings, and the queries the search workloads ask.
//
// p3 holds one of 16 category strings, so a criterion on it matches every
// 16th object; every other value occurs once in the whole type.
#ifndef TAVELIND_BENCH_DATASET_H_
#define TAVELIND_BENCH_DATASET_H_

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline constexpr int kProperties = 8;
inline constexpr int kCategoryProperty = 2;  // zero-based: "p3"
inline constexpr int kCategories = 16;

// One name/value criterion, zero-based property position.
struct Criterion {
  int property;
  std::u16string name;
  std::u16string value;
};

struct Dataset {
  int objects = 0;
  std::vector<std::u16string> names;   // kProperties names
  std::vector<std::u16string> values;  // objects * kProperties, object-major

  // Downward: a name and value that only the last object holds (its p8).
  Criterion down;
  // Upward: one that only the first object holds (its p1, the last property
  // an upward scan of that object reaches).
  Criterion up;
  // Three criteria met together only by the last object: its category (met
  // by every 16th object), then its p5 and its p7.
  Criterion three[3];

  const std::u16string& value(int object, int property) const {
    return values[static_cast<size_t>(object) * kProperties + static_cast<size_t>(property)];
  }
};

inline std::u16string Widen(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }
inline std::string Narrow(const std::u16string& ascii) { return {ascii.begin(), ascii.end()}; }

inline std::u16string ValueText(int object, int property) {
  char text[32];
  if (property == kCategoryProperty) {
    std::snprintf(text, sizeof text, "category-%03d", object % kCategories);
  } else {
    std::snprintf(text, sizeof text, "%05d.p%d.val", object, property + 1);
  }
  return Widen(text);  // 12 characters either way
}

inline Dataset MakeDataset(int objects) {
  Dataset d;
  d.objects = objects;
  for (int p = 0; p < kProperties; ++p) d.names.push_back(Widen("p" + std::to_string(p + 1)));
  d.values.reserve(static_cast<size_t>(objects) * kProperties);
  for (int o = 0; o < objects; ++o) {
    for (int p = 0; p < kProperties; ++p) d.values.push_back(ValueText(o, p));
  }
  const int last = objects - 1;
  auto criterion = [&](int object, int property) {
    return Criterion{property, d.names[property], d.value(object, property)};
  };
  d.down = criterion(last, 7);
  d.up = criterion(0, 0);
  d.three[0] = criterion(last, kCategoryProperty);
  d.three[1] = criterion(last, 4);
  d.three[2] = criterion(last, 6);
  return d;
}

// What a search reports: where the hit is (zero-based object, one-based
// property position of the last criterion), or object -1 for a miss.
struct Hit {
  int object = -1;
  int position = 0;
  friend bool operator==(const Hit&, const Hit&) = default;
};

// What every system must answer, from the data alone.
inline Hit ExpectedDown(const Dataset& d) { return {d.objects - 1, d.down.property + 1}; }
inline Hit ExpectedUp(const Dataset& d) { return {0, d.up.property + 1}; }
inline Hit ExpectedThree(const Dataset& d) { return {d.objects - 1, d.three[2].property + 1}; }

}  // namespace bench

#endif  // TAVELIND_BENCH_DATASET_H_
