// The readable forms of a store: ls's tree and stat's summary.
#ifndef TAVELIND_TOOLS_LISTING_H_
#define TAVELIND_TOOLS_LISTING_H_

#include <cstdint>
#include <string>

#include "exact_form.h"
#include "tavelind/persistence.h"

namespace tavelind_tool {

// Which part of the store to list: 0 for all.
struct ListingScope {
  int type = 0;
  int object = 0;
};

// The tree of types, objects and properties, the cursor's object marked
// '*', then the cursor. A scope past the store's types or objects lists
// nothing and sets `missing` to what is not there.
std::string ListStore(const ExactForm& store, ListingScope scope, std::string* missing);

// stat's lines: the size, the format version and the counts.
std::string DescribeFile(const std::string& shown_name, uint64_t bytes,
                         const tavelind::StoreFileSummary& summary);

// A value of the exact form as the listing shows it: "string \"blue\"".
std::string ValueText(const JsonValue& value);

}  // namespace tavelind_tool

#endif  // TAVELIND_TOOLS_LISTING_H_
