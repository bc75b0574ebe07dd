// On Windows the automation types are the system's own. Every source of the
// Windows build reaches the system headers through this one, first.
#ifndef TAVELIND_WINDOWS_AUTOMATION_TYPES_H_
#define TAVELIND_WINDOWS_AUTOMATION_TYPES_H_

#include <cstddef>
#include <cstdint>

#if defined(_WINDOWS_)
#error "automation/types.h must come before <windows.h>: it sets the code unit the system headers use"
#endif

// The system's UTF-16 code unit (WCHAR, and so OLECHAR and BSTR) is made
// char16_t, as it is in the project's own automation runtime: one 16-bit
// unit either way, so the binary interface is the system's, and the same
// sources compile for both.
#if !defined(__WCHAR_DEFINED)
#define __WCHAR_DEFINED
typedef char16_t WCHAR;
#endif
// The unaligned-string helpers hand WCHAR strings to the C library's
// wchar_t functions; nothing here uses them.
#define __STRALIGN_H_

// The server declares DllGetClassObject with pointers, as its binary
// contract states; the system headers declare it with references, the same
// thing in the machine. Their declaration is kept out of the way.
#define DllGetClassObject TavelindSystemDeclaredDllGetClassObject
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>
#undef DllGetClassObject

// Run-time errors of the automation language that the system headers lack.
#ifndef CTL_E_TYPEMISMATCH
#define CTL_E_TYPEMISMATCH STD_CTL_SCODE(13)
#endif

#endif  // TAVELIND_WINDOWS_AUTOMATION_TYPES_H_
