/* What c_caller.c, compiled as C, offers its test. */
#ifndef AUTOMATION_TESTS_C_CALLER_H_
#define AUTOMATION_TESTS_C_CALLER_H_

#include <automation/interfaces.h>

#ifdef __cplusplus
extern "C" {
#endif

// Declares the constant tables and two call helpers that pass from C to C++, with C linkage so
// that both compilers agree on the function names.
extern const HRESULT kCStatusCodes[];
extern const unsigned kCStatusCodeCount;
extern const uint32_t kCFlags[];
extern const unsigned kCFlagCount;
extern const GUID* const kCInterfaceIds[];
extern const unsigned kCInterfaceIdCount;
extern const size_t kCSizes[];
extern const unsigned kCSizeCount;

// Holds plain copies, so it stays valid after the library is released.
typedef struct CTypeLibSummary {
  UINT type_count;
  GUID first_guid;
  WORD first_function_count;
  UINT first_name_length;
  GUID libid;
  WORD major_version;
} CTypeLibSummary;

HRESULT CReadTypeLib(ITypeLib* lib, CTypeLibSummary* out);
ULONG CCountReferences(IUnknown* object, HRESULT* hr);

#ifdef __cplusplus
}
#endif

#endif  // AUTOMATION_TESTS_C_CALLER_H_
