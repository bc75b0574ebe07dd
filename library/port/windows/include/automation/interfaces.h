// On Windows the well-known interfaces are the system's own.
#ifndef TAVELIND_WINDOWS_AUTOMATION_INTERFACES_H_
#define TAVELIND_WINDOWS_AUTOMATION_INTERFACES_H_

#include "automation/types.h"

#endif  // TAVELIND_WINDOWS_AUTOMATION_INTERFACES_H_
