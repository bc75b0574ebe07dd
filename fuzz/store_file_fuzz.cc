// libFuzzer target: the store loaders, binary and JSON, on any input. An
// input starting with the file's first byte goes to the binary loader, as
// it is and with its length and checksum made right (so that changes reach
// past the checksum); anything else to the JSON loader. Beyond the
// sanitizers it checks that a refused input leaves the store exactly as it
// was, that the checker agrees with the loader, and that what was loaded
// saves back to the same bytes (binary; a file of an older version to the
// same content) or the same document (JSON).
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content_access.h"
#include "persist/checksum.h"
#include "tavelind/persistence.h"
#include "tavelind/tavelind.h"

namespace {

using tavelind::clsKestrum;
using tavelind::clsObject;
using tavelind::StoredObject;
using tavelind::Ref;
using tavelind::Variant;

#define CHECK(condition) \
  do {                   \
    if (!(condition)) __builtin_trap(); \
  } while (0)

// Loaded values (and arrays' elements) may refer to their own objects;
// emptied before the store goes, so that no cycle of references outlives
// the input.
void DropReferences(StoredObject& object) {
  for (int p = 1; p <= object.CurrentObjectPropertyCount(); ++p) {
    const VARTYPE vt = object.PropertyValueAt(static_cast<int16_t>(p)).vt();
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN || (vt & VT_ARRAY))
      object.SetPropertyValue(Variant(), static_cast<int16_t>(p));
  }
}

void DropReferences(clsKestrum& store) {
  for (int t = 1; t <= store.types().Count(); ++t)
    for (int o = 1; o <= store.types().Item(t).objects().Count(); ++o)
      DropReferences(*tavelind::internal::ContentAccess::Object(store, t, o));
  if (Ref<clsObject> current = store.clsObject(); current && current->AsStored())
    DropReferences(*current->AsStored());
}

// A store with content of its own, which a refused load must keep.
Ref<clsKestrum> Target() {
  Ref<clsKestrum> store = clsKestrum::Create();
  store->AddNew();
  store->AddNew(1, 1);
  store->clsObject()->CurrentObjectPropertyCount(1);
  store->clsObject()->SetPropertyValue(Variant(u"kept"), 1);
  return store;
}

void Binary(std::span<const uint8_t> input) {
  Ref<clsKestrum> store = Target();
  const std::vector<uint8_t> before = tavelind::SaveStoreToBytes(*store);
  bool checked = true;
  try {
    tavelind::CheckStoreBytes(input);
  } catch (const tavelind::StoreFormatError&) {
    checked = false;
  }
  try {
    tavelind::LoadStoreFromBytes(*store, input);
  } catch (const tavelind::StoreFormatError&) {
    CHECK(!checked);
    CHECK(tavelind::SaveStoreToBytes(*store) == before);
    return;
  }
  CHECK(checked);
  const std::vector<uint8_t> again = tavelind::SaveStoreToBytes(*store);
  uint32_t version;
  std::memcpy(&version, input.data() + 8, sizeof version);
  if (version == tavelind::kStoreFormatVersion) {
    CHECK(again.size() == input.size() &&
          std::memcmp(again.data(), input.data(), input.size()) == 0);
  } else {
    // An older version is written in the current one: the same content,
    // which then saves to the same bytes.
    Ref<clsKestrum> reloaded = clsKestrum::Create();
    tavelind::LoadStoreFromBytes(*reloaded, again);
    CHECK(tavelind::SaveStoreToBytes(*reloaded) == again);
    CHECK(tavelind::ExportStoreJson(*reloaded) == tavelind::ExportStoreJson(*store));
    DropReferences(*reloaded);
  }
  DropReferences(*store);
}

void Json(std::string_view input) {
  Ref<clsKestrum> store = Target();
  const std::string before = tavelind::ExportStoreJson(*store);
  try {
    tavelind::ImportStoreJson(*store, input);
  } catch (const tavelind::StoreFormatError&) {
    CHECK(tavelind::ExportStoreJson(*store) == before);
    return;
  }
  const std::string exported = tavelind::ExportStoreJson(*store);
  Ref<clsKestrum> copy = clsKestrum::Create();
  tavelind::ImportStoreJson(*copy, exported);
  CHECK(tavelind::ExportStoreJson(*copy) == exported);
  // The two forms say the same.
  Ref<clsKestrum> through_binary = clsKestrum::Create();
  tavelind::LoadStoreFromBytes(*through_binary, tavelind::SaveStoreToBytes(*store));
  CHECK(tavelind::ExportStoreJson(*through_binary) == exported);
  DropReferences(*store);
  DropReferences(*copy);
  DropReferences(*through_binary);
}

int Present(void*, const OLECHAR*, const OLECHAR*, UINT) { return IDOK; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (AutomationSetMessageBoxPresenter(&Present, nullptr, nullptr), true);
  (void)quiet;
  if (size > 0 && data[0] == 0x89) {
    Binary({data, size});
    if (size >= 32) {
      std::vector<uint8_t> framed(data, data + size);
      const uint64_t length = size;
      std::memcpy(framed.data() + 16, &length, sizeof length);
      const uint64_t sum = tavelind::persist::Checksum(framed.data(), size - 8);
      std::memcpy(framed.data() + size - 8, &sum, sizeof sum);
      Binary(framed);
    }
  } else {
    Json({reinterpret_cast<const char*>(data), size});
  }
  return 0;
}
