// The functions of the automation runtime (libautomation.so). Names,
// arguments and meanings follow the classic automation API; the few
// functions prefixed "Automation" are this runtime's own extensions.
#ifndef AUTOMATION_RUNTIME_H_
#define AUTOMATION_RUNTIME_H_

#include "automation/interfaces.h"
#include "automation/types.h"

#if defined(__GNUC__)
#define AUTOMATION_API __attribute__((visibility("default")))
#else
#define AUTOMATION_API
#endif

// On what owns memory or reports whether its output was written.
#if defined(__cplusplus)
#define AUTOMATION_NODISCARD [[nodiscard]]
#elif defined(__GNUC__)
#define AUTOMATION_NODISCARD __attribute__((warn_unused_result))
#else
#define AUTOMATION_NODISCARD
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Strings. A BSTR is preceded by its byte length; a null BSTR is the empty string.
AUTOMATION_NODISCARD AUTOMATION_API BSTR SysAllocString(const OLECHAR* text);
AUTOMATION_NODISCARD AUTOMATION_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
AUTOMATION_API void SysFreeString(BSTR text);
AUTOMATION_API UINT SysStringLen(BSTR text);
AUTOMATION_API UINT SysStringByteLen(BSTR text);
// Freed short strings' blocks are kept per thread, a few of each size, and
// serve the thread's next strings (not under AddressSanitizer, where every
// string is its own heap block). Switches that off (0) or on again (1) for
// the calling thread, freeing what it keeps; returns whether it was on.
AUTOMATION_API BOOL AutomationKeepStringBlocks(BOOL keep);

// Variants. Clearing an array destroys it (DISP_E_ARRAYISLOCKED while it is
// locked, the variant unchanged); copying one copies it deeply. Arrays nest
// in arrays of variants as deeply as memory allows: copies and destructions
// use no stack per level. A copy of an array that holds itself (a cycle of
// arrays) fails with E_INVALIDARG. References (VT_BYREF) are copied as the
// pointer and never followed.
AUTOMATION_API void VariantInit(VARIANT* v);
AUTOMATION_API HRESULT VariantClear(VARIANT* v);
AUTOMATION_NODISCARD AUTOMATION_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

// Safe arrays. Bounds given to SafeArrayCreate and indices given to
// SafeArrayGetElement/PutElement run from the first dimension to the last;
// dimension numbers (nDim) count from 1, the first dimension. Element kinds:
// every scalar kind but VT_EMPTY and VT_NULL, and VT_VARIANT. Elements start
// zeroed (Empty, null strings and references); strings, objects and variants
// are copied deeply, and a locked array cannot be destroyed. A caller's
// descriptor whose cbElements is not the size its element flags give is
// refused (E_INVALIDARG) by every call that reads its elements.
// NOLINTBEGIN(readability-identifier-naming): the ABI's parameter names.
AUTOMATION_NODISCARD AUTOMATION_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims,
                                                               SAFEARRAYBOUND* rgsabound);
AUTOMATION_NODISCARD AUTOMATION_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound,
                                                                     ULONG cElements);
AUTOMATION_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
AUTOMATION_NODISCARD AUTOMATION_API HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
AUTOMATION_API UINT SafeArrayGetDim(SAFEARRAY* psa);
AUTOMATION_API UINT SafeArrayGetElemsize(SAFEARRAY* psa);
AUTOMATION_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
AUTOMATION_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
// pv receives the element: a BSTR* for strings, an IUnknown** for objects, a
// VARIANT* (whose old content is ignored) for variants.
AUTOMATION_NODISCARD AUTOMATION_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices,
                                                                void* pv);
// pv is the value itself for strings and objects (a BSTR, an IUnknown*), else
// a pointer to it.
AUTOMATION_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
AUTOMATION_NODISCARD AUTOMATION_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
AUTOMATION_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
AUTOMATION_API HRESULT SafeArrayLock(SAFEARRAY* psa);
AUTOMATION_API HRESULT SafeArrayUnlock(SAFEARRAY* psa);
AUTOMATION_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
// NOLINTEND(readability-identifier-naming)

// Flags of VariantChangeType. Booleans always become "True" or "False" as
// text; the flags are accepted for callers written against the classic API.
#ifdef __cplusplus
// NOLINTBEGIN(readability-identifier-naming): the ABI's names.
constexpr USHORT VARIANT_NOVALUEPROP = 0x1;
constexpr USHORT VARIANT_ALPHABOOL = 0x2;
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x4;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;
// NOLINTEND(readability-identifier-naming)
#else
#define VARIANT_NOVALUEPROP ((USHORT)0x1)
#define VARIANT_ALPHABOOL ((USHORT)0x2)
#define VARIANT_NOUSEROVERRIDE ((USHORT)0x4)
#define VARIANT_LOCALBOOL ((USHORT)0x10)
#endif

// Converts src (by value or VT_BYREF) to vt: VT_BSTR, VT_I2, VT_I4, VT_UI1,
// VT_BOOL or VT_R8, or a copy (of an array, a deep one) when src already has
// that kind; an array has no other form. Text uses the
// invariant (0x409) forms. dest may be src; on failure dest is unchanged.
// DISP_E_TYPEMISMATCH when the value has no such form, DISP_E_OVERFLOW when
// it is out of range, DISP_E_BADVARTYPE for a target this runtime lacks.
AUTOMATION_NODISCARD AUTOMATION_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src,
                                                              USHORT flags, VARTYPE vt);

// The message box. With no presenter installed it writes one UTF-8 line,
// "错误: " and the text, to standard error and answers IDOK.
AUTOMATION_API int MessageBoxW(HWND owner, const OLECHAR* text, const OLECHAR* caption,
                               UINT style);
// A presenter shows the box and returns the button that closed it.
typedef int (*AutomationMessageBoxPresenter)(void* context, const OLECHAR* text,
                                             const OLECHAR* caption, UINT style);
// Installs a presenter for the calling thread alone (null restores the
// standard-error line) and returns the thread's previous one. Boxes are shown
// by the presenter of the thread that asks for them: a host installs its
// presenter on its user-interface thread, and boxes of any other thread go to
// standard error unless that thread installs one of its own. Installing never
// races with boxes or installs on other threads.
AUTOMATION_API AutomationMessageBoxPresenter
AutomationSetMessageBoxPresenter(AutomationMessageBoxPresenter presenter, void* context,
                                 void** previous_context);

// Creation by class identifier. Besides the classic results: CO_E_DLLNOTFOUND
// when the registered library cannot be loaded, and E_ACCESSDENIED (nothing
// loaded) when someone other than its owner, root or the caller could replace
// it or a folder above it (see README, "Calling Tavelind by class identifier").
AUTOMATION_NODISCARD AUTOMATION_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer,
                                                             DWORD clsctx, REFIID iid, void** out);
AUTOMATION_NODISCARD AUTOMATION_API HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* out);
// Unloads the libraries that creation on the calling thread loaded, each once
// its DllCanUnloadNow answers S_OK. Objects belong to the thread that created
// them; a library another thread created objects from stays loaded until
// that thread frees it too (a thread that ends frees what it may).
AUTOMATION_API void CoFreeUnusedLibraries(void);

// GUID text, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". CLSIDFromString answers
// CO_E_CLASSSTRING for anything else; StringFromGUID2 returns the characters
// written including the terminator, or 0 when capacity is too small.
AUTOMATION_NODISCARD AUTOMATION_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);
AUTOMATION_API int StringFromGUID2(REFGUID guid, LPOLESTR out, int capacity);

// Type libraries.
AUTOMATION_NODISCARD AUTOMATION_API HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor,
                                                           LCID lcid, ITypeLib** out);
AUTOMATION_NODISCARD AUTOMATION_API HRESULT LoadTypeLib(LPCOLESTR path, ITypeLib** out);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // AUTOMATION_RUNTIME_H_
