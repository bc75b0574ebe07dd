#include "edit_epoch.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "spin_lock.h"

namespace tavelind::internal {
namespace {

std::atomic<uint64_t> edit_epoch{0};

// The first edits of watched objects, read by every index. Never destroyed:
// an object may be edited while the process exits.
struct EditLog {
  SpinLock lock;  // held only to add or copy entries
  std::vector<const StoredObject*> entries;  // room for kLogKept, taken once
  uint64_t base = 0;                         // the epoch entries[0] was logged at
};
EditLog& Log() {
  static EditLog* const log = new EditLog;
  return *log;
}
constexpr size_t kLogKept = size_t{1} << 14;

}  // namespace

uint64_t EditEpoch() noexcept { return edit_epoch.load(std::memory_order_acquire); }

void NoteWatchedEdit(const StoredObject* object) noexcept {
  EditLog& log = Log();
  const SpinLocked locked(log.lock);
  try {
    if (log.entries.capacity() < kLogKept) log.entries.reserve(kLogKept);
  } catch (const std::bad_alloc&) {
    // No room for the log: the edit is counted and lost, so every index
    // that was watching is built anew.
    log.base += log.entries.size() + 1;
    log.entries.clear();
    edit_epoch.store(log.base, std::memory_order_release);
    return;
  }
  if (log.entries.size() == kLogKept) {
    // The older half goes; an index that had not read it is built anew.
    const size_t half = kLogKept / 2;
    const StoredObject** const first = log.entries.data();
    std::copy(first + half, first + kLogKept, first);
    log.entries.resize(kLogKept - half);
    log.base += half;
  }
  log.entries.push_back(object);
  edit_epoch.store(log.base + log.entries.size(), std::memory_order_release);
}

bool EditsSince(uint64_t* epoch, std::vector<const StoredObject*>* out) {
  EditLog& log = Log();
  const SpinLocked locked(log.lock);
  if (*epoch < log.base) return false;  // entries not read yet are gone
  const size_t from = static_cast<size_t>(*epoch - log.base);
  out->assign(log.entries.data() + from, log.entries.data() + log.entries.size());
  *epoch = log.base + log.entries.size();
  return true;
}

}  // namespace tavelind::internal
