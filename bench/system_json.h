// nlohmann::json as a document: an array of types, each an array of objects,
// each an array of [name, value] pairs. Strings are UTF-8 (std::string), the
// library's own form; the data is ASCII, so no text changes length. Searches
// and the borrowing read-back go through get_ref, which borrows instead of
// converting, as the library's documentation advises for string access; the
// copying read-back takes a std::string of each, as Tavelind's accessors do.
#ifndef TAVELIND_BENCH_SYSTEM_JSON_H_
#define TAVELIND_BENCH_SYSTEM_JSON_H_

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "checksum.h"
#include "dataset.h"

namespace bench {

class Json {
 public:
  static constexpr const char* kName = "json";
  using json = nlohmann::json;

  explicit Json(const Dataset& d) : d_(d), doc_(json::array()) {
    for (const auto& n : d.names) names_.push_back(Narrow(n));
    values_.reserve(d.values.size());
    for (const auto& v : d.values) values_.push_back(Narrow(v));
    down_ = {Narrow(d.down.name), Narrow(d.down.value)};
    up_ = {Narrow(d.up.name), Narrow(d.up.value)};
    for (int i = 0; i < 3; ++i) three_[i] = {Narrow(d.three[i].name), Narrow(d.three[i].value)};
  }

  void Build() {
    doc_.emplace_back(json::array());
    Append(d_.objects);
  }

  void Append(int count) {
    json& type = doc_[0];
    for (int o = 0; o < count; ++o) {
      json::array_t properties;
      properties.reserve(kProperties);
      for (int p = 0; p < kProperties; ++p) {
        json::array_t pair;
        pair.reserve(2);
        pair.emplace_back(names_[p]);
        pair.emplace_back(values_[static_cast<size_t>(o) * kProperties + p]);
        properties.emplace_back(std::move(pair));
      }
      type.push_back(std::move(properties));
    }
  }

  Hit SearchDown() const {
    const auto& objects = Objects(0);
    for (size_t o = 0; o < objects.size(); ++o) {
      if (int at = Scan(objects[o], down_, true)) return {static_cast<int>(o), at};
    }
    return {};
  }

  Hit SearchUp() const {
    const auto& objects = Objects(0);
    for (size_t o = objects.size(); o-- > 0;) {
      if (int at = Scan(objects[o], up_, false)) return {static_cast<int>(o), at};
    }
    return {};
  }

  Hit SearchThree() const {
    const auto& objects = Objects(0);
    for (size_t o = 0; o < objects.size(); ++o) {
      if (!Scan(objects[o], three_[0], true) || !Scan(objects[o], three_[1], true)) continue;
      if (int at = Scan(objects[o], three_[2], true)) return {static_cast<int>(o), at};
    }
    return {};
  }

  void CopyType() { doc_.push_back(doc_[0]); }
  void DropCopy() { doc_.erase(1); }

  void MoveFrontToBack() {
    auto& objects = doc_[0].get_ref<json::array_t&>();
    json front = std::move(objects.front());
    objects.erase(objects.begin());
    objects.push_back(std::move(front));
  }

  void DeleteFront() {
    auto& objects = doc_[0].get_ref<json::array_t&>();
    objects.erase(objects.begin());
  }

  void AddNewAt(int position) {
    auto& objects = doc_[0].get_ref<json::array_t&>();
    objects.insert(objects.begin() + (position - 1), json::array());
  }
  void DeleteAt(int position) {
    auto& objects = doc_[0].get_ref<json::array_t&>();
    objects.erase(objects.begin() + (position - 1));
  }
  // One rotation of the objects between the two places.
  void MoveObject(int from, int to) {
    auto& objects = doc_[0].get_ref<json::array_t&>();
    const auto f = objects.begin() + (from - 1), t = objects.begin() + (to - 1);
    if (from > to) std::rotate(t, f, f + 1);
    else if (from < to) std::rotate(f, f + 1, t + 1);
  }

  uint64_t ReadAll() const {
    uint64_t sum = 0;
    for (const json& object : Objects(0)) {
      for (const json& pair : object.get_ref<const json::array_t&>()) {
        const auto& kv = pair.get_ref<const json::array_t&>();
        const std::string name = kv[0].get<std::string>();
        const std::string value = kv[1].get<std::string>();
        sum += Fold<char>(name, value);
      }
    }
    return sum;
  }

  uint64_t ReadAllView() const {
    uint64_t sum = 0;
    for (const json& object : Objects(0)) {
      for (const json& pair : object.get_ref<const json::array_t&>()) {
        const auto& kv = pair.get_ref<const json::array_t&>();
        sum += Fold<char>(kv[0].get_ref<const std::string&>(), kv[1].get_ref<const std::string&>());
      }
    }
    return sum;
  }

  int ObjectCount() const { return static_cast<int>(Objects(0).size()); }
  int TypeCount() const { return static_cast<int>(doc_.size()); }
  std::u16string FrontValue() const {
    return Widen(Objects(0)[0][0][1].get_ref<const std::string&>());
  }

 private:
  struct Query {
    std::string name, value;
  };

  const json::array_t& Objects(size_t type) const {
    return doc_[type].get_ref<const json::array_t&>();
  }

  // The one-based position of the first pair, in the walk's direction,
  // whose name and value both equal the query's; 0 when none does.
  static int Scan(const json& object, const Query& q, bool down) {
    const auto& pairs = object.get_ref<const json::array_t&>();
    const size_t n = pairs.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t k = down ? i : n - 1 - i;
      const auto& kv = pairs[k].get_ref<const json::array_t&>();
      if (kv[0].get_ref<const std::string&>() == q.name &&
          kv[1].get_ref<const std::string&>() == q.value) {
        return static_cast<int>(k + 1);
      }
    }
    return 0;
  }

  const Dataset& d_;
  json doc_;
  std::vector<std::string> names_, values_;
  Query down_, up_, three_[3];
};

}  // namespace bench

#endif  // TAVELIND_BENCH_SYSTEM_JSON_H_
