// The library's functions on files: the bytes and texts, through the file
// steps.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "bytes.h"
#include "file_steps.h"
#include "format.h"
#include "store_header.h"
#include "tavelind/persistence.h"

namespace tavelind {
namespace {

// Releases a reading handle on every way out.
class Reading {
 public:
  Reading(persist::FileSteps& steps, persist::FileSteps::Handle file) noexcept
      : steps_(steps), file_(file) {}
  Reading(const Reading&) = delete;
  Reading& operator=(const Reading&) = delete;
  ~Reading() { steps_.Release(file_); }

 private:
  persist::FileSteps& steps_;
  persist::FileSteps::Handle file_;
};

// A store file's bytes: the header first, then no more than it declares, so
// that a file of the wrong size is refused after reading the header alone.
std::vector<uint8_t> ReadStoreFile(const std::filesystem::path& file) {
  persist::FileSteps& steps = persist::CurrentFileSteps();
  persist::RefuseNulInName(file);
  uint64_t size = 0;
  const persist::FileSteps::Handle handle = steps.OpenToRead(file, &size);
  Reading reading(steps, handle);
  std::vector<uint8_t> bytes(persist::kHeaderSize);
  const size_t head = steps.Read(handle, bytes.data(), bytes.size(), file);
  bytes.resize(head);
  // A file shorter than a header: its checks say what is missing.
  if (head < persist::kHeaderSize) return bytes;
  // A size the system does not know (0) is taken as what was read so far.
  const uint64_t length = persist::CheckStoreHeader(bytes, std::max<uint64_t>(size, head));
  if (length > std::numeric_limits<size_t>::max()) {
    persist::ByteReader::FailAt(0, "the file length " + std::to_string(length) +
                                       " is more than this system can hold");
  }
  bytes.resize(static_cast<size_t>(length));
  const size_t body = bytes.size() - head;
  const size_t got = steps.Read(handle, bytes.data() + head, body, file);
  // The file changed size since it was opened.
  if (got < body) {
    persist::ByteReader::FailAt(head + got, "the data ends after " + std::to_string(head + got) +
                                                " of the " + std::to_string(length) +
                                                " bytes the header gives");
  }
  uint8_t more;
  if (steps.Read(handle, &more, 1, file) != 0) {
    persist::ByteReader::FailAt(length, "more bytes follow the end the header gives");
  }
  return bytes;
}

}  // namespace

namespace persist {

std::vector<uint8_t> ReadWholeFile(FileSteps& steps, const std::filesystem::path& file,
                                   uint64_t limit) {
  RefuseNulInName(file);
  uint64_t size = 0;
  const FileSteps::Handle handle = steps.OpenToRead(file, &size);
  Reading reading(steps, handle);
  if (size > limit) {
    throw StoreFileError(file, "read", kFileTooLargeCode,
                         "the file holds " + std::to_string(size) + " bytes, more than the " +
                             std::to_string(limit) + " this reading takes");
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  bytes.resize(steps.Read(handle, bytes.data(), bytes.size(), file));
  return bytes;
}

}  // namespace persist

void SaveStore(const clsKestrum& store, const std::filesystem::path& file) {
  persist::RefuseNulInName(file);
  // Built completely first: a value that cannot be saved writes nothing.
  const std::vector<uint8_t> bytes = SaveStoreToBytes(store);
  persist::ReplaceFileDurably(persist::CurrentFileSteps(), file, bytes);
}

void LoadStore(clsKestrum& store, const std::filesystem::path& file) {
  LoadStoreFromBytes(store, ReadStoreFile(file));
}

StoreFileSummary CheckStoreFile(const std::filesystem::path& file) {
  return CheckStoreBytes(ReadStoreFile(file));
}

void ExportStoreJsonFile(const clsKestrum& store, const std::filesystem::path& file) {
  persist::RefuseNulInName(file);
  const std::string json = ExportStoreJson(store);
  persist::ReplaceFileDurably(persist::CurrentFileSteps(), file,
                              {reinterpret_cast<const uint8_t*>(json.data()), json.size()});
}

void ImportStoreJsonFile(clsKestrum& store, const std::filesystem::path& file) {
  const std::vector<uint8_t> bytes =
      persist::ReadWholeFile(persist::CurrentFileSteps(), file, kMaxStoreJsonFileSize);
  ImportStoreJson(store, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace tavelind
