// Texts between UTF-16 (the store's) and UTF-8 (JSON's). A text that is not
// well-formed UTF-16 (a lone surrogate) has no UTF-8 form: JSON carries it
// as its code units.
#ifndef TAVELIND_SRC_PERSIST_JSON_TEXT_H_
#define TAVELIND_SRC_PERSIST_JSON_TEXT_H_

#include <string>
#include <string_view>

namespace tavelind::persist {

// False, leaving `out` unspecified, when the text holds a lone surrogate.
bool ToUtf8(std::u16string_view text, std::string* out);

// `text` is valid UTF-8 (the parser checked it).
void FromUtf8(std::string_view text, std::u16string* out);

// The code units of a JSON string as written between its quotes, whose
// syntax and UTF-8 the parser checked: each \u escape is its own unit,
// paired or not, so no unit a store may hold is lost.
void FromJsonString(std::string_view written, std::u16string* out);

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_JSON_TEXT_H_
