// ITypeLib and ITypeInfo over a server description. A library owns all of
// its type infos; they share its reference count, so a type info keeps its
// library (and the module the description lives in) alive.
#ifndef AUTOMATION_SRC_TYPE_LIB_H_
#define AUTOMATION_SRC_TYPE_LIB_H_

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "automation/text.h"
#include "automation/server.h"

namespace automation::internal {

class TypeLib;

inline constexpr HREFTYPE kNoRef = 0xFFFFFFFF;

// What one type info shows.
struct TypeShape {
  std::u16string name;
  GUID guid{};
  TYPEKIND kind = TKIND_INTERFACE;
  WORD flags = 0;
  WORD vtable_bytes = 0;
  // The members come from here (a dual interface); null for none.
  const AutomationTypeDesc* desc = nullptr;
  // The vtable view of a dual interface (TKIND_INTERFACE), rather than its
  // dispatch view (TKIND_DISPATCH).
  bool interface_view = false;
  std::vector<HREFTYPE> impl_types;
  std::vector<INT> impl_flags;
  // The dispatch view's reference to its interface view (GetRefTypeOfImplType(-1)).
  HREFTYPE dual_interface = kNoRef;
  // Position in the containing library.
  UINT index = 0;
};

class TypeInfo final : public ITypeInfo {
 public:
  TypeInfo(TypeLib* library, TypeShape shape) : library_(library), shape_(std::move(shape)) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeAttr(TYPEATTR** out) override;
  HRESULT GetTypeComp(ITypeComp** out) override;
  HRESULT GetFuncDesc(UINT index, FUNCDESC** out) override;
  HRESULT GetVarDesc(UINT index, VARDESC** out) override;
  HRESULT GetNames(MEMBERID id, BSTR* names, UINT max_names, UINT* count) override;
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* out) override;
  HRESULT GetImplTypeFlags(UINT index, INT* flags) override;
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override;
  HRESULT Invoke(void* instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* arg_err) override;
  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* help_context,
                           BSTR* help_file) override;
  HRESULT GetDllEntry(MEMBERID id, INVOKEKIND kind, BSTR* dll, BSTR* name, WORD* ordinal) override;
  HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** out) override;
  HRESULT AddressOfMember(MEMBERID id, INVOKEKIND kind, void** out) override;
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  HRESULT GetMops(MEMBERID id, BSTR* mops) override;
  HRESULT GetContainingTypeLib(ITypeLib** library, UINT* index) override;
  void ReleaseTypeAttr(TYPEATTR* attr) override;
  void ReleaseFuncDesc(FUNCDESC* desc) override;
  void ReleaseVarDesc(VARDESC* desc) override;

  const TypeShape& shape() const { return shape_; }
  TypeShape& mutable_shape() { return shape_; }
  UINT member_count() const { return shape_.desc != nullptr ? shape_.desc->member_count : 0; }
  // The members' (and their parameters') names, for the library's name search.
  const AutomationMemberDesc* member(UINT index) const { return &shape_.desc->members[index]; }
  // The parameters a caller of this view sees: without the [retval] one in
  // the dispatch view.
  uint16_t VisibleParams(const AutomationMemberDesc& m) const;

 private:
  const AutomationMemberDesc* FindMember(MEMBERID id) const;

  TypeLib* library_;
  TypeShape shape_;
};

class TypeLib final : public ITypeLib {
 public:
  // `immortal`: a process-wide library that is never destroyed.
  TypeLib(std::u16string name, GUID libid, WORD major, WORD minor, LCID lcid, bool immortal);
  ~TypeLib();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  UINT GetTypeInfoCount() override;
  HRESULT GetTypeInfo(UINT index, ITypeInfo** out) override;
  HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override;
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** out) override;
  HRESULT GetLibAttr(TLIBATTR** out) override;
  HRESULT GetTypeComp(ITypeComp** out) override;
  HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* help_context,
                           BSTR* help_file) override;
  HRESULT IsName(LPOLESTR name, ULONG hash, BOOL* found) override;
  HRESULT FindName(LPOLESTR name, ULONG hash, ITypeInfo** infos, MEMBERID* ids,
                   USHORT* found) override;
  void ReleaseTLibAttr(TLIBATTR* attr) override;

  // Building: the listed types first, in order, then the hidden views, then
  // the imports; a reference is the position in that sequence.
  HREFTYPE AddType(TypeShape shape, bool listed);
  HREFTYPE AddImport(ITypeInfo* info);
  TypeInfo* Local(HREFTYPE ref) { return ref < infos_.size() ? infos_[ref].get() : nullptr; }
  // The module that holds the description; closed when the library goes.
  void KeepModule(void* handle) { module_ = handle; }
  // A reference for a cache that does not own one: fails once the last
  // owner has released the library.
  bool TryAddRef();
  // Called with the library while it is destroyed.
  void OnDestroy(void (*forget)(TypeLib*)) { forget_ = forget; }

  // The type info a reference names, or null.
  ITypeInfo* Resolve(HREFTYPE ref) const;
  const GUID& libid() const { return libid_; }

 private:
  std::atomic<ULONG> refs_{1};
  const bool immortal_;
  std::u16string name_;
  GUID libid_;
  WORD major_, minor_;
  LCID lcid_;
  UINT listed_ = 0;
  std::vector<std::unique_ptr<TypeInfo>> infos_;  // the local types, by reference
  std::vector<ITypeInfo*> refs_table_;            // every reference: local, then imported
  void* module_ = nullptr;
  void (*forget_)(TypeLib*) = nullptr;
};

// The standard library's IUnknown and IDispatch, which every library imports.
TypeLib* StandardLibrary();
inline constexpr UINT kStdIUnknown = 0;
inline constexpr UINT kStdIDispatch = 1;

// Checks a description and builds a library over it (refcount 1).
HRESULT BuildTypeLib(const AutomationLibraryDesc* library, TypeLib** out);

}  // namespace automation::internal

#endif  // AUTOMATION_SRC_TYPE_LIB_H_
