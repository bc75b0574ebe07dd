// "An object was edited", for whatever describes objects as they stood: a
// process-wide log of the first edits of watched objects, and its length
// (the epoch). A watcher (the search index) notes the epoch when it looks at
// the objects and marks them watched; a later epoch tells it that some
// changed since, and the log which. Shared by every thread, so that an edit
// on another thread is seen as well; an object that nothing watches pays
// the test of its flag alone. The log keeps its latest entries only: a
// watcher that falls too far behind learns that it lost some.
#ifndef TAVELIND_SRC_EDIT_EPOCH_H_
#define TAVELIND_SRC_EDIT_EPOCH_H_

#include <cstdint>
#include <vector>

namespace tavelind {
class StoredObject;
}  // namespace tavelind

namespace tavelind::internal {

// The epoch as it stands: how many watched edits were ever logged.
uint64_t EditEpoch() noexcept;
// Logs the first edit of a watched object.
void NoteWatchedEdit(const StoredObject* object) noexcept;
// The objects logged from *epoch on into *out (replacing what it held),
// *epoch moved on to the end; false, with nothing read, when some of them
// are no longer kept. Throws std::bad_alloc with nothing read.
bool EditsSince(uint64_t* epoch, std::vector<const StoredObject*>* out);

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_EDIT_EPOCH_H_
