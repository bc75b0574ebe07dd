// The file steps on Windows, and what their errors mean.
#include "tavelind/persistence.h"  // first: it sets the code unit <windows.h> uses

#include <windows.h>

#include <atomic>
#include <string>

#include "file_steps.h"

namespace tavelind::port {
namespace {

// Which codes are which kind; the others keep their own status
// (SystemFileStatus).
constexpr CodeKind kCodeKinds[] = {
    {ERROR_FILE_NOT_FOUND, FileErrorKind::kNotFound},
    {ERROR_PATH_NOT_FOUND, FileErrorKind::kFolderNotFound},
    {ERROR_ACCESS_DENIED, FileErrorKind::kAccessDenied},
    {ERROR_ACCESS_DENIED, FileErrorKind::kNotRegular},
    {ERROR_ACCESS_DENIED, FileErrorKind::kIsFolder},
    {ERROR_WRITE_PROTECT, FileErrorKind::kReadOnly},
    {ERROR_SHARING_VIOLATION, FileErrorKind::kInUse},
    {ERROR_INVALID_NAME, FileErrorKind::kNameInvalid},  // a NUL, or a name Windows refuses
    {ERROR_HANDLE_DISK_FULL, FileErrorKind::kNoSpace},
    {ERROR_DISK_FULL, FileErrorKind::kNoSpace},
    {ERROR_FILE_TOO_LARGE, FileErrorKind::kTooBig},
    {ERROR_GEN_FAILURE, FileErrorKind::kOther},
};

// The build's WCHAR is char16_t; std::filesystem's is wchar_t, of the same size.
const WCHAR* Wide(const std::filesystem::path& path) noexcept {
  // The cast below is sound in layout only while both code units have the same size, so a build
  // where they differ stops here.
  static_assert(sizeof(WCHAR) == sizeof(std::filesystem::path::value_type));
  // The pointer belongs to `path` and lasts only while that path lives unchanged. Windows reads it
  // up to the first NUL, which is why RefuseNulInName runs before the steps.
  return reinterpret_cast<const WCHAR*>(path.c_str());
}

// Gives the system's message for `error` as UTF-8, or a text with the bare number when there is
// none, so the result is never empty.
std::string SystemText(DWORD error) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call takes the address of this pointer, hence the
  // cast, and allocates the text itself; LocalFree must release it.
  WCHAR* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::string utf8;
  if (length != 0 && text != nullptr) {
    // System messages end in a line break, which would split the error text: "Access is
    // denied.\r\n" is cut to "Access is denied."
    DWORD end = length;
    while (end > 0 && (text[end - 1] == u'\r' || text[end - 1] == u'\n' || text[end - 1] == u' '))
      --end;
    // The first call only measures and the second fills. The length is passed explicitly, so no
    // terminating NUL is counted into the string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(end), nullptr, 0,
                                         nullptr, nullptr);
    utf8.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(end), utf8.data(), size, nullptr,
                        nullptr);
  }
  if (text != nullptr) LocalFree(text);
  // Also reached when the message was nothing but blanks; code 5 would then read "system error 5".
  if (utf8.empty()) utf8 = "system error " + std::to_string(error);
  return utf8;
}

// Takes the code by value: the calls in SystemText may overwrite the thread's last error, so
// callers read GetLastError before any other system call.
[[noreturn]] void Fail(const std::filesystem::path& shown, const char* step, DWORD error) {
  throw StoreFileError(shown, step, static_cast<int>(error), SystemText(error));
}

// Undoes the cast by which CreateBeside and OpenToRead hand out their handles as integers.
HANDLE AsHandle(FileSteps::Handle file) noexcept { return reinterpret_cast<HANDLE>(file); }

// What stands at a path when it is not a plain file on a disk.
struct OtherKind {
  // Means something only when `what` is set; for a plain file it is filled with kOther and not
  // read.
  FileErrorKind kind;
  const char* what;  // null for a plain file
};

// Refuses what is not a plain file on a disk: a folder, a link or other
// reparse point, a device, a pipe.
[[noreturn]] void RefuseKind(const std::filesystem::path& shown, const char* step,
                             OtherKind other) {
  // `other.what` must not be null here. The system code comes from the table through Refusal: a
  // folder is reported as kIsFolder with ERROR_ACCESS_DENIED.
  throw Refusal(shown, step, other.kind, std::string("not a regular file but ") + other.what);
}

// Classifies by the open handle, not by the path, so the answer holds for the very object that was
// opened.
OtherKind OtherKindOf(HANDLE file) noexcept {
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return {FileErrorKind::kNotRegular, "a device or a pipe"};
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return {FileErrorKind::kOther, nullptr};
  // Tested before the folder bit because a junction carries both attributes and is to be named as
  // a link.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return {FileErrorKind::kNotRegular, "a link or other reparse point"};
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return {FileErrorKind::kIsFolder, "a folder"};
  }
  return {FileErrorKind::kOther, nullptr};
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(L".") : folder;
}

// Holds no state of its own, so one instance serves every caller; handles and paths travel through
// the arguments.
class WindowsFileSteps final : public FileSteps {
 public:
  // Links are refused here, not followed, so `path` stays the name as requested. Backup semantics
  // let a folder be opened too, so that it is refused as a folder and not with a bare access
  // error.
  Target Examine(const Path& requested) override {
    Target target;
    target.shown = requested;
    target.path = requested;
    // The entry itself, not what a link names; opening it reads nothing.
    HANDLE file = CreateFileW(Wide(requested), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // A new file, there or in a folder that is missing (creating says so).
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return target;
      Fail(requested, "look up", error);
    }
    const OtherKind other = OtherKindOf(file);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info);
    // Closed before the refusals below, which throw and would otherwise leak the handle.
    CloseHandle(file);
    if (other.what != nullptr) RefuseKind(requested, "replace", other);
    // The kind is given explicitly, since ERROR_ACCESS_DENIED alone maps to kAccessDenied, its
    // first row in the table.
    if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
      throw StoreFileError(requested, "replace", FileErrorKind::kReadOnly, ERROR_ACCESS_DENIED,
                           "the file is read-only");
    }
    target.exists = true;
    return target;
  }

  Handle CreateBeside(const Target& target, Path* created) override {
    // Shared by all saves of the process, so that two threads do not draw the same number; the
    // process id in the name separates processes.
    static std::atomic<unsigned long long> counter{0};
    const Path folder = FolderOf(target.path);
    for (int attempt = 0;; ++attempt) {
      Path name = folder / Path(TemporaryName(GetCurrentProcessId(), counter++));
      // CREATE_NEW fails on an existing name instead of overwriting it. Share mode 0 keeps others
      // from opening the file until Close.
      HANDLE file = CreateFileW(Wide(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        *created = std::move(name);
        return reinterpret_cast<Handle>(file);
      }
      const DWORD error = GetLastError();
      // Only a taken name is worth another try, with the next number; attempts 0 to 100 make 101
      // tries before giving up.
      if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100)
        Fail(target.shown, "create a new file beside", error);
    }
  }

  void Write(Handle file, const uint8_t* data, size_t size, const Path& shown) override {
    while (size > 0) {
      // WriteFile counts in 32 bits, so large data goes out in pieces of at most 1 GiB: 2.5 GiB
      // takes at least three calls. Empty data makes no call.
      const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(AsHandle(file), data, chunk, &written, nullptr))
        Fail(shown, "write a new version of", GetLastError());
      data += written;
      size -= written;
    }
  }

  void Flush(Handle file, const Path& shown) override {
    // FlushFileBuffers needs a handle with write access, which CreateBeside asked for.
    if (!FlushFileBuffers(AsHandle(file))) Fail(shown, "flush a new version of", GetLastError());
  }

  // Every new file here has its name from the start.
  void Name(Handle, const Target&, Path*) override {}

  void Close(Handle file, const Path& shown) override {
    if (!CloseHandle(AsHandle(file))) Fail(shown, "close a new version of", GetLastError());
  }

  void Rename(const Path& from, const Path& to, const Path& shown) override {
    // The new file must be closed by now, because its own handle shares nothing and would block
    // the move. Both names lie in one folder, so no copy between volumes is needed.
    if (!MoveFileExW(Wide(from), Wide(to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      Fail(shown, "replace", GetLastError());
  }

  // MOVEFILE_WRITE_THROUGH returns only once the rename is on the disk.
  void FlushFolder(const Path&, const Path&) override {}

  // The result is dropped: this runs while another error is on its way to the caller, and that one
  // matters more.
  void Remove(const Path& file) noexcept override { DeleteFileW(Wide(file)); }

  Handle OpenToRead(const Path& file, uint64_t* size) override {
    // Others may read meanwhile but not write or delete, so the size taken below stays true. A
    // file already open for writing elsewhere fails with a sharing violation, kInUse.
    HANDLE handle = CreateFileW(Wide(file), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) Fail(file, "open", GetLastError());
    if (GetFileType(handle) != FILE_TYPE_DISK) {
      // Until this method returns, no OpenedToRead owns the handle, so each failing path closes it
      // itself.
      CloseHandle(handle);
      RefuseKind(file, "read", {FileErrorKind::kNotRegular, "a device or a pipe"});
    }
    LARGE_INTEGER length;
    if (!GetFileSizeEx(handle, &length)) {
      // Saved first, as CloseHandle may change the last error.
      const DWORD error = GetLastError();
      CloseHandle(handle);
      Fail(file, "read", error);
    }
    *size = static_cast<uint64_t>(length.QuadPart);
    return reinterpret_cast<Handle>(handle);
  }

  size_t Read(Handle file, uint8_t* data, size_t size, const Path& shown) override {
    size_t used = 0;
    while (used < size) {
      const size_t room = size - used;
      DWORD got = 0;
      if (!ReadFile(AsHandle(file), data + used,
                    room > 0x40000000u ? 0x40000000u : static_cast<DWORD>(room), &got, nullptr))
        Fail(shown, "read", GetLastError());
      // A successful read of zero bytes marks the end of the file; ReadWholeFile then shrinks its
      // buffer to the count returned.
      if (got == 0) break;
      used += got;
    }
    return used;
  }

  void Release(Handle file) noexcept override { CloseHandle(AsHandle(file)); }
};

}  // namespace

FileSteps& PlatformFileSteps() {
  static WindowsFileSteps steps;
  return steps;
}

// Every new file here has its name from the start.
FileSteps& NamedFileSteps() { return PlatformFileSteps(); }

void RefuseNulInName(const std::filesystem::path& name) {
  const std::wstring& text = name.native();
  // Searches the full stored length, past where a C string would stop. The position reported
  // counts from 1: a NUL at index 3 is position 4.
  const size_t at = text.find(L'\0');
  if (at == std::wstring::npos) return;
  throw Refusal(name, "use the name", FileErrorKind::kNameInvalid,
                "the name holds a NUL character at position " + std::to_string(at + 1));
}

// The table is static, so the span stays valid. A kind without a row, such as kLoop, gets
// ERROR_GEN_FAILURE from Refusal, the code of kOther.
std::span<const CodeKind> SystemCodeKinds() noexcept { return kCodeKinds; }

// A system error code as an HRESULT (HRESULT_FROM_WIN32).
HRESULT SystemFileStatus(int system_code) noexcept {
  // Only codes that fit the low 16 bits can be carried: 5 becomes 0x80070005. Zero and anything
  // out of range give S_OK.
  if (system_code > 0 && system_code <= 0xFFFF)
    return static_cast<HRESULT>(0x80070000u | static_cast<unsigned>(system_code));
  return S_OK;
}

std::filesystem::path FileNameOf(std::u16string_view name) {
  // Copies the code units one for one without checking them, so a lone surrogate passes through
  // unchanged; a NUL is caught later by RefuseNulInName.
  return std::filesystem::path(std::wstring(name.begin(), name.end()));
}

}  // namespace tavelind::port
