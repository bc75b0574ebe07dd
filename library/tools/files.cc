/*
 * Gives the program one way to read and write, whether a name is a file or - for a standard
 * stream. To load, check or save, a file goes to the library, while a standard stream is read or
 * written here with plain system calls. Standard input is read to its end on first use and kept,
 * so peeking at it, checking it and loading it work on the same bytes. Its read errors, and write
 * errors on standard output, become a StoreFileError with the errno value.
 */
#include "files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tavelind_tool {
namespace {

std::vector<uint8_t> ReadDescriptor(int fd, const std::filesystem::path& shown) {
  std::vector<uint8_t> bytes;
  uint8_t block[1 << 16];
  for (;;) {
    // read may return fewer bytes than asked for, so only 0 means the end; EINTR means that a
    // signal came first.
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n == 0) return bytes;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved at once, because later calls may change errno.
      const int error = errno;
      throw tavelind::StoreFileError(shown, "read", error, std::strerror(error));
    }
    bytes.insert(bytes.end(), block, block + n);
  }
}

// Standard input is read once; a second "-" on the line sees the same bytes.
const std::vector<uint8_t>& ReadStandardInput() {
  // If the read throws, the static stays uninitialised and the next call reads again.
  static const std::vector<uint8_t> bytes = ReadDescriptor(STDIN_FILENO, "standard input");
  return bytes;
}

}  // namespace

std::string InputName(const std::string& name) {
  return IsStandardStream(name) ? "standard input" : name;
}

std::string OutputName(const std::string& name) {
  return IsStandardStream(name) ? "standard output" : name;
}

void LoadStoreFrom(tavelind::clsKestrum& store, const std::string& name) {
  if (IsStandardStream(name)) {
    tavelind::LoadStoreFromBytes(store, ReadStandardInput());
  } else {
    tavelind::LoadStore(store, name);
  }
}

tavelind::StoreFileSummary CheckStoreFrom(const std::string& name, uint64_t* bytes) {
  if (IsStandardStream(name)) {
    *bytes = ReadStandardInput().size();
    return tavelind::CheckStoreBytes(ReadStandardInput());
  }
  const tavelind::StoreFileSummary summary = tavelind::CheckStoreFile(name);
  // The check read exactly the length its header declares.
  *bytes = summary.format_version == 0 ? 0 : std::filesystem::file_size(name);
  return summary;
}

void ImportExactFrom(tavelind::clsKestrum& store, const std::string& name) {
  if (IsStandardStream(name)) {
    const std::vector<uint8_t>& bytes = ReadStandardInput();
    tavelind::ImportStoreJson(
        store, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } else {
    tavelind::ImportStoreJsonFile(store, name);
  }
}

std::string ReadTextFrom(const std::string& name) {
  if (IsStandardStream(name)) {
    return std::string(ReadStandardInput().begin(), ReadStandardInput().end());
  }
  const std::vector<uint8_t> data =
      tavelind::ReadRegularFile(name, tavelind::kMaxStoreJsonFileSize);
  return std::string(data.begin(), data.end());
}

// A StoreFileError gives an empty string, so the caller cannot tell an unreadable file from an
// empty one.
std::string PeekFile(const std::string& name, size_t count) {
  try {
    if (IsStandardStream(name)) {
      const std::vector<uint8_t>& bytes = ReadStandardInput();
      return std::string(bytes.begin(), bytes.begin() + std::min(count, bytes.size()));
    }
    const std::vector<uint8_t> start = tavelind::ReadRegularFileStart(name, count);
    return std::string(start.begin(), start.end());
  } catch (const tavelind::StoreFileError&) {
    return {};
  }
}

void WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take only part: of 10 bytes, a return of 4 leaves 6 for the next turn. A return of
    // 0 sets no errno and could repeat for ever, so it is reported as EIO.
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      throw tavelind::StoreFileError("standard output", "write", error, std::strerror(error));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void SaveStoreTo(const tavelind::clsKestrum& store, const std::string& name) {
  if (IsStandardStream(name)) {
    // All bytes are built before the first goes out, so a failure to build them writes nothing.
    const std::vector<uint8_t> bytes = tavelind::SaveStoreToBytes(store);
    WriteStandardOutput(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } else {
    tavelind::SaveStore(store, name);
  }
}

bool IsSameFile(const std::string& input, const std::string& output) {
  if (IsStandardStream(input) || IsStandardStream(output)) return false;
  struct stat in_info, out_info;
  if (::stat(input.c_str(), &in_info) == 0 && ::stat(output.c_str(), &out_info) == 0) {
    // stat follows symbolic links, and hard links share an inode. Inode numbers are unique only
    // within a device, so both are compared.
    return in_info.st_dev == out_info.st_dev && in_info.st_ino == out_info.st_ino;
  }
  // Reached when either stat fails. An error while resolving either path counts as different
  // files.
  std::error_code ec_in, ec_out;
  const auto in_path = std::filesystem::weakly_canonical(input, ec_in);
  const auto out_path = std::filesystem::weakly_canonical(output, ec_out);
  return !ec_in && !ec_out && in_path == out_path;
}

}  // namespace tavelind_tool
