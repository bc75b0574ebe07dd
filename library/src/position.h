// Where a caller's position lands in a list.
#ifndef TAVELIND_SRC_POSITION_H_
#define TAVELIND_SRC_POSITION_H_

#include <type_traits>

namespace tavelind::internal {

// position when it is one of 1..last, else last: a position of 0, below 0 or
// past the end names the last place. Index is the position's type; a last that
// does not fit it (n + 1 of a full list) wants Index int.
template <class Index>
constexpr Index KeepOrLast(Index position, std::type_identity_t<Index> last) noexcept {
  return (position >= 1 && position <= last) ? position : last;
}

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_POSITION_H_
