// The persistence errors and their messages.
#include <string>
#include <utility>

#include "file_steps.h"
#include "tavelind/persistence.h"

namespace tavelind {
namespace {

// Builds the message of each persistence error and keeps its parts as fields, so callers can use
// the path, offset or position without parsing text. The helpers put the message together for the
// StoreError base, and the constructors then store the parts.
std::string FileMessage(const std::filesystem::path& path, const std::string& step,
                        const std::string& system_error) {
  const std::u8string name = path.u8string();
  std::string shown;
  // A NUL would end what() there.
  for (const char8_t c : name) {
    if (c == u8'\0') {
      shown += "\\0";
    } else {
      shown += static_cast<char>(c);
    }
  }
  return "cannot " + step + " \"" + shown + "\": " + system_error;
}

std::string FormatMessage(uint64_t offset, const std::string& problem) {
  return "not a valid store at byte " + std::to_string(offset) + ": " + problem;
}

// Type 0 means the current object, and property 0 means the object as a whole: 2, 3, 0 gives
// "cannot save type 2, object 3: ...".
std::string UnsavableMessage(int type_index, int object_index, int property_index,
                             const std::string& why) {
  std::string where = type_index == 0 ? std::string("the current object")
                                      : "type " + std::to_string(type_index) + ", object " +
                                            std::to_string(object_index);
  if (property_index != 0) where += ", property " + std::to_string(property_index);
  return "cannot save " + where + ": " + why;
}

}  // namespace

// Derives the kind from the system code and leaves the rest to the other constructor.
StoreFileError::StoreFileError(std::filesystem::path path, std::string step, int system_code,
                               std::string system_error)
    : StoreFileError(std::move(path), std::move(step), port::KindOfSystemCode(system_code),
                     system_code, std::move(system_error)) {}

// The base is initialized before the members, so the message is built from the strings before they
// are moved from.
StoreFileError::StoreFileError(std::filesystem::path path, std::string step, FileErrorKind kind,
                               int system_code, std::string system_error)
    : StoreError(FileMessage(path, step, system_error)),
      path_(std::move(path)),
      step_(std::move(step)),
      kind_(kind),
      system_code_(system_code),
      system_error_(std::move(system_error)) {}

// The offset counts bytes from the start of the data.
StoreFormatError::StoreFormatError(uint64_t offset, std::string problem)
    : StoreError(FormatMessage(offset, problem)), offset_(offset), problem_(std::move(problem)) {}

UnsavableValueError::UnsavableValueError(int type_index, int object_index, int property_index,
                                         const std::string& why)
    : StoreError(UnsavableMessage(type_index, object_index, property_index, why)),
      type_index_(type_index),
      object_index_(object_index),
      property_index_(property_index) {}

}  // namespace tavelind
