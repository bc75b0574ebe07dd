// Included before anything else in the Windows build.
#ifndef TAVELIND_OLE_UNITS_H_
#define TAVELIND_OLE_UNITS_H_

#if defined(_WIN32) && defined(__cplusplus)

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

#endif

#endif  // TAVELIND_OLE_UNITS_H_
