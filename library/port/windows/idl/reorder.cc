#include "reorder.h"

#include <cstring>
#include <map>
#include <stdexcept>

namespace tavelind::windows {
namespace {

constexpr uint32_t kMagic = 0x5446534D;  // "MSFT"
constexpr size_t kHeaderSize = 0x54;
constexpr uint32_t kHelpDllFlag = 0x100;
constexpr size_t kTypeInfoSize = 0x64;
constexpr int kSegmentCount = 15;
// Segments, by their position in the directory.
constexpr int kTypeInfoSegment = 0;
constexpr int kReferenceSegment = 3;
constexpr int kGuidSegment = 5;
constexpr int kNameSegment = 7;
constexpr int kTypeDescSegment = 9;
constexpr int32_t kVtUserDefined = 29;
constexpr int32_t kTkindInterface = 3;
constexpr int32_t kTkindDispatch = 4;
constexpr int32_t kTkindCoclass = 5;

void Fail(const char* why) { throw std::runtime_error(std::string("type library: ") + why); }

class File {
 public:
  // Keeps a reference, so edits land in the caller's vector, which must outlive this object.
  explicit File(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  int32_t Int(size_t at) const {
    if (at + 4 > bytes_.size()) Fail("truncated");
    // Copied bytewise because an offset need not be aligned for an int32_t.
    int32_t v;
    std::memcpy(&v, bytes_.data() + at, 4);
    return v;
  }
  void SetInt(size_t at, int32_t v) {
    if (at + 4 > bytes_.size()) Fail("truncated");
    std::memcpy(bytes_.data() + at, &v, 4);
  }
  uint8_t* At(size_t at, size_t size) {
    if (at + size > bytes_.size()) Fail("truncated");
    return bytes_.data() + at;
  }

 private:
  std::vector<uint8_t>& bytes_;
};

struct Segment {
  size_t offset;
  size_t length;
};

}  // namespace

void ReorderTypeInfos(std::vector<uint8_t>& tlb, const std::vector<std::string>& names) {
  File file(tlb);
  if (static_cast<uint32_t>(file.Int(0)) != kMagic) Fail("not in the expected format");
  const int32_t count = file.Int(0x20);
  if (count < 0 || static_cast<size_t>(count) != names.size()) Fail("unexpected type count");
  size_t at = kHeaderSize;
  if (file.Int(0x14) & kHelpDllFlag) at += 4;
  const size_t offsets_at = at;
  for (int32_t i = 0; i < count; ++i) {
    if (file.Int(offsets_at + 4 * i) != static_cast<int32_t>(i * kTypeInfoSize)) {
      Fail("type descriptions are not laid out in sequence");
    }
  }
  Segment seg[kSegmentCount];
  const size_t dir_at = offsets_at + 4 * static_cast<size_t>(count);
  for (int s = 0; s < kSegmentCount; ++s) {
    const int32_t offset = file.Int(dir_at + 16 * s);
    const int32_t length = file.Int(dir_at + 16 * s + 4);
    seg[s] = {offset < 0 ? 0 : static_cast<size_t>(offset),
              offset < 0 || length < 0 ? 0 : static_cast<size_t>(length)};
    if (seg[s].length != 0) file.At(seg[s].offset, seg[s].length);
  }
  if (seg[kTypeInfoSegment].length != count * kTypeInfoSize) Fail("unexpected segment size");

  auto base_at = [&](int32_t index) {
    return seg[kTypeInfoSegment].offset + index * kTypeInfoSize;
  };
  auto name_of = [&](size_t name_offset) {
    const size_t entry = seg[kNameSegment].offset + name_offset;
    if (name_offset + 12 > seg[kNameSegment].length) Fail("a name lies outside its table");
    const size_t length = static_cast<size_t>(file.Int(entry + 8)) & 0xFF;
    return std::string(reinterpret_cast<const char*>(file.At(entry + 12, length)), length);
  };

  // old_of[new index] = old index.
  std::vector<int32_t> old_of(count, -1);
  for (int32_t i = 0; i < count; ++i) {
    const std::string name = name_of(static_cast<size_t>(file.Int(base_at(i) + 0x34)));
    int32_t wanted = -1;
    for (int32_t j = 0; j < count; ++j) {
      if (names[j] == name) wanted = j;
    }
    if (wanted < 0 || old_of[wanted] >= 0) Fail("the types differ from the description");
    old_of[wanted] = i;
    const int32_t kind = file.Int(base_at(i)) & 0xF;
    if (kind != kTkindInterface && kind != kTkindDispatch && kind != kTkindCoclass) {
      Fail("a type of an unexpected kind");
    }
  }
  std::map<int32_t, int32_t> moved;  // old offset -> new offset
  for (int32_t j = 0; j < count; ++j) {
    moved[static_cast<int32_t>(old_of[j] * kTypeInfoSize)] =
        static_cast<int32_t>(j * kTypeInfoSize);
  }
  auto remap = [&](size_t at) {
    const auto it = moved.find(file.Int(at));
    if (it != moved.end()) file.SetInt(at, it->second);
  };

  // The type descriptions themselves; each carries its index in the high
  // half of its first field.
  std::vector<uint8_t> old_bases(file.At(seg[kTypeInfoSegment].offset, count * kTypeInfoSize),
                                 file.At(seg[kTypeInfoSegment].offset, 0) + count * kTypeInfoSize);
  for (int32_t j = 0; j < count; ++j) {
    std::memcpy(file.At(base_at(j), kTypeInfoSize), old_bases.data() + old_of[j] * kTypeInfoSize,
                kTypeInfoSize);
    file.SetInt(base_at(j), (file.Int(base_at(j)) & 0xFFFF) | (j << 16));
    const int32_t kind = file.Int(base_at(j)) & 0xF;
    // An interface's first data word names the interface it extends (by
    // its description's offset when it is one of this file's); a
    // coclass's is a place in the reference table, remapped below. The
    // second word is a count of the base's members, no reference.
    if (kind != kTkindCoclass) remap(base_at(j) + 0x54);
  }
  // Every reference to a type description by its offset.
  for (size_t g = 0; g + 24 <= seg[kGuidSegment].length; g += 24) {
    remap(seg[kGuidSegment].offset + g + 16);
  }
  for (size_t n = 0; n + 12 <= seg[kNameSegment].length;) {
    const size_t entry = seg[kNameSegment].offset + n;
    remap(entry);
    n += 12 + (((static_cast<size_t>(file.Int(entry + 8)) & 0xFF) + 3) & ~size_t{3});
  }
  for (size_t t = 0; t + 8 <= seg[kTypeDescSegment].length; t += 8) {
    const size_t entry = seg[kTypeDescSegment].offset + t;
    if ((file.Int(entry) & 0xFFFF) == kVtUserDefined) remap(entry + 4);
  }
  for (size_t r = 0; r + 16 <= seg[kReferenceSegment].length; r += 16) {
    remap(seg[kReferenceSegment].offset + r);
  }
}

}  // namespace tavelind::windows
