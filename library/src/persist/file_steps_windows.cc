// The file steps on Windows.
#include "tavelind/persistence.h"  // first: it sets the code unit <windows.h> uses

#include <windows.h>

#include <atomic>
#include <string>

#include "file_steps.h"

namespace tavelind::persist {
namespace {

// The build's WCHAR is char16_t; std::filesystem's is wchar_t, of the same size.
const WCHAR* Wide(const std::filesystem::path& path) noexcept {
  static_assert(sizeof(WCHAR) == sizeof(std::filesystem::path::value_type));
  // The pointer leads into the path's own text, so it is good only while that path lives
  // unchanged.
  return reinterpret_cast<const WCHAR*>(path.c_str());
}

// Falls back to the number, as in "system error 5", when Windows has no message for it or nothing
// is left after trimming.
std::string SystemText(DWORD error) {
  WCHAR* text = nullptr;
  // With ALLOCATE_BUFFER the function stores the address of a new buffer in text, hence the cast
  // of &text; IGNORE_INSERTS keeps it from looking for arguments that are not passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string utf8;
  if (length != 0 && text != nullptr) {
    DWORD end = length;
    while (end > 0 && (text[end - 1] == u'\r' || text[end - 1] == u'\n' || text[end - 1] == u' '))
      --end;
    // The first call measures and the second writes. The explicit length keeps a terminating NUL
    // out of both.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(end), nullptr, 0,
                                         nullptr, nullptr);
    utf8.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(end), utf8.data(), size, nullptr,
                        nullptr);
  }
  if (text != nullptr) LocalFree(text);
  if (utf8.empty()) utf8 = "system error " + std::to_string(error);
  return utf8;
}

// Callers pass GetLastError() as an argument, so it is read before SystemText makes calls that
// could change it.
[[noreturn]] void Fail(const std::filesystem::path& shown, const char* step, DWORD error) {
  throw StoreFileError(shown, step, static_cast<int>(error), SystemText(error));
}

HANDLE AsHandle(FileSteps::Handle file) noexcept { return reinterpret_cast<HANDLE>(file); }

class WindowsFileSteps final : public FileSteps {
 public:
  // The new name stays in the target's folder, so Rename need not cross volumes: C:\a\s.x in
  // process 12 at tick 5000 can give C:\a\.s.x.tmp-12-5000.
  Handle CreateBeside(const Path& target, Path* created) override {
    static std::atomic<unsigned long long> counter{0};
    // The tick count makes a clash with files left by an earlier process of the same number
    // unlikely; the shared counter keeps threads apart.
    const unsigned long long start = GetTickCount64();
    for (int attempt = 0;; ++attempt) {
      // Put together as text: path::replace_filename corrupts the path when
      // an allocation inside it fails.
      const std::wstring& whole = target.native();
      const std::wstring base = target.filename().native();
      Path name(whole.substr(0, whole.size() - base.size()) + L"." + base + L".tmp-" +
                std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(start + counter++));
      // CREATE_NEW fails on an existing name instead of opening it, and share mode 0 keeps others
      // out until the file is closed.
      HANDLE file = CreateFileW(Wide(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        *created = std::move(name);
        return reinterpret_cast<Handle>(file);
      }
      const DWORD error = GetLastError();
      // A taken name is retried with the next counter value, up to 101 tries in total; other
      // errors end the loop at once.
      if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100)
        Fail(target, "create a new file beside", error);
    }
  }

  void Write(Handle file, const uint8_t* data, size_t size, const Path& shown) override {
    while (size > 0) {
      // WriteFile counts in a DWORD, so at most 1 GiB goes out per call. The loop also sends
      // whatever a short write left over.
      const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(AsHandle(file), data, chunk, &written, nullptr))
        Fail(shown, "write a new version of", GetLastError());
      data += written;
      size -= written;
    }
  }

  void Flush(Handle file, const Path& shown) override {
    if (!FlushFileBuffers(AsHandle(file))) Fail(shown, "flush a new version of", GetLastError());
  }

  void Close(Handle file, const Path& shown) override {
    if (!CloseHandle(AsHandle(file))) Fail(shown, "close a new version of", GetLastError());
  }

  void Rename(const Path& from, const Path& to) override {
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails rather than turning into a
    // copy.
    if (!MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      Fail(to, "replace", GetLastError());
  }

  // MOVEFILE_WRITE_THROUGH returns only once the rename is on the disk.
  void FlushFolder(const Path&, const Path&) override {}

  void Remove(const Path& file) noexcept override { DeleteFileW(Wide(file)); }

  std::vector<uint8_t> ReadAll(const Path& file) override {
    HANDLE handle = CreateFileW(Wide(file), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) Fail(file, "open", GetLastError());
    std::vector<uint8_t> bytes;
    try {
      LARGE_INTEGER size;
      const bool known = GetFileSizeEx(handle, &size) && size.QuadPart > 0;
      // The extra byte leaves room for the read that finds the end: a file of 1000 bytes fills
      // 1000 of 1001, and the next read returns 0 without the buffer being doubled.
      bytes.resize(known ? static_cast<size_t>(size.QuadPart) + 1 : 65536);
      size_t used = 0;
      for (;;) {
        // The room must not be 0, because a read of zero bytes would look like the end of the
        // file.
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const size_t room = bytes.size() - used;
        DWORD got = 0;
        if (!ReadFile(handle, bytes.data() + used,
                      room > 0x40000000u ? 0x40000000u : static_cast<DWORD>(room), &got, nullptr))
          Fail(file, "read", GetLastError());
        if (got == 0) break;
        used += got;
      }
      bytes.resize(used);
    } catch (...) {
      CloseHandle(handle);
      throw;
    }
    CloseHandle(handle);
    return bytes;
  }
};

}  // namespace

FileSteps& PlatformFileSteps() {
  static WindowsFileSteps steps;
  return steps;
}

}  // namespace tavelind::persist
