// The well-known interfaces of the automation object model. Each is a class
// of pure virtual functions without a virtual destructor, so that its vtable
// is exactly the classic slot table; in C, a struct whose lpVtbl points at
// that table, each slot taking the interface pointer first.
#ifndef AUTOMATION_INTERFACES_H_
#define AUTOMATION_INTERFACES_H_

#include "automation/types.h"

// NOLINTBEGIN(readability-identifier-naming): the automation ABI's own names.

// Interface pointers may be implemented in any language: their slot tables
// carry no C++ type information, which the sanitizer's vptr check would take
// for a fault. Functions that call through such pointers are marked.
#if defined(__GNUC__)
#define AUTOMATION_CALLS_FOREIGN __attribute__((no_sanitize("vptr")))
#else
#define AUTOMATION_CALLS_FOREIGN
#endif

// Lays out the binary contract between callers and implementers of automation objects:
// descriptors, flag values, interface slot tables and interface ids. The C++ half expresses a
// table as pure virtual functions in order, the C half as a struct of function pointers reached
// through lpVtbl, so an interface present in both needs the same order and signatures in both.
// ITypeLib leads to ITypeInfo, whose attributes and function descriptors give the counts, types
// and vtable offsets needed to make a call. Descriptors obtained from a Get method go back through
// the matching Release method of the same interface.
typedef DWORD HREFTYPE;

// Declared ahead of their bodies because the structs and interfaces point at one another. The
// typedefs let C use the bare names, as C++ does already. PARAMDESCEX, VARDESC and ITypeComp stay
// incomplete in this header, which is enough for the pointers to them here.
typedef struct TYPEDESC TYPEDESC;
typedef struct PARAMDESCEX PARAMDESCEX;
typedef struct PARAMDESC PARAMDESC;
typedef struct IDLDESC IDLDESC;
typedef struct ELEMDESC ELEMDESC;
typedef struct FUNCDESC FUNCDESC;
typedef struct VARDESC VARDESC;
typedef struct TYPEATTR TYPEATTR;
typedef struct TLIBATTR TLIBATTR;
typedef struct IClassFactory IClassFactory;
typedef struct ITypeInfo ITypeInfo;
typedef struct ITypeLib ITypeLib;
typedef struct ITypeComp ITypeComp;

// C has no fixed underlying type; its enums are int, as wide as int32_t here.
#ifdef __cplusplus
#define AUTOMATION_ENUM(name) enum name : int32_t
#else
#define AUTOMATION_ENUM(name) enum name
#endif

// The numbers cross the binary boundary in TYPEATTR and GetTypeInfoType, so they are spelled out
// and must not be renumbered.
AUTOMATION_ENUM(TYPEKIND) {
  TKIND_ENUM = 0,
  TKIND_RECORD = 1,
  TKIND_MODULE = 2,
  TKIND_INTERFACE = 3,
  TKIND_DISPATCH = 4,
  TKIND_COCLASS = 5,
  TKIND_ALIAS = 6,
  TKIND_UNION = 7,
};
AUTOMATION_ENUM(FUNCKIND) {
  FUNC_VIRTUAL = 0,
  FUNC_PUREVIRTUAL = 1,
  FUNC_NONVIRTUAL = 2,
  FUNC_STATIC = 3,
  FUNC_DISPATCH = 4,
};
// Separate bits, unlike the kinds above, so they can be joined in a mask: either form of property
// assignment is 4 | 8 = 12. The flags argument of Invoke uses the same bits.
AUTOMATION_ENUM(INVOKEKIND) {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8,
};
AUTOMATION_ENUM(CALLCONV) { CC_CDECL = 1, CC_STDCALL = 4 };
AUTOMATION_ENUM(SYSKIND) { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };
// These follow the enum bodies because standard C has no forward declaration of an enum.
typedef enum TYPEKIND TYPEKIND;
typedef enum FUNCKIND FUNCKIND;
typedef enum INVOKEKIND INVOKEKIND;
typedef enum CALLCONV CALLCONV;
typedef enum SYSKIND SYSKIND;

#ifdef __cplusplus
// Bits of TYPEATTR::wTypeFlags, to be tested with a mask and not by equality: a dual,
// automation-compatible, dispatchable interface carries 0x40 | 0x100 | 0x1000 = 0x1140.
constexpr WORD TYPEFLAG_FAPPOBJECT = 0x1;
constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
constexpr WORD TYPEFLAG_FLICENSED = 0x4;
constexpr WORD TYPEFLAG_FPREDECLID = 0x8;
constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
constexpr WORD TYPEFLAG_FCONTROL = 0x20;
constexpr WORD TYPEFLAG_FDUAL = 0x40;
constexpr WORD TYPEFLAG_FNONEXTENSIBLE = 0x80;
constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;
constexpr WORD TYPEFLAG_FRESTRICTED = 0x200;
constexpr WORD TYPEFLAG_FAGGREGATABLE = 0x400;
constexpr WORD TYPEFLAG_FREPLACEABLE = 0x800;
constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;

// Bits of PARAMDESC::wParamFlags. An output that serves as the return value has 0x2 | 0x8 = 0xA.
// PARAMFLAG_NONE has no bit, so masking with it always gives zero; compare the whole field
// instead.
constexpr USHORT PARAMFLAG_NONE = 0x0;
constexpr USHORT PARAMFLAG_FIN = 0x1;
constexpr USHORT PARAMFLAG_FOUT = 0x2;
constexpr USHORT PARAMFLAG_FLCID = 0x4;
constexpr USHORT PARAMFLAG_FRETVAL = 0x8;
constexpr USHORT PARAMFLAG_FOPT = 0x10;
constexpr USHORT PARAMFLAG_FHASDEFAULT = 0x20;

// Bits of FUNCDESC::wFuncFlags. Flag families do not share numbering: hidden is 0x40 here, 0x10
// for a type and 0x4 for a library, so a flag must be tested against its own field.
constexpr WORD FUNCFLAG_FRESTRICTED = 0x1;
constexpr WORD FUNCFLAG_FHIDDEN = 0x40;

// Reported by ITypeInfo::GetImplTypeFlags, hence INT and not WORD. A coclass's default event
// interface has both default and source, 0x1 | 0x2 = 0x3.
constexpr INT IMPLTYPEFLAG_FDEFAULT = 0x1;
constexpr INT IMPLTYPEFLAG_FSOURCE = 0x2;
constexpr INT IMPLTYPEFLAG_FRESTRICTED = 0x4;

// Bits of TLIBATTR::wLibFlags.
constexpr WORD LIBFLAG_FRESTRICTED = 0x1;
constexpr WORD LIBFLAG_FCONTROL = 0x2;
constexpr WORD LIBFLAG_FHIDDEN = 0x4;
constexpr WORD LIBFLAG_FHASDISKIMAGE = 0x8;
#else
// Macros, because a const object in C is not a constant expression and could not serve as a case
// label. The casts give the same types as the C++ constants, but also keep these names out of #if
// tests. A value changed here must change in the C++ half too.
#define TYPEFLAG_FAPPOBJECT ((WORD)0x1)
#define TYPEFLAG_FCANCREATE ((WORD)0x2)
#define TYPEFLAG_FLICENSED ((WORD)0x4)
#define TYPEFLAG_FPREDECLID ((WORD)0x8)
#define TYPEFLAG_FHIDDEN ((WORD)0x10)
#define TYPEFLAG_FCONTROL ((WORD)0x20)
#define TYPEFLAG_FDUAL ((WORD)0x40)
#define TYPEFLAG_FNONEXTENSIBLE ((WORD)0x80)
#define TYPEFLAG_FOLEAUTOMATION ((WORD)0x100)
#define TYPEFLAG_FRESTRICTED ((WORD)0x200)
#define TYPEFLAG_FAGGREGATABLE ((WORD)0x400)
#define TYPEFLAG_FREPLACEABLE ((WORD)0x800)
#define TYPEFLAG_FDISPATCHABLE ((WORD)0x1000)

#define PARAMFLAG_NONE ((USHORT)0x0)
#define PARAMFLAG_FIN ((USHORT)0x1)
#define PARAMFLAG_FOUT ((USHORT)0x2)
#define PARAMFLAG_FLCID ((USHORT)0x4)
#define PARAMFLAG_FRETVAL ((USHORT)0x8)
#define PARAMFLAG_FOPT ((USHORT)0x10)
#define PARAMFLAG_FHASDEFAULT ((USHORT)0x20)

#define IMPLTYPEFLAG_FDEFAULT ((INT)0x1)
#define IMPLTYPEFLAG_FSOURCE ((INT)0x2)
#define IMPLTYPEFLAG_FRESTRICTED ((INT)0x4)

#define LIBFLAG_FRESTRICTED ((WORD)0x1)
#define LIBFLAG_FCONTROL ((WORD)0x2)
#define LIBFLAG_FHIDDEN ((WORD)0x4)
#define LIBFLAG_FHASDISKIMAGE ((WORD)0x8)
#endif

// A tagged union: vt says which member, if any, is valid, so read it first. Types nest through
// lptdesc: a pointer to a 32-bit integer is VT_PTR whose lptdesc leads to a second TYPEDESC with
// VT_I4. Simple types such as VT_I4 use no union member.
struct TYPEDESC {
  AUTOMATION_UNNAMED union {
    TYPEDESC* lptdesc;  // VT_PTR, VT_SAFEARRAY
    // Untyped here, so a reader has to cast it after checking vt.
    void* lpadesc;      // VT_CARRAY
    // A handle and not a pointer: it has meaning only to the ITypeInfo it came from, whose
    // GetRefTypeInfo resolves it.
    HREFTYPE hreftype;  // VT_USERDEFINED
  };
  VARTYPE vt;
};
struct PARAMDESC {
  // Holds the default value, and is to be read only when wParamFlags has PARAMFLAG_FHASDEFAULT.
  PARAMDESCEX* pparamdescex;
  USHORT wParamFlags;
};
// Has the same shape as PARAMDESC, a pointer-sized field and then a USHORT, so in ELEMDESC's union
// both flag words lie at the same offset. Making dwReserved a DWORD would break that on 64-bit
// platforms.
struct IDLDESC {
  uintptr_t dwReserved;
  USHORT wIDLFlags;
};
// Describes one parameter or a return value: its type, and beside it the flags seen either as
// IDLDESC or as PARAMDESC.
struct ELEMDESC {
  TYPEDESC tdesc;
  AUTOMATION_UNNAMED union {
    IDLDESC idldesc;
    PARAMDESC paramdesc;
  };
};
// Describes one function. lprgelemdescParam points at cParams elements and lprgscode at cScodes
// codes, so the pointers must be read with those counts; the return type is kept apart in
// elemdescFunc.
struct FUNCDESC {
  MEMBERID memid;
  SCODE* lprgscode;
  ELEMDESC* lprgelemdescParam;
  FUNCKIND funckind;
  INVOKEKIND invkind;
  CALLCONV callconv;
  SHORT cParams;
  SHORT cParamsOpt;
  // With 8-byte pointers, IDispatch::Invoke in slot 6 is at 48, and the first method after
  // IDispatch at 56. Divide by the pointer size to get a slot index.
  SHORT oVft;  // byte offset of the slot in the vtable
  SHORT cScodes;
  ELEMDESC elemdescFunc;
  WORD wFuncFlags;
};
// Describes one type. Its counts bound the zero-based indexes of ITypeInfo: cFuncs for
// GetFuncDesc, cVars for GetVarDesc, cImplTypes for GetRefTypeOfImplType and GetImplTypeFlags.
struct TYPEATTR {
  GUID guid;
  LCID lcid;
  DWORD dwReserved;
  MEMBERID memidConstructor;
  MEMBERID memidDestructor;
  LPOLESTR lpstrSchema;
  ULONG cbSizeInstance;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
  // In bytes, not slots: the seven slots of IDispatch take 56 with 8-byte pointers.
  WORD cbSizeVft;
  WORD cbAlignment;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  // Meaningful only when typekind is TKIND_ALIAS; it is then the type the alias stands for.
  TYPEDESC tdescAlias;
  IDLDESC idldescType;
};
struct TLIBATTR {
  GUID guid;
  LCID lcid;
  SYSKIND syskind;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
};

#ifdef __cplusplus
// Names no member: passed to ITypeInfo::GetDocumentation, it asks about the type itself.
constexpr MEMBERID MEMBERID_NIL = -1;

// Slots 0 to 2 of every interface derived from it. A pointer that QueryInterface hands out carries
// its own reference, which the receiver must give back with Release. Reordering these would break
// callers already built against the table.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

// Slots 3 to 6, for calls by name: GetIDsOfNames turns names into ids and Invoke takes the id. In
// names, the first entry is the member and the others are its parameters.
struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** out) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                DISPID* ids) = 0;
  // Arguments in params are stored last to first, so for f(a, b) element 0 is b; arg_err reports
  // an index in that reversed order.
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excep, UINT* arg_err) = 0;
};

// A non-null outer asks for aggregation, in which case iid must be IID_IUnknown, so that the outer
// object gets the inner one's own IUnknown.
struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

// A walk over a collection, one VARIANT per element.
struct IEnumVARIANT : IUnknown {
  // Fewer than celt elements is no error: it returns S_FALSE, with the number in fetched, so a
  // loop testing only for failure would not end. fetched may be null only when celt is 1. The
  // caller clears the variants it receives.
  virtual HRESULT Next(ULONG celt, VARIANT* out, ULONG* fetched) = 0;  // 3
  virtual HRESULT Skip(ULONG celt) = 0;                                // 4
  virtual HRESULT Reset() = 0;                                         // 5
  virtual HRESULT Clone(IEnumVARIANT** out) = 0;                       // 6
};

// Slots 3 to 21. Declaration order is the binary order, so a method can be neither inserted nor
// moved, even the rarely used ones.
struct ITypeInfo : IUnknown {
  virtual HRESULT GetTypeAttr(TYPEATTR** out) = 0;
  virtual HRESULT GetTypeComp(ITypeComp** out) = 0;
  virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** out) = 0;
  virtual HRESULT GetVarDesc(UINT index, VARDESC** out) = 0;
  // The member's own name comes first, then its parameters'; count receives how many were written,
  // and the caller frees those strings.
  virtual HRESULT GetNames(MEMBERID id, BSTR* names, UINT max_names, UINT* count) = 0;
  // The first of two steps to a base or implemented interface: this gives the handle, and
  // GetRefTypeInfo turns it into an ITypeInfo.
  virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* out) = 0;
  virtual HRESULT GetImplTypeFlags(UINT index, INT* flags) = 0;
  virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
  virtual HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* excep, UINT* arg_err) = 0;
  virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context,
                                   BSTR* help_file) = 0;
  virtual HRESULT GetDllEntry(MEMBERID id, INVOKEKIND kind, BSTR* dll, BSTR* name,
                              WORD* ordinal) = 0;
  virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** out) = 0;
  virtual HRESULT AddressOfMember(MEMBERID id, INVOKEKIND kind, void** out) = 0;
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) = 0;
  virtual HRESULT GetMops(MEMBERID id, BSTR* mops) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;
  // The Release methods return nothing and take what the matching Get gave. The descriptor belongs
  // to the type info, so the caller must not free it by other means, nor use it afterwards.
  virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;
  virtual void ReleaseVarDesc(VARDESC* desc) = 0;
};

// Slots 3 to 12. Here GetTypeInfoCount returns the count itself, unlike IDispatch's method of that
// name, which returns an HRESULT and writes the count through a pointer.
struct ITypeLib : IUnknown {
  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** out) = 0;
  virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** out) = 0;
  virtual HRESULT GetLibAttr(TLIBATTR** out) = 0;
  virtual HRESULT GetTypeComp(ITypeComp** out) = 0;
  // The index is signed because -1 asks about the library itself, not one of its types.
  virtual HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* help_context,
                                   BSTR* help_file) = 0;
  virtual HRESULT IsName(LPOLESTR name, ULONG hash, BOOL* found) = 0;
  // found works both ways: on entry the room in infos and ids, on return the number of matches
  // written. The caller releases the returned type infos.
  virtual HRESULT FindName(LPOLESTR name, ULONG hash, ITypeInfo** infos, MEMBERID* ids,
                           USHORT* found) = 0;
  virtual void ReleaseTLibAttr(TLIBATTR* attr) = 0;
};

// Inline gives one object for the whole program though many sources include the header. The ids
// here other than IID_NULL share their last eight bytes and differ in the first field, so a
// comparison must cover that field.
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000,
                                          {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000,
                                      {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000,
                                      {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000,
                                         {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// The standard automation library that every type library imports IDispatch from.
inline constexpr GUID LIBID_stdole2 = {0x00020430, 0x0000, 0x0000,
                                       {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

#else  // C

// The cast gives -1 the type MEMBERID, as in C++; the outer parentheses keep it one operand in a
// larger expression.
#define MEMBERID_NIL ((MEMBERID)-1)

// The slots of IUnknown, which every table starts with.
#define AUTOMATION_IUNKNOWN_SLOTS(Interface)                       \
  HRESULT (*QueryInterface)(Interface* self, REFIID iid, void** out); \
  ULONG (*AddRef)(Interface* self);                                 \
  ULONG (*Release)(Interface* self)

// The macro leaves off its last semicolon, so its use here ends like an ordinary member. It takes
// the interface name so that self has the exact type, and C callers need no cast.
typedef struct IUnknownVtbl {
  AUTOMATION_IUNKNOWN_SLOTS(IUnknown);
} IUnknownVtbl;
// The table pointer is the first and only declared field, where a C++ object of such an interface
// keeps its own. A call names the object twice: p->lpVtbl->AddRef(p).
struct IUnknown {
  const IUnknownVtbl* lpVtbl;
};

// C has no inheritance, so the IUnknown slots are repeated at the head and IDispatch's own start
// at slot 3, as in the C++ class.
typedef struct IDispatchVtbl {
  AUTOMATION_IUNKNOWN_SLOTS(IDispatch);
  HRESULT (*GetTypeInfoCount)(IDispatch* self, UINT* count);
  HRESULT (*GetTypeInfo)(IDispatch* self, UINT index, LCID lcid, ITypeInfo** out);
  HRESULT (*GetIDsOfNames)(IDispatch* self, REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                           DISPID* ids);
  HRESULT (*Invoke)(IDispatch* self, DISPID id, REFIID iid, LCID lcid, WORD flags,
                    DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep, UINT* arg_err);
} IDispatchVtbl;
struct IDispatch {
  const IDispatchVtbl* lpVtbl;
};

typedef struct IClassFactoryVtbl {
  AUTOMATION_IUNKNOWN_SLOTS(IClassFactory);
  HRESULT (*CreateInstance)(IClassFactory* self, IUnknown* outer, REFIID iid, void** out);
  HRESULT (*LockServer)(IClassFactory* self, BOOL lock);
} IClassFactoryVtbl;
struct IClassFactory {
  const IClassFactoryVtbl* lpVtbl;
};

// Must match the C++ ITypeInfo line for line. A swapped pair would still compile, but C callers
// would then reach the wrong function.
typedef struct ITypeInfoVtbl {
  AUTOMATION_IUNKNOWN_SLOTS(ITypeInfo);
  HRESULT (*GetTypeAttr)(ITypeInfo* self, TYPEATTR** out);
  HRESULT (*GetTypeComp)(ITypeInfo* self, ITypeComp** out);
  HRESULT (*GetFuncDesc)(ITypeInfo* self, UINT index, FUNCDESC** out);
  HRESULT (*GetVarDesc)(ITypeInfo* self, UINT index, VARDESC** out);
  HRESULT (*GetNames)(ITypeInfo* self, MEMBERID id, BSTR* names, UINT max_names, UINT* count);
  HRESULT (*GetRefTypeOfImplType)(ITypeInfo* self, UINT index, HREFTYPE* out);
  HRESULT (*GetImplTypeFlags)(ITypeInfo* self, UINT index, INT* flags);
  HRESULT (*GetIDsOfNames)(ITypeInfo* self, LPOLESTR* names, UINT count, MEMBERID* ids);
  HRESULT (*Invoke)(ITypeInfo* self, void* instance, MEMBERID id, WORD flags,
                    DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep, UINT* arg_err);
  HRESULT (*GetDocumentation)(ITypeInfo* self, MEMBERID id, BSTR* name, BSTR* doc,
                              DWORD* help_context, BSTR* help_file);
  HRESULT (*GetDllEntry)(ITypeInfo* self, MEMBERID id, INVOKEKIND kind, BSTR* dll, BSTR* name,
                         WORD* ordinal);
  HRESULT (*GetRefTypeInfo)(ITypeInfo* self, HREFTYPE ref, ITypeInfo** out);
  HRESULT (*AddressOfMember)(ITypeInfo* self, MEMBERID id, INVOKEKIND kind, void** out);
  HRESULT (*CreateInstance)(ITypeInfo* self, IUnknown* outer, REFIID iid, void** out);
  HRESULT (*GetMops)(ITypeInfo* self, MEMBERID id, BSTR* mops);
  HRESULT (*GetContainingTypeLib)(ITypeInfo* self, ITypeLib** lib, UINT* index);
  void (*ReleaseTypeAttr)(ITypeInfo* self, TYPEATTR* attr);
  void (*ReleaseFuncDesc)(ITypeInfo* self, FUNCDESC* desc);
  void (*ReleaseVarDesc)(ITypeInfo* self, VARDESC* desc);
} ITypeInfoVtbl;
struct ITypeInfo {
  const ITypeInfoVtbl* lpVtbl;
};

typedef struct ITypeLibVtbl {
  AUTOMATION_IUNKNOWN_SLOTS(ITypeLib);
  // Returns the count directly, so the result must not be tested as an HRESULT.
  UINT (*GetTypeInfoCount)(ITypeLib* self);
  HRESULT (*GetTypeInfo)(ITypeLib* self, UINT index, ITypeInfo** out);
  HRESULT (*GetTypeInfoType)(ITypeLib* self, UINT index, TYPEKIND* kind);
  HRESULT (*GetTypeInfoOfGuid)(ITypeLib* self, REFGUID guid, ITypeInfo** out);
  HRESULT (*GetLibAttr)(ITypeLib* self, TLIBATTR** out);
  HRESULT (*GetTypeComp)(ITypeLib* self, ITypeComp** out);
  HRESULT (*GetDocumentation)(ITypeLib* self, INT index, BSTR* name, BSTR* doc,
                              DWORD* help_context, BSTR* help_file);
  HRESULT (*IsName)(ITypeLib* self, LPOLESTR name, ULONG hash, BOOL* found);
  HRESULT (*FindName)(ITypeLib* self, LPOLESTR name, ULONG hash, ITypeInfo** infos,
                      MEMBERID* ids, USHORT* found);
  void (*ReleaseTLibAttr)(ITypeLib* self, TLIBATTR* attr);
} ITypeLibVtbl;
struct ITypeLib {
  const ITypeLibVtbl* lpVtbl;
};

// Static gives each C source that includes the header its own copy, so ids must be compared by
// content; the addresses differ between sources.
static const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                 {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000,
                                      {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000,
                                  {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000,
                                  {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000,
                                 {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
static const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
static const GUID LIBID_stdole2 = {0x00020430, 0x0000, 0x0000,
                                   {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

#endif  // __cplusplus

// NOLINTEND(readability-identifier-naming)
#endif  // AUTOMATION_INTERFACES_H_
