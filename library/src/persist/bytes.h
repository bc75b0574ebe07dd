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

#include "narrow_text.h"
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
  void PutBytes(const void* data, size_t size) {
    const size_t at = out_.size();
    out_.resize(at + size);
    if (size != 0) std::memcpy(out_.data() + at, data, size);
  }
  // A text as version 2 keeps it: a varint of length * 2 + narrow, then one
  // byte per unit when every unit is below 256 (narrow), otherwise the units.
  // The buffer grows once for all of it.
  void PutCompactText(std::u16string_view text) {
    const bool narrow = FitsBytes(text.data(), text.size());
    uint8_t head[kMaxVarint];
    const size_t head_size =
        Varint(static_cast<uint64_t>(text.size()) * 2 + (narrow ? 1 : 0), head);
    const size_t at = out_.size();
    out_.resize(at + head_size + text.size() * (narrow ? 1 : 2));
    uint8_t* to = out_.data() + at;
    std::memcpy(to, head, head_size);
    to += head_size;
    if (narrow) {
      NarrowUnits(text.data(), text.size(), to);
    } else if constexpr (std::endian::native == std::endian::little) {
      if (!text.empty()) std::memcpy(to, text.data(), text.size() * 2);
    } else {
      for (size_t i = 0; i < text.size(); ++i) {
        to[2 * i] = static_cast<uint8_t>(text[i]);
        to[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
      }
    }
  }
  size_t size() const noexcept { return out_.size(); }

 private:
  // 7 bits at a time, low bits first; the high bit of a byte says more follow.
  static constexpr size_t kMaxVarint = 10;
  static size_t Varint(uint64_t value, uint8_t* bytes) noexcept {
    size_t n = 0;
    for (; value >= 0x80; value >>= 7) bytes[n++] = static_cast<uint8_t>(value | 0x80);
    bytes[n++] = static_cast<uint8_t>(value);
    return n;
  }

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

  // The bytes of a narrow text whose length was just read.
  const uint8_t* TakeNarrowUnits(size_t start, uint32_t length, const char* what) {
    if (length > remaining()) {
      FailAt(start, std::string("the length of ") + what + " (" + std::to_string(length) +
                        " code units) runs past the end");
    }
    const uint8_t* units = bytes_.data() + at_;
    at_ += length;
    return units;
  }

  // A text's length and form, as the file's version keeps them.
  struct TextHead {
    size_t start;
    uint32_t length;
    bool narrow;
    bool compact;  // version 2 on: a text that can be narrow is
  };
  TextHead GetTextHead(uint32_t version, const char* what) {
    const size_t start = at_;
    if (version < 2) return {start, Get<uint32_t>(what), false, false};
    const uint32_t head = GetVarint32(what);
    return {start, head >> 1, (head & 1) != 0, true};
  }
  // Where the text's units are, checked to be all there. A text has one
  // form only, so that a file read and written again is the same file.
  const uint8_t* TakeText(const TextHead& head, const char* what) {
    if (head.narrow) return TakeNarrowUnits(head.start, head.length, what);
    const uint8_t* units = TakeUnits(head.start, head.length, what);
    if (head.compact && UnitsFitBytes(units, head.length)) {
      FailAt(head.start, std::string(what) + " of units below 256 is not kept one byte a unit");
    }
    return units;
  }
  static void CopyText(const TextHead& head, const uint8_t* units, char16_t* out) noexcept {
    if (head.narrow) {
      WidenBytes(units, head.length, out);
    } else {
      CopyUnits(units, head.length, out);
    }
  }

  void ReadText(uint32_t version, const char* what, std::u16string* text) {
    const TextHead head = GetTextHead(version, what);
    const uint8_t* units = TakeText(head, what);
    text->resize(head.length);
    CopyText(head, units, text->data());
  }
  void SkipText(uint32_t version, const char* what) { TakeText(GetTextHead(version, what), what); }

  // A varint of at most 32 bits, in its shortest form: one value, one encoding.
  uint32_t GetVarint32(const char* what) {
    if (remaining() != 0 && bytes_[at_] < 0x80) return bytes_[at_++];  // most are one byte
    const size_t start = at_;
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t byte = Get<uint8_t>(what);
      if (shift == 28 && byte > 0x0F)
        FailAt(start, std::string(what) + "'s length is over 32 bits");
      value |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) {
        if (byte == 0 && shift != 0)
          FailAt(start, std::string(what) + "'s length is not in its shortest form");
        return static_cast<uint32_t>(value);
      }
    }
  }

  // Whether every little-endian unit is below 256.
  static bool UnitsFitBytes(const uint8_t* units, size_t length) noexcept {
    uint8_t high = 0;
    for (size_t i = 0; i < length; ++i) high |= units[2 * i + 1];
    return high == 0;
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
