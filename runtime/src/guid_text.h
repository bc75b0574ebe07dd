// GUIDs read from registry text, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; the
// text of a GUID is automation::GuidText.
#ifndef AUTOMATION_SRC_GUID_TEXT_H_
#define AUTOMATION_SRC_GUID_TEXT_H_

#include <string>
#include <string_view>

#include "automation/text.h"
#include "automation/types.h"

namespace automation::internal {

// Accepts exactly the braced form, in either letter case.
bool ParseGuid(std::string_view text, GUID* out);
bool ParseGuid(std::u16string_view text, GUID* out);

}  // namespace automation::internal

#endif  // AUTOMATION_SRC_GUID_TEXT_H_
