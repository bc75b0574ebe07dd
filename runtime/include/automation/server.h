// In-process server support. A server describes itself once, as constant
// data: its type library (types, members, parameters) and its creatable
// classes. The runtime builds ITypeLib/ITypeInfo from that description and
// writes and removes the registration; the server builds its dispatch tables
// from the same data, so nothing is written twice.
#ifndef AUTOMATION_SERVER_H_
#define AUTOMATION_SERVER_H_

#include "automation/interfaces.h"
#include "automation/runtime.h"

typedef struct AutomationParamDesc AutomationParamDesc;
typedef struct AutomationMemberDesc AutomationMemberDesc;
typedef struct AutomationTypeDesc AutomationTypeDesc;
typedef struct AutomationLibraryDesc AutomationLibraryDesc;

// One parameter of a member, in declaration order. The [out, retval]
// parameter, when there is one, is the last.
struct AutomationParamDesc {
  const OLECHAR* name;
  // VT_UI1, VT_I2, VT_BOOL, VT_BSTR, VT_VARIANT, VT_UNKNOWN, or VT_USERDEFINED for an
  // interface of this library (see interface_index).
  VARTYPE vt;
  // 0 by value, 1 a pointer to it, 2 a pointer to a pointer (an interface
  // passed by reference or returned: VT_USERDEFINED with 1 is "Itf*").
  uint8_t indirection;
  // Index in AutomationLibraryDesc::types of the interface, for VT_USERDEFINED.
  int16_t interface_index;
  USHORT flags;  // PARAMFLAG_FIN, PARAMFLAG_FOUT, PARAMFLAG_FRETVAL, PARAMFLAG_FOPT
};

// One member of a dual interface, in slot order. A member under
// DISPID_NEWENUM is described hidden and restricted.
struct AutomationMemberDesc {
  const OLECHAR* name;
  DISPID dispid;
  INVOKEKIND invoke_kind;
  uint16_t slot;  // vtable slot: 7 is the first after IUnknown and IDispatch
  uint16_t param_count;
  const AutomationParamDesc* params;
};

struct AutomationTypeDesc {
  const OLECHAR* name;
  TYPEKIND kind;  // TKIND_DISPATCH for a dual interface, TKIND_COCLASS
  GUID guid;
  WORD flags;  // TYPEFLAG_*
  // A dual interface: its members, in slot order.
  uint16_t member_count;
  const AutomationMemberDesc* members;
  // A coclass: the index of its default interface, and its program identifier.
  int16_t default_interface;
  const OLECHAR* progid;
};

struct AutomationLibraryDesc {
  const OLECHAR* name;
  GUID libid;
  WORD major_version;
  WORD minor_version;
  LCID lcid;
  uint16_t type_count;
  const AutomationTypeDesc* types;
};

#ifdef __cplusplus
extern "C" {
#endif

// Builds a type library object over a description that outlives it.
AUTOMATION_API HRESULT AutomationCreateTypeLib(const AutomationLibraryDesc* library,
                                               ITypeLib** out);

// Records every coclass of the library (CLSID, program identifier, the path
// of the module that contains `address_in_module`, threading model
// "Apartment", the type library's identifier and version) and the type
// library itself; AutomationUnregisterServer removes exactly those records.
AUTOMATION_API HRESULT AutomationRegisterServer(const AutomationLibraryDesc* library,
                                                const void* address_in_module);
AUTOMATION_API HRESULT AutomationUnregisterServer(const AutomationLibraryDesc* library);

// The type library of the module that contains `address_in_module`, as
// LoadTypeLib reads it from the module's file (the file stays loaded while
// the library is held), or, when that fails, built over `library` itself.
// While a caller holds the library, further calls hand out the same one.
AUTOMATION_API HRESULT AutomationLoadModuleTypeLib(const void* address_in_module,
                                                   const AutomationLibraryDesc* library,
                                                   ITypeLib** out);

// Where AutomationRegisterServer and AutomationUnregisterServer write, for the
// whole process: the user's registry ($XDG_DATA_HOME/automation/registry.ini,
// the default) or the machine-wide one that every user reads, in the first
// folder of $XDG_DATA_DIRS (DIR/automation/registry.ini). Lookups always read
// the user's file first, then each machine-wide one; a user's record wins.
// Returns the previous scope.
#ifdef __cplusplus
enum AutomationRegistrationScope : int {
#else
enum AutomationRegistrationScope {
#endif
  // NOLINTBEGIN(readability-identifier-naming): C callers' constants.
  AUTOMATION_REGISTER_USER = 0,
  AUTOMATION_REGISTER_MACHINE = 1,
  // NOLINTEND(readability-identifier-naming)
};
typedef enum AutomationRegistrationScope AutomationRegistrationScope;
AUTOMATION_API AutomationRegistrationScope
AutomationSetRegistrationScope(AutomationRegistrationScope scope);

// Exported by a server library file, so that LoadTypeLib(path) finds its type library.
typedef const AutomationLibraryDesc* (*AutomationGetTypeLibDescFn)(void);
#ifdef __cplusplus
inline constexpr const char kAutomationTypeLibDescExport[] = "DllGetTypeLibDescription";
}  // extern "C"
#else
static const char kAutomationTypeLibDescExport[] = "DllGetTypeLibDescription";
#endif

#endif  // AUTOMATION_SERVER_H_
