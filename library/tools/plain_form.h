// The plain JSON form: an array of types, each an array of objects whose
// members are the properties, {"colour": "blue", "size": 3}. It is what
// other JSON tools expect, and it loses what JSON has no word for (see the
// manual page); the exact form keeps everything.
#ifndef TAVELIND_TOOLS_PLAIN_FORM_H_
#define TAVELIND_TOOLS_PLAIN_FORM_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "exact_form.h"
#include "tavelind/ref.h"
#include "tavelind/store.h"

namespace tavelind_tool {

std::string ExportPlain(const ExactForm& store, bool pretty);

// Input that is not the plain form: where (a byte offset into the text,
// when known) and what is wrong.
struct PlainFormError {
  std::optional<uint64_t> offset;
  std::string problem;
};

// A new store from plain JSON: an array of types (arrays of objects), an
// array of objects (one type), or a stream of objects (JSON Lines; one
// type). Throws PlainFormError.
tavelind::Ref<tavelind::clsKestrum> ImportPlain(const std::string& text);

}  // namespace tavelind_tool

#endif  // TAVELIND_TOOLS_PLAIN_FORM_H_
