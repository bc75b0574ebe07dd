// On Windows the automation functions are the system's own (oleaut32, ole32,
// user32); only the server support declared in automation/server.h is ours,
// linked into the server itself.
#ifndef TAVELIND_WINDOWS_AUTOMATION_RUNTIME_H_
#define TAVELIND_WINDOWS_AUTOMATION_RUNTIME_H_

#include "automation/interfaces.h"

#define AUTOMATION_API

#endif  // TAVELIND_WINDOWS_AUTOMATION_RUNTIME_H_
