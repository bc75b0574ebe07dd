// On Windows the well-known interfaces are the system's own.
#ifndef TAVELIND_WINDOWS_AUTOMATION_INTERFACES_H_
#define TAVELIND_WINDOWS_AUTOMATION_INTERFACES_H_

#include "automation/types.h"

// Marks calls through callers' interface pointers for the sanitizer; the
// Windows build runs none.
#ifndef AUTOMATION_CALLS_FOREIGN
#define AUTOMATION_CALLS_FOREIGN
#endif

#endif  // TAVELIND_WINDOWS_AUTOMATION_INTERFACES_H_
