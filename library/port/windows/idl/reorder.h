// Puts the type descriptions of a type library file (the format widl
// writes) into a given order. widl numbers a type when it first meets it, so
// an interface that an earlier interface names comes out before the
// coclasses that stand between them in the library.
#ifndef TAVELIND_PORT_WINDOWS_IDL_REORDER_H_
#define TAVELIND_PORT_WINDOWS_IDL_REORDER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tavelind::windows {

// `names` are the names of all the file's type descriptions, in the wanted
// order. Throws std::runtime_error when the file is not what is expected.
void ReorderTypeInfos(std::vector<uint8_t>& tlb, const std::vector<std::string>& names);

}  // namespace tavelind::windows

#endif  // TAVELIND_PORT_WINDOWS_IDL_REORDER_H_
