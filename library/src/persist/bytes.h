// Little-endian encoding into a growing buffer, and decoding from a span
// that never reads past its end.
#ifndef TAVELIND_SRC_PERSIST_BYTES_H_
#define TAVELIND_SRC_PERSIST_BYTES_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tavelind/persistence.h"

namespace tavelind::persist {

template <class T>
T ToLittle(T value) noexcept {
  if constexpr (std::endian::native == std::endian::little || sizeof(T) == 1) {
    return value;
  } else {
    T swapped;
    auto* from = reinterpret_cast<const unsigned char*>(&value);
    auto* to = reinterpret_cast<unsigned char*>(&swapped);
    for (size_t i = 0; i < sizeof(T); ++i) to[i] = from[sizeof(T) - 1 - i];
    return swapped;
  }
}

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) noexcept : out_(out) {}

  template <class T>
  void Put(T value) {
    const T little = ToLittle(value);
    const size_t at = out_.size();
    out_.resize(at + sizeof(T));
    std::memcpy(out_.data() + at, &little, sizeof(T));
  }
  // The bits of a floating-point value, as the integer of its size.
  void PutBits(float value) { Put(std::bit_cast<uint32_t>(value)); }
  void PutBits(double value) { Put(std::bit_cast<uint64_t>(value)); }
  void PutBytes(const void* data, size_t size) {
    const size_t at = out_.size();
    out_.resize(at + size);
    if (size != 0) std::memcpy(out_.data() + at, data, size);
  }
  // A length in code units, then the units.
  void PutText(std::u16string_view text) {
    Put(static_cast<uint32_t>(text.size()));
    if constexpr (std::endian::native == std::endian::little) {
      PutBytes(text.data(), text.size() * 2);
    } else {
      for (char16_t unit : text) Put(static_cast<uint16_t>(unit));
    }
  }
  size_t size() const noexcept { return out_.size(); }

 private:
  std::vector<uint8_t>& out_;
};

// Every read checks the remaining length; a short read is a StoreFormatError
// at the offset where the item starts.
class ByteReader {
 public:
  ByteReader(std::span<const uint8_t> bytes, size_t offset) noexcept
      : bytes_(bytes), at_(offset) {}

  size_t offset() const noexcept { return at_; }
  size_t remaining() const noexcept { return bytes_.size() - at_; }

  [[noreturn]] void Fail(const std::string& problem) const { throw StoreFormatError(at_, problem); }
  [[noreturn]] static void FailAt(size_t offset, const std::string& problem) {
    throw StoreFormatError(offset, problem);
  }

  template <class T>
  T Get(const char* what) {
    if (remaining() < sizeof(T)) Fail(std::string("the data ends inside ") + what);
    T little;
    std::memcpy(&little, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return ToLittle(little);
  }
  float GetSingleBits(const char* what) { return std::bit_cast<float>(Get<uint32_t>(what)); }
  double GetDoubleBits(const char* what) { return std::bit_cast<double>(Get<uint64_t>(what)); }

  // A count that must not pass `limit`, with at least `min_item_size` bytes
  // per item still to come.
  uint16_t GetCount(const char* what, size_t min_item_size) {
    const size_t start = at_;
    const uint16_t count = Get<uint16_t>(what);
    if (count > kMaxCount) {
      FailAt(start, std::string(what) + " " + std::to_string(count) + " is over 32767");
    }
    if (static_cast<size_t>(count) * min_item_size > remaining()) {
      FailAt(start, std::string(what) + " " + std::to_string(count) + " runs past the end");
    }
    return count;
  }

  // The units of a text whose length was just read; they must all be there.
  const uint8_t* TakeUnits(size_t start, uint32_t length, const char* what) {
    if (static_cast<uint64_t>(length) * 2 > remaining()) {
      FailAt(start, std::string("the length of ") + what + " (" + std::to_string(length) +
                        " code units) runs past the end");
    }
    const uint8_t* units = bytes_.data() + at_;
    at_ += static_cast<size_t>(length) * 2;
    return units;
  }

  void ReadText(const char* what, std::u16string* text) {
    const size_t start = at_;
    const uint32_t length = Get<uint32_t>(what);
    const uint8_t* units = TakeUnits(start, length, what);
    text->resize(length);
    CopyUnits(units, length, text->data());
  }

  static void CopyUnits(const uint8_t* units, size_t length, char16_t* out) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
      if (length != 0) std::memcpy(out, units, length * 2);
    } else {
      for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
    }
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_;
};

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_BYTES_H_
