// SaveStore and LoadStore: the bytes, through the file steps.
#include "file_steps.h"
#include "tavelind/persistence.h"

namespace tavelind {

void SaveStore(const clsKestrum& store, const std::filesystem::path& file) {
  // Built completely first: a value that cannot be saved writes nothing.
  const std::vector<uint8_t> bytes = SaveStoreToBytes(store);
  persist::ReplaceFileDurably(persist::CurrentFileSteps(), file, bytes);
}

void LoadStore(clsKestrum& store, const std::filesystem::path& file) {
  const std::vector<uint8_t> bytes = persist::CurrentFileSteps().ReadAll(file);
  LoadStoreFromBytes(store, bytes);
}

}  // namespace tavelind
