// On Windows the automation types are the system's own.
#ifndef TAVELIND_WINDOWS_AUTOMATION_TYPES_H_
#define TAVELIND_WINDOWS_AUTOMATION_TYPES_H_

#include <cstddef>
#include <cstdint>

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>

// Run-time errors of the automation language that the system headers lack.
#ifndef CTL_E_TYPEMISMATCH
#define CTL_E_TYPEMISMATCH STD_CTL_SCODE(13)
#endif

#endif  // TAVELIND_WINDOWS_AUTOMATION_TYPES_H_
