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

extern "C" {

// Strings. A BSTR is preceded by its byte length; a null BSTR is the empty string.
AUTOMATION_API BSTR SysAllocString(const OLECHAR* text);
AUTOMATION_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
AUTOMATION_API void SysFreeString(BSTR text);
AUTOMATION_API UINT SysStringLen(BSTR text);
AUTOMATION_API UINT SysStringByteLen(BSTR text);

// Variants.
AUTOMATION_API void VariantInit(VARIANT* v);
AUTOMATION_API HRESULT VariantClear(VARIANT* v);
AUTOMATION_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

// The message box. With no presenter installed it writes one UTF-8 line,
// "错误: " and the text, to standard error and answers IDOK.
AUTOMATION_API int MessageBoxW(HWND owner, const OLECHAR* text, const OLECHAR* caption,
                               UINT style);
// A presenter shows the box and returns the button that closed it.
using AutomationMessageBoxPresenter = int (*)(void* context, const OLECHAR* text,
                                              const OLECHAR* caption, UINT style);
// Installs a presenter (null restores the standard-error one). Returns the previous one.
AUTOMATION_API AutomationMessageBoxPresenter
AutomationSetMessageBoxPresenter(AutomationMessageBoxPresenter presenter, void* context,
                                 void** previous_context);

// Creation by class identifier.
AUTOMATION_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsctx,
                                        REFIID iid, void** out);
AUTOMATION_API HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* out);
AUTOMATION_API void CoFreeUnusedLibraries();

// Type libraries.
AUTOMATION_API HRESULT LoadRegTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid,
                                      ITypeLib** out);
AUTOMATION_API HRESULT LoadTypeLib(LPCOLESTR path, ITypeLib** out);

}  // extern "C"

#endif  // AUTOMATION_RUNTIME_H_
