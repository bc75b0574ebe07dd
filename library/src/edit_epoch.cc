#include "edit_epoch.h"

#include <atomic>

namespace tavelind::internal {
namespace {
std::atomic<uint64_t> g_edit_epoch{0};
}  // namespace

uint64_t EditEpoch() noexcept { return g_edit_epoch.load(std::memory_order_relaxed); }
void NoteWatchedEdit() noexcept { g_edit_epoch.fetch_add(1, std::memory_order_relaxed); }

}  // namespace tavelind::internal
