// Texts whose every code unit fits a byte, as the binary form keeps them:
// the test, and the narrowing and widening of their units. Most texts are
// short, which the compiler's own widened loops leave to their scalar tails,
// so with SSE2 these take eight units at a time, the last eight overlapping.
#ifndef TAVELIND_SRC_PERSIST_NARROW_TEXT_H_
#define TAVELIND_SRC_PERSIST_NARROW_TEXT_H_

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavelind::persist {

#if defined(__SSE2__)
// Calls block(i) for the units i to i + 7 of a text of at least eight,
// ending with the last eight (which may repeat some).
template <class Block>
void InBlocksOfEight(size_t length, Block&& block) {
  for (size_t i = 0; i + 8 <= length; i += 8) block(i);
  block(length - 8);
}
#endif

inline bool FitsBytes(const char16_t* text, size_t length) noexcept {
#if defined(__SSE2__)
  if (length >= 8) {
    __m128i high = _mm_setzero_si128();
    const auto block = [&](size_t i) {
      high = _mm_or_si128(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
    };
    InBlocksOfEight(length, block);
    const __m128i zero = _mm_setzero_si128();
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi16(high, 8), zero)) == 0xFFFF;
  }
#endif
  char16_t high = 0;
  for (size_t i = 0; i < length; ++i) high |= text[i];
  return high < 0x100;
}

// Every unit must fit a byte.
inline void NarrowUnits(const char16_t* text, size_t length, uint8_t* out) noexcept {
#if defined(__SSE2__)
  if (length >= 8) {
    const auto block = [&](size_t i) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(units, units));
    };
    InBlocksOfEight(length, block);
    return;
  }
#endif
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(text[i]);
}

inline void WidenBytes(const uint8_t* bytes, size_t length, char16_t* out) noexcept {
#if defined(__SSE2__)
  if (length >= 8) {
    const __m128i zero = _mm_setzero_si128();
    const auto block = [&](size_t i) {
      const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(eight, zero));
    };
    InBlocksOfEight(length, block);
    return;
  }
#endif
  for (size_t i = 0; i < length; ++i) out[i] = bytes[i];
}

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_NARROW_TEXT_H_
