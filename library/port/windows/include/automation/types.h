// On Windows the automation types are the system's own.
#ifndef TAVELIND_WINDOWS_AUTOMATION_TYPES_H_
#define TAVELIND_WINDOWS_AUTOMATION_TYPES_H_

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>

#endif  // TAVELIND_WINDOWS_AUTOMATION_TYPES_H_
