// JSON laid out for people: one member or element a line, indented.
#ifndef TAVELIND_TOOLS_PRETTY_JSON_H_
#define TAVELIND_TOOLS_PRETTY_JSON_H_

#include <string>
#include <string_view>

namespace tavelind_tool {

// The same document indented by two spaces a level; numbers keep their
// text exactly. `json` must be well formed (the library wrote it).
std::string Indented(std::string_view json);

}  // namespace tavelind_tool

#endif  // TAVELIND_TOOLS_PRETTY_JSON_H_
