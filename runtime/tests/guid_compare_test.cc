// GUID equality, which QueryInterface and class lookup run on every call.
#include <gtest/gtest.h>

#include <cstring>

#include "automation/types.h"

namespace {

constexpr GUID kBase = {0x33E564FE, 0x6C24, 0x4478, {0x85, 0x73, 0x52, 0xB4, 0x1B, 0xFB, 0x1A, 0x8D}};

TEST(GuidCompareTest, EqualOnlyWhenAllSixteenBytesAre) {
  const GUID same = kBase;
  EXPECT_TRUE(same == kBase);
  EXPECT_FALSE(same != kBase);
  EXPECT_TRUE(IsEqualGUID(same, kBase));

  // One bit changed in each byte in turn, the lowest and the highest bit:
  // every field and every half of the comparison is looked at.
  for (size_t byte = 0; byte < sizeof(GUID); ++byte) {
    for (const unsigned char bit : {0x01, 0x80}) {
      GUID other = kBase;
      reinterpret_cast<unsigned char*>(&other)[byte] ^= bit;
      SCOPED_TRACE(::testing::Message() << "byte " << byte << ", bit 0x" << std::hex
                                        << static_cast<int>(bit));
      EXPECT_FALSE(other == kBase);
      EXPECT_FALSE(kBase == other);
      EXPECT_TRUE(other != kBase);
      EXPECT_FALSE(IsEqualGUID(other, kBase));
    }
  }
}

TEST(GuidCompareTest, ComparesGuidsAtAnyFourByteAlignment) {
  // GUIDs inside other structures need only four-byte alignment.
  alignas(16) unsigned char storage[3 * sizeof(GUID)];
  for (size_t offset : {size_t{0}, size_t{4}, size_t{8}, size_t{12}}) {
    std::memset(storage, 0, sizeof storage);
    std::memcpy(storage + offset, &kBase, sizeof kBase);
    std::memcpy(storage + offset + sizeof(GUID) + 4, &kBase, sizeof kBase);
    const auto* a = reinterpret_cast<const GUID*>(storage + offset);
    const auto* b = reinterpret_cast<const GUID*>(storage + offset + sizeof(GUID) + 4);
    EXPECT_TRUE(*a == *b) << "offset " << offset;
    storage[offset + 15] ^= 1;
    EXPECT_FALSE(*a == *b) << "offset " << offset;
  }
}

}  // namespace
