// Two baselines for the searches, with no store in the way.
//
// PlainVectors: the values as std::u16string pairs in one flat std::vector,
// walked by a plain loop as a program would write it: a property's value is
// compared only when its name matched, and two strings' characters only when
// their lengths are equal. Each comparison reaches through a pointer, so
// this is not the least the machine can do.
//
// Floor (packed-key scan, the floor): one 16-byte key per property, the hashes
// of its name and value beside where its characters lie; a property is read
// only when both hashes match. This is the least a walk that examines every
// property can cost.
#ifndef TAVELIND_BENCH_FLOOR_H_
#define TAVELIND_BENCH_FLOOR_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dataset.h"

namespace bench {

class PlainVectors {
 public:
  static constexpr const char* kName = "vectors";

  explicit PlainVectors(const Dataset& d) : d_(d) {}

  void Build() {
    properties_.reserve(static_cast<size_t>(d_.objects) * kProperties);
    for (int o = 0; o < d_.objects; ++o) {
      for (int p = 0; p < kProperties; ++p) properties_.push_back({d_.names[p], d_.value(o, p)});
    }
  }

  Hit SearchDown() const {
    for (int o = 0; o < Objects(); ++o) {
      if (int at = Scan(o, d_.down, true)) return {o, at};
    }
    return {};
  }

  Hit SearchUp() const {
    for (int o = Objects() - 1; o >= 0; --o) {
      if (int at = Scan(o, d_.up, false)) return {o, at};
    }
    return {};
  }

  Hit SearchThree() const {
    for (int o = 0; o < Objects(); ++o) {
      if (!Scan(o, d_.three[0], true) || !Scan(o, d_.three[1], true)) continue;
      if (int at = Scan(o, d_.three[2], true)) return {o, at};
    }
    return {};
  }

  int ObjectCount() const { return Objects(); }

 private:
  struct Property {
    std::u16string name, value;
  };

  int Objects() const { return static_cast<int>(properties_.size() / kProperties); }

  // The lengths first: most properties differ there and no character is read.
  static bool Same(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && std::char_traits<char16_t>::compare(a.data(), b.data(), a.size()) == 0;
  }

  int Scan(int object, const Criterion& c, bool down) const {
    const Property* first = &properties_[static_cast<size_t>(object) * kProperties];
    for (int i = 0; i < kProperties; ++i) {
      const int k = down ? i : kProperties - 1 - i;
      const Property& p = first[k];
      if (Same(p.name, c.name) && Same(p.value, c.value)) return k + 1;
    }
    return 0;
  }

  const Dataset& d_;
  std::vector<Property> properties_;
};

class Floor {
 public:
  static constexpr const char* kName = "floor";

  explicit Floor(const Dataset& d) : d_(d) {}

  void Build() {
    const size_t n = static_cast<size_t>(d_.objects) * kProperties;
    keys_.reserve(n);
    for (int o = 0; o < d_.objects; ++o) {
      for (int p = 0; p < kProperties; ++p) {
        const std::u16string& name = d_.names[p];
        const std::u16string& value = d_.value(o, p);
        keys_.push_back({Hash(name), Hash(value), static_cast<uint32_t>(text_.size()),
                         static_cast<uint16_t>(name.size()), static_cast<uint16_t>(value.size())});
        text_ += name;
        text_ += value;
      }
    }
  }

  Hit SearchDown() const {
    const Query q = Prepare(d_.down);
    for (int o = 0; o < Objects(); ++o) {
      if (int at = Scan(o, q, true)) return {o, at};
    }
    return {};
  }

  Hit SearchUp() const {
    const Query q = Prepare(d_.up);
    for (int o = Objects() - 1; o >= 0; --o) {
      if (int at = Scan(o, q, false)) return {o, at};
    }
    return {};
  }

  Hit SearchThree() const {
    const Query q[3] = {Prepare(d_.three[0]), Prepare(d_.three[1]), Prepare(d_.three[2])};
    for (int o = 0; o < Objects(); ++o) {
      if (!Scan(o, q[0], true) || !Scan(o, q[1], true)) continue;
      if (int at = Scan(o, q[2], true)) return {o, at};
    }
    return {};
  }

  int ObjectCount() const { return Objects(); }

 private:
  struct Key {
    uint32_t name_hash, value_hash;
    uint32_t text;  // offset of the name's characters in text_, the value's follow
    uint16_t name_length, value_length;
  };
  static_assert(sizeof(Key) == 16);

  struct Query {
    uint64_t hashes;
    std::u16string_view name, value;
  };

  // FNV-1a over the code units.
  static uint32_t Hash(std::u16string_view s) {
    uint32_t h = 2166136261u;
    for (char16_t c : s) h = (h ^ c) * 16777619u;
    return h;
  }
  static uint64_t Pair(uint32_t name_hash, uint32_t value_hash) {
    return (uint64_t{value_hash} << 32) | name_hash;
  }
  static Query Prepare(const Criterion& c) { return {Pair(Hash(c.name), Hash(c.value)), c.name, c.value}; }

  int Objects() const { return static_cast<int>(keys_.size() / kProperties); }

  bool Equal(const Key& k, const Query& q) const {
    if (k.name_length != q.name.size() || k.value_length != q.value.size()) return false;
    const char16_t* at = text_.data() + k.text;
    return std::memcmp(at, q.name.data(), q.name.size() * 2) == 0 &&
           std::memcmp(at + k.name_length, q.value.data(), q.value.size() * 2) == 0;
  }

  int Scan(int object, const Query& q, bool down) const {
    const Key* first = &keys_[static_cast<size_t>(object) * kProperties];
    for (int i = 0; i < kProperties; ++i) {
      const int k = down ? i : kProperties - 1 - i;
      const Key& key = first[k];
      if (Pair(key.name_hash, key.value_hash) == q.hashes && Equal(key, q)) return k + 1;
    }
    return 0;
  }

  const Dataset& d_;
  std::vector<Key> keys_;
  std::u16string text_;
};

}  // namespace bench

#endif  // TAVELIND_BENCH_FLOOR_H_
