// "An object was edited", for whatever describes objects as they stood: a
// process-wide count that the first edit of a watched object bumps. A
// watcher (the search index) notes the count when it looks at the objects
// and marks them watched; a later count tells it that one changed since.
// Atomic, so that an edit on another thread is seen as well; an object that
// nothing watches pays the test of its flag alone.
#ifndef TAVELIND_SRC_EDIT_EPOCH_H_
#define TAVELIND_SRC_EDIT_EPOCH_H_

#include <cstdint>

namespace tavelind::internal {

// The epoch as it stands, and its bump by the first edit of a watched object.
uint64_t EditEpoch() noexcept;
void NoteWatchedEdit() noexcept;

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_EDIT_EPOCH_H_
