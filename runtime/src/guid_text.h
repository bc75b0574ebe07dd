// GUIDs as registry text: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#ifndef AUTOMATION_SRC_GUID_TEXT_H_
#define AUTOMATION_SRC_GUID_TEXT_H_

#include <string>
#include <string_view>

#include "automation/types.h"

namespace automation::internal {

// Upper-case hexadecimal, with braces.
std::string GuidToText(const GUID& guid);
// Accepts exactly the braced form, in either letter case.
bool ParseGuid(std::string_view text, GUID* out);
bool ParseGuid(std::u16string_view text, GUID* out);

}  // namespace automation::internal

#endif  // AUTOMATION_SRC_GUID_TEXT_H_
