// The runtime's headers as a C caller sees them (c_caller.c, built as C99)
// against what they say to C++: the same constants, identifiers and layouts,
// and slot tables in the order of the objects' own.
#include "c_caller.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "automation/owners.h"
#include "automation/server.h"
#include "test_library.h"

namespace automation::testing {
namespace {

// Compares what the C compiler saw in the public headers with what the C++ compiler sees, then
// calls a type library through the C slot tables and checks the answers against C++ calls on the
// same object. The table comparisons go by position, so a constant added in c_caller.c needs the
// same place in the expected list here, and a failure prints its index. Counts are asserted before
// each loop, because a shorter expected list would otherwise be read past its end.
TEST(CCallerTest, StatusCodesAreTheOnesOfCPlusPlus) {
  const HRESULT expected[] = {
      S_OK, S_FALSE, E_NOTIMPL, E_NOINTERFACE, E_POINTER, E_FAIL, E_UNEXPECTED, E_OUTOFMEMORY,
      E_INVALIDARG, E_ACCESSDENIED, DISP_E_UNKNOWNINTERFACE, DISP_E_MEMBERNOTFOUND,
      DISP_E_PARAMNOTFOUND, DISP_E_TYPEMISMATCH, DISP_E_UNKNOWNNAME, DISP_E_NONAMEDARGS,
      DISP_E_BADVARTYPE, DISP_E_EXCEPTION, DISP_E_OVERFLOW, DISP_E_BADINDEX, DISP_E_UNKNOWNLCID,
      DISP_E_ARRAYISLOCKED, DISP_E_BADPARAMCOUNT, DISP_E_PARAMNOTOPTIONAL, TYPE_E_WRONGTYPEKIND,
      TYPE_E_ELEMENTNOTFOUND, TYPE_E_LIBNOTREGISTERED, TYPE_E_CANTLOADLIBRARY, TYPE_E_INVALIDSTATE,
      CLASS_E_NOAGGREGATION, CLASS_E_CLASSNOTAVAILABLE, REGDB_E_CLASSNOTREG, REGDB_E_READREGDB,
      REGDB_E_WRITEREGDB, CO_E_CLASSSTRING, CO_E_DLLNOTFOUND, CO_E_ERRORINDLL, SELFREG_E_CLASS,
      SELFREG_E_TYPELIB, CTL_E_OVERFLOW, CTL_E_TYPEMISMATCH};
  ASSERT_EQ(kCStatusCodeCount, std::size(expected));
  for (unsigned k = 0; k < kCStatusCodeCount; ++k)
    EXPECT_EQ(kCStatusCodes[k], expected[k]) << "code " << k;
}

TEST(CCallerTest, FlagsAndNumbersAreTheOnesOfCPlusPlus) {
  // int64_t takes negative and large unsigned constants alike without a narrowing error inside the
  // braces. The cast in the loop then reduces them as the C array did, so VARIANT_TRUE is
  // 0xFFFFFFFF on both sides.
  const int64_t expected[] = {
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
  ASSERT_EQ(kCFlagCount, std::size(expected));
  for (unsigned k = 0; k < kCFlagCount; ++k)
    EXPECT_EQ(kCFlags[k], static_cast<uint32_t>(expected[k])) << "constant " << k;
}

TEST(CCallerTest, IdentifiersAndLayoutsAreTheOnesOfCPlusPlus) {
  // The C table holds addresses, so the loop dereferences them and compares the contents of the
  // identifiers.
  const GUID expected_ids[] = {IID_IUnknown, IID_IClassFactory, IID_IDispatch, IID_ITypeInfo,
                               IID_ITypeLib, IID_NULL, LIBID_stdole2};
  ASSERT_EQ(kCInterfaceIdCount, std::size(expected_ids));
  for (unsigned k = 0; k < kCInterfaceIdCount; ++k)
    EXPECT_TRUE(*kCInterfaceIds[k] == expected_ids[k]) << "identifier " << k;

  // Computed again by the C++ compiler: a member or an alignment that differs between the two
  // languages' views of a structure shows up as a different number.
  const size_t expected_sizes[] = {
      sizeof(GUID), sizeof(VARIANT), sizeof(DECIMAL), sizeof(CY), sizeof(SAFEARRAY),
      offsetof(SAFEARRAY, pvData), offsetof(VARIANT, llVal), sizeof(DISPPARAMS),
      sizeof(EXCEPINFO), sizeof(TYPEDESC), sizeof(ELEMDESC), sizeof(FUNCDESC), sizeof(TYPEATTR),
      sizeof(TLIBATTR), sizeof(AutomationTypeDesc)};
  ASSERT_EQ(kCSizeCount, std::size(expected_sizes));
  for (unsigned k = 0; k < kCSizeCount; ++k)
    EXPECT_EQ(kCSizes[k], expected_sizes[k]) << "size " << k;
}

// A C caller reaches the C++ objects' slots: a wrong order in a C table calls
// another function and reads other values (or none).
TEST(CCallerTest, CallsTheSlotsOfTypeLibraryAndTypeInfo) {
  ComPtr<ITypeLib> lib;
  ASSERT_EQ(AutomationCreateTypeLib(&kTestLibrary, lib.put()), S_OK);
  CTypeLibSummary summary{};
  ASSERT_EQ(CReadTypeLib(lib.get(), &summary), S_OK);

  EXPECT_EQ(summary.type_count, lib->GetTypeInfoCount());
  ComPtr<ITypeInfo> first;
  ASSERT_EQ(lib->GetTypeInfo(0, first.put()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(first->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(summary.first_guid == attr->guid);
  EXPECT_EQ(summary.first_function_count, attr->cFuncs);
  // attr goes back to the type info that supplied it, after its last use.
  first->ReleaseTypeAttr(attr);
  UniqueBstr name;
  ASSERT_EQ(first->GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(summary.first_name_length, name.view().size());
  // Two empty names would also be equal, so this makes sure the comparison above had something to
  // compare.
  EXPECT_GT(summary.first_name_length, 0u);
  // Checked against the description the library was built from, not against a second call on the
  // library.
  EXPECT_TRUE(summary.libid == kTestLibId);
  EXPECT_EQ(summary.major_version, kTestLibrary.major_version);
}

TEST(CCallerTest, CountsReferencesThroughTheUnknownSlots) {
  ComPtr<ITypeLib> lib;
  ASSERT_EQ(AutomationCreateTypeLib(&kTestLibrary, lib.put()), S_OK);
  // ITypeLib has no call that only reads the count. Release returns what is left, so after a
  // matching AddRef that is the number held before the pair.
  lib->AddRef();
  const ULONG held = lib->Release();
  // Starts as a failure, so the S_OK check below shows that the C function wrote it.
  HRESULT hr = E_FAIL;
  EXPECT_EQ(CCountReferences(lib.get(), &hr), held);
  EXPECT_EQ(hr, S_OK);
  // Measures again after the C calls: a reference they leaked, or released once too often, would
  // change the number.
  lib->AddRef();
  EXPECT_EQ(lib->Release(), held);
}

}  // namespace
}  // namespace automation::testing
