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

// A store file's bytes: the header first, then no more than it declares, so
// that a file of the wrong size is refused after reading the header alone.
std::vector<uint8_t> ReadStoreFile(const std::filesystem::path& file) {
  port::FileSteps& steps = port::CurrentFileSteps();
  port::RefuseNulInName(file);
  uint64_t size = 0;
  const port::FileSteps::Handle handle = steps.OpenToRead(file, &size);
  port::OpenedToRead reading(steps, handle);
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

std::vector<uint8_t> ReadRegularFile(const std::filesystem::path& file, uint64_t limit) {
  return port::ReadWholeFile(port::CurrentFileSteps(), file, limit);
}

std::vector<uint8_t> ReadRegularFileStart(const std::filesystem::path& file, size_t count) {
  port::FileSteps& steps = port::CurrentFileSteps();
  port::RefuseNulInName(file);
  uint64_t size = 0;
  const port::FileSteps::Handle handle = steps.OpenToRead(file, &size);
  port::OpenedToRead reading(steps, handle);
  std::vector<uint8_t> bytes(count);
  bytes.resize(steps.Read(handle, bytes.data(), bytes.size(), file));
  return bytes;
}

void SaveStore(const clsKestrum& store, const std::filesystem::path& file) {
  port::RefuseNulInName(file);
  // Built completely first: a value that cannot be saved writes nothing.
  const std::vector<uint8_t> bytes = SaveStoreToBytes(store);
  port::ReplaceFileDurably(port::CurrentFileSteps(), file, bytes);
}

void LoadStore(clsKestrum& store, const std::filesystem::path& file) {
  LoadStoreFromBytes(store, ReadStoreFile(file));
}

StoreFileSummary CheckStoreFile(const std::filesystem::path& file) {
  return CheckStoreBytes(ReadStoreFile(file));
}

void ExportStoreJsonFile(const clsKestrum& store, const std::filesystem::path& file) {
  port::RefuseNulInName(file);
  const std::string json = ExportStoreJson(store);
  port::ReplaceFileDurably(port::CurrentFileSteps(), file,
                              {reinterpret_cast<const uint8_t*>(json.data()), json.size()});
}

void ImportStoreJsonFile(clsKestrum& store, const std::filesystem::path& file) {
  const std::vector<uint8_t> bytes = ReadRegularFile(file, kMaxStoreJsonFileSize);
  ImportStoreJson(store, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace tavelind
