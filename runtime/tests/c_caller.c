/* A caller written in C99, through the runtime's public headers alone: every
 * one of them is included, and what they give C (the slot tables, the
 * identifiers, the constants) is handed to c_caller_test.cc, which checks it
 * against the C++ side of the same headers. */
#include <automation/interfaces.h>
#include <automation/owners.h>
#include <automation/runtime.h>
#include <automation/server.h>
#include <automation/text.h>
#include <automation/types.h>
#include <automation/values.h>

#include "c_caller.h"

/* Records, as a C compiler sees them, the runtime's status codes, flag values, identifiers and
   structure sizes in constant arrays with element counts, so that C++ code can compare them
   position by position. Two functions then call live objects through their lpVtbl tables: one
   copies a few facts about a type library into the caller's struct, the other reports a reference
   count. The arrays carry no names, so the order of entries has to match the expected lists in
   c_caller_test.cc. */
const HRESULT kCStatusCodes[] = {
    S_OK, S_FALSE, E_NOTIMPL, E_NOINTERFACE, E_POINTER, E_FAIL, E_UNEXPECTED, E_OUTOFMEMORY,
    E_INVALIDARG, E_ACCESSDENIED, DISP_E_UNKNOWNINTERFACE, DISP_E_MEMBERNOTFOUND,
    DISP_E_PARAMNOTFOUND, DISP_E_TYPEMISMATCH, DISP_E_UNKNOWNNAME, DISP_E_NONAMEDARGS,
    DISP_E_BADVARTYPE, DISP_E_EXCEPTION, DISP_E_OVERFLOW, DISP_E_BADINDEX, DISP_E_UNKNOWNLCID,
    DISP_E_ARRAYISLOCKED, DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTOPTIONAL, TYPE_E_WRONGTYPEKIND,
    TYPE_E_ELEMENTNOTFOUND, TYPE_E_LIBNOTREGISTERED, TYPE_E_CANTLOADLIBRARY, TYPE_E_INVALIDSTATE,
    CLASS_E_NOAGGREGATION, CLASS_E_CLASSNOTAVAILABLE, REGDB_E_CLASSNOTREG, REGDB_E_READREGDB,
    REGDB_E_WRITEREGDB, CO_E_CLASSSTRING, CO_E_DLLNOTFOUND, CO_E_ERRORINDLL, SELFREG_E_CLASS,
    SELFREG_E_TYPELIB, CTL_E_OVERFLOW, CTL_E_TYPEMISMATCH};
/* Computed here because the header declares the array without a bound, and sizeof cannot be
   applied to such a declaration. */
const unsigned kCStatusCodeCount = sizeof kCStatusCodes / sizeof kCStatusCodes[0];

/* Negative constants wrap modulo 2^32 when stored: VARIANT_TRUE, which is -1, becomes 0xFFFFFFFF.
   The C++ side applies the same conversion before comparing. */
const uint32_t kCFlags[] = {
    VARIANT_TRUE, VARIANT_FALSE, DECIMAL_NEG, FADF_AUTO, FADF_STATIC, FADF_EMBEDDED,
    FADF_FIXEDSIZE, FADF_RECORD, FADF_HAVEIID, FADF_HAVEVARTYPE, FADF_BSTR, FADF_UNKNOWN,
    FADF_DISPATCH, FADF_VARIANT, DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT,
    DISPATCH_PROPERTYPUTREF, DISPID_UNKNOWN, DISPID_VALUE, DISPID_PROPERTYPUT,
    CLSCTX_INPROC_SERVER, CLSCTX_INPROC_HANDLER, CLSCTX_LOCAL_SERVER, CLSCTX_ALL, MB_OK,
    MB_OKCANCEL, MB_ICONEXCLAMATION, MB_ICONWARNING, IDOK, IDCANCEL, VARIANT_NOVALUEPROP,
    VARIANT_ALPHABOOL, VARIANT_NOUSEROVERRIDE, VARIANT_LOCALBOOL, TYPEFLAG_FAPPOBJECT,
    TYPEFLAG_FCANCREATE, TYPEFLAG_FLICENSED, TYPEFLAG_FPREDECLID, TYPEFLAG_FHIDDEN,
    TYPEFLAG_FCONTROL, TYPEFLAG_FDUAL, TYPEFLAG_FNONEXTENSIBLE, TYPEFLAG_FOLEAUTOMATION,
    TYPEFLAG_FRESTRICTED, TYPEFLAG_FAGGREGATABLE, TYPEFLAG_FREPLACEABLE, TYPEFLAG_FDISPATCHABLE,
    PARAMFLAG_NONE, PARAMFLAG_FIN, PARAMFLAG_FOUT, PARAMFLAG_FLCID, PARAMFLAG_FRETVAL,
    PARAMFLAG_FOPT, PARAMFLAG_FHASDEFAULT, IMPLTYPEFLAG_FDEFAULT, IMPLTYPEFLAG_FSOURCE,
    IMPLTYPEFLAG_FRESTRICTED, LIBFLAG_FRESTRICTED, LIBFLAG_FCONTROL, LIBFLAG_FHIDDEN,
    LIBFLAG_FHASDISKIMAGE, MEMBERID_NIL};
const unsigned kCFlagCount = sizeof kCFlags / sizeof kCFlags[0];

/* Holds addresses because C does not accept the value of another object as a static initialiser,
   while its address is a constant. */
const GUID* const kCInterfaceIds[] = {&IID_IUnknown, &IID_IClassFactory, &IID_IDispatch,
                                      &IID_ITypeInfo, &IID_ITypeLib,     &IID_NULL,
                                      &LIBID_stdole2};
const unsigned kCInterfaceIdCount = sizeof kCInterfaceIds / sizeof kCInterfaceIds[0];

/* Equal total sizes could hide a member that moved, so the offsets of pvData and llVal are
   recorded among them. */
const size_t kCSizes[] = {sizeof(GUID), sizeof(VARIANT), sizeof(DECIMAL), sizeof(CY),
                          sizeof(SAFEARRAY), offsetof(SAFEARRAY, pvData),
                          offsetof(VARIANT, llVal), sizeof(DISPPARAMS), sizeof(EXCEPINFO),
                          sizeof(TYPEDESC), sizeof(ELEMDESC), sizeof(FUNCDESC),
                          sizeof(TYPEATTR), sizeof(TLIBATTR), sizeof(AutomationTypeDesc)};
const unsigned kCSizeCount = sizeof kCSizes / sizeof kCSizes[0];

/* Walks a type library through the C slot tables: the count, the first type's
 * attributes (the far slots GetTypeAttr and ReleaseTypeAttr), its name, and
 * the library's attributes; every reference taken is released. */
HRESULT CReadTypeLib(ITypeLib* lib, CTypeLibSummary* out) {
  ITypeInfo* info = NULL;
  TYPEATTR* attr = NULL;
  TLIBATTR* lib_attr = NULL;
  BSTR name = NULL;
  HRESULT hr;
  out->type_count = lib->lpVtbl->GetTypeInfoCount(lib);
  hr = lib->lpVtbl->GetTypeInfo(lib, 0, &info);
  /* Nothing has been acquired yet, so returning is fine here; from this point on every path must
     reach the Release of info at the end. */
  if (FAILED(hr)) return hr;
  hr = info->lpVtbl->GetTypeAttr(info, &attr);
  if (SUCCEEDED(hr)) {
    /* Copied before ReleaseTypeAttr, since attr must not be read once it has been handed back. */
    out->first_guid = attr->guid;
    out->first_function_count = attr->cFuncs;
    info->lpVtbl->ReleaseTypeAttr(info, attr);
    /* MEMBERID_NIL asks for the name of the type itself rather than of a member; the NULL
       arguments decline the other texts. */
    hr = info->lpVtbl->GetDocumentation(info, MEMBERID_NIL, &name, NULL, NULL, NULL);
  }
  /* The first failure skips all later steps and becomes the result; the fields those steps would
     fill keep what the caller put there. */
  if (SUCCEEDED(hr)) {
    out->first_name_length = SysStringLen(name);
    SysFreeString(name);
    hr = lib->lpVtbl->GetLibAttr(lib, &lib_attr);
  }
  if (SUCCEEDED(hr)) {
    out->libid = lib_attr->guid;
    out->major_version = lib_attr->wMajorVerNum;
    lib->lpVtbl->ReleaseTLibAttr(lib, lib_attr);
  }
  info->lpVtbl->Release(info);
  return hr;
}

/* QueryInterface for IUnknown, then AddRef and Release, through IUnknown's table. */
ULONG CCountReferences(IUnknown* object, HRESULT* hr) {
  IUnknown* unknown = NULL;
  ULONG count;
  *hr = object->lpVtbl->QueryInterface(object, &IID_IUnknown, (void**)&unknown);
  /* There is no pointer to release on this path, and the 0 is not a count, so the caller has to
     look at hr first. */
  if (FAILED(*hr)) return 0;
  unknown->lpVtbl->AddRef(unknown);
  unknown->lpVtbl->Release(unknown);
  /* Gives back the reference from QueryInterface, so the result is what the caller held before the
     call. With one reference held, the count goes 2, 3, 2 and then 1, which is returned. */
  count = unknown->lpVtbl->Release(unknown);
  /* Calls the C form of IsEqualGUID, which takes addresses; a wrong answer would turn the count
     into 0. */
  return IsEqualGUID(&IID_IUnknown, &IID_IUnknown) ? count : 0;
}
