// Saving and loading through _clsKestrum2.
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "automation/text.h"
#include "exception_text.h"
#include "file_steps.h"
#include "kestrum_face.h"
#include "persist/persistence_status.h"

namespace tavelind::automation {
namespace {

// The error's text, with the system's reason when the text leaves it out.
std::string FileErrorText(const StoreFileError& e) {
  std::string text = e.what();
  // With what() "cannot open a.dat" and system_error() "disk full" the text becomes "cannot open
  // a.dat: disk full"; if what() already holds "disk full", nothing is added.
  if (!e.system_error().empty() && text.find(e.system_error()) == std::string::npos)
    text += ": " + e.system_error();
  return text;
}

// Runs a saving or loading step; its errors become statuses and leave their
// text for Invoke's description.
template <class F>
HRESULT Persist(const clsKestrum& store, Access access, F&& body) noexcept {
  return GuardOn(store, [&]() -> HRESULT {
    // These handlers catch the store's errors before Guard could reduce them to a general status;
    // anything else, such as std::bad_alloc, passes on to Guard. The StoreError handler comes last
    // and takes what those above it let through.
    try {
      body();
      return S_OK;
    } catch (const StoreFileError& e) {
      SetExceptionText(FileErrorText(e));
      return FileErrorStatus(e, access);
    } catch (const StoreFormatError& e) {
      SetExceptionText(e.what());
      return kStatusDamaged;
    } catch (const UnsavableValueError& e) {
      SetExceptionText(e.what());
      return kStatusUnsavable;
    } catch (const StoreError& e) {
      SetExceptionText(e.what());
      return E_FAIL;
    }
  });
}

std::filesystem::path PathOf(BSTR name) { return port::FileNameOf(View(name)); }

}  // namespace

HRESULT KestrumFace::Save(BSTR FileName) {
  return Persist(store(), Access::kWrite, [&] { SaveStore(store(), PathOf(FileName)); });
}

HRESULT KestrumFace::Load(BSTR FileName) {
  return Persist(store(), Access::kRead, [&] { LoadStore(store(), PathOf(FileName)); });
}

HRESULT KestrumFace::ExportJson(BSTR* json) {
  if (json == nullptr) return E_POINTER;
  *json = nullptr;
  return Persist(store(), Access::kWrite, [&] {
    const std::u16string text = ::automation::Utf8ToUtf16(ExportStoreJson(store()));
    // The length is passed, so a NUL inside the text does not cut it short. On success the caller
    // owns the string.
    BSTR out = SysAllocStringLen(port::ToOle(text.c_str()), static_cast<UINT>(text.size()));
    // Passes through Persist's handlers to Guard, which returns E_OUTOFMEMORY; *json is still
    // null.
    if (out == nullptr) throw std::bad_alloc();
    *json = out;
  });
}

HRESULT KestrumFace::ImportJson(BSTR Json) {
  return Persist(store(), Access::kRead, [&] {
    size_t bad_at = 0;
    // Converted in full before the store is touched, so a lone surrogate changes nothing. bad_at
    // counts from 0 and the message from 1: a fault at the very start gives bad_at 0 and "code
    // unit 1".
    std::optional<std::string> utf8 = ::automation::Utf16ToUtf8Strict(View(Json), &bad_at);
    if (!utf8) {
      throw StoreFormatError(bad_at, "the JSON text holds a lone surrogate at code unit " +
                                         std::to_string(bad_at + 1));
    }
    ImportStoreJson(store(), *utf8);
  });
}

}  // namespace tavelind::automation
