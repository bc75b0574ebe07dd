// The command's inputs and outputs: a named file, or standard input and
// output for "-". Named files go through the library, which refuses what is
// not a regular file (a FIFO, a device) at once instead of waiting on it.
#ifndef TAVELIND_TOOLS_FILES_H_
#define TAVELIND_TOOLS_FILES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "tavelind/persistence.h"
#include "tavelind/store.h"

namespace tavelind_tool {

inline bool IsStandardStream(std::string_view name) { return name == "-"; }

// How messages name an input or output: "standard input" for "-".
std::string InputName(const std::string& name);
std::string OutputName(const std::string& name);

// The store in a store file. Throws the library's StoreError kinds.
void LoadStoreFrom(tavelind::clsKestrum& store, const std::string& name);
// Checks a store file as a load would; `bytes` receives its size.
tavelind::StoreFileSummary CheckStoreFrom(const std::string& name, uint64_t* bytes);
// The store an exact JSON document describes.
void ImportExactFrom(tavelind::clsKestrum& store, const std::string& name);
// The whole text of a JSON input (of a regular file only, as the library
// reads them, and no longer than the library imports).
std::string ReadTextFrom(const std::string& name);
// The first bytes of a named regular file, or of nothing: for hints only.
std::string PeekFile(const std::string& name, size_t count);

// Saves the store to a file (replaced in one step) or standard output.
void SaveStoreTo(const tavelind::clsKestrum& store, const std::string& name);
// Writes to standard output; throws StoreFileError when it cannot.
void WriteStandardOutput(std::string_view bytes);

// True when writing `output` would replace `input`: the same file (device
// and inode), or, for an output not there yet, the same resolved path.
bool IsSameFile(const std::string& input, const std::string& output);

}  // namespace tavelind_tool

#endif  // TAVELIND_TOOLS_FILES_H_
