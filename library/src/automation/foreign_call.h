// Calls through interface pointers that callers implemented (in any
// language) are exempt from the sanitizer's vptr check; see interfaces.h.
#ifndef TAVELIND_SRC_AUTOMATION_FOREIGN_CALL_H_
#define TAVELIND_SRC_AUTOMATION_FOREIGN_CALL_H_

#include "automation/interfaces.h"

#define TAVELIND_CALLS_FOREIGN AUTOMATION_CALLS_FOREIGN

#endif  // TAVELIND_SRC_AUTOMATION_FOREIGN_CALL_H_
