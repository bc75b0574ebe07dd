// The dual automation interfaces of Tavelind, slot by slot, and the
// identifiers of its classes and type library. Callers that reach the
// library by class identifier through the automation runtime include this.
#ifndef TAVELIND_INTERFACES_H_
#define TAVELIND_INTERFACES_H_

#include "automation/interfaces.h"
#include "automation/runtime.h"

// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier): the names are the
// interfaces' own.
struct _clsObject : IDispatch {
  // IUnknown and IDispatch fill slots 0 to 6, so the first method here lands in slot 7. Callers
  // bind by slot: inserting or reordering a method would send their calls to the wrong one.
  virtual HRESULT put_CurrentObjectPropertyCount(SHORT count) = 0;             // 7
  virtual HRESULT get_CurrentObjectPropertyCount(SHORT* count) = 0;            // 8
  virtual HRESULT SetPropertyValue(VARIANT PropertyValue, SHORT PropertyIndex) = 0;  // 9
  // The index comes first here but last in SetPropertyValue. By the automation convention the
  // caller clears the returned VARIANT.
  virtual HRESULT GetPropertyValue(SHORT PropertyIndex, VARIANT* value) = 0;   // 10
  virtual HRESULT SetPropertyName(BSTR PropertyNameValue, SHORT PropertyIndex) = 0;  // 11
  virtual HRESULT GetPropertyName(SHORT PropertyIndex, BSTR* name) = 0;        // 12
};

// A read-only list as scripts walk one: the store's types, a type's objects
// or an object's property values. Reading it moves no cursor and shows no box.
struct _clsCollection : IDispatch {
  virtual HRESULT get_Count(SHORT* count) = 0;                                  // 7
  virtual HRESULT get_Item(SHORT ItemIndex, VARIANT* element) = 0;                     // 8
  virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;                      // 9
};

// _clsObject with its properties as a collection and reached by name.
struct _clsObject2 : _clsObject {
  virtual HRESULT get_Properties(_clsCollection** properties) = 0;              // 13
  virtual HRESULT SetPropertyByName(BSTR PropertyName, VARIANT PropertyValue) = 0;  // 14
  virtual HRESULT GetPropertyByName(BSTR PropertyName, VARIANT* value) = 0;     // 15
  virtual HRESULT PropertyIndexOf(BSTR PropertyName, SHORT* index) = 0;         // 16
};

struct _clsKestrum : IDispatch {
  // Codes are the Fault values, 1 to 14, and so fit a BYTE.
  virtual HRESULT get_ErrorCode(BYTE* code) = 0;                                // 7
  virtual HRESULT get_TypeCount(SHORT* count) = 0;                              // 8
  virtual HRESULT get_CurrentTypeObjectsCount(SHORT* count) = 0;                // 9
  // Positions count from 1; 0 means that no type is current, as after a failed AddNew.
  virtual HRESULT get_CurrentTypeIndex(SHORT* index) = 0;                       // 10
  virtual HRESULT get_CurrentObjectIndex(SHORT* index) = 0;                     // 11
  virtual HRESULT get_clsObject(_clsObject** object) = 0;                       // 12
  // Takes the address of the reference, not the reference itself; dropping one level of
  // indirection would break compiled callers.
  virtual HRESULT putref_clsObject(_clsObject** object) = 0;                    // 13
  // An anticipated fault comes back through ok, other failures through the HRESULT, so a caller
  // must test both. VARIANT_TRUE is -1: compare ok with zero, not with 1.
  virtual HRESULT AddNew(SHORT TypeIndex, SHORT ObjectIndex, VARIANT_BOOL* ok) = 0;  // 14
  // A Null PointToNothing resets the cursor to 0, 0 even when the call succeeds.
  virtual HRESULT Choose(SHORT TypeIndex, SHORT ObjectIndex, VARIANT PointToNothing,
                         VARIANT_BOOL* ok) = 0;                                 // 15
  // The cursor is reset after a successful deletion too, so a caller must choose again before
  // using the current object.
  virtual HRESULT Delete(SHORT TypeIndex, SHORT ObjectIndex, VARIANT_BOOL* ok) = 0;  // 16
  // position receives 0 when nothing matches, otherwise a property position within the object that
  // has become current.
  virtual HRESULT Search(VARIANT ObjectMatchedItem, BSTR ObjectItem, SHORT StartTypeIndex,
                         SHORT StartObjectIndex, SHORT StartPropertyIndex, BSTR Direction,
                         VARIANT SecondObjectMatchedItem, BSTR SecondObjectItem,
                         VARIANT ThirdObjectMatchedItem, BSTR ThirdObjectItem,
                         SHORT* position) = 0;                                  // 17
  // Inserts either one new type with new objects or one new object in an existing type; on failure
  // the content stays as it was.
  virtual HRESULT Copy(SHORT SourceTypeIndex, SHORT SourceObjectIndex, SHORT TargetTypeIndex,
                       SHORT TargetObjectIndex, BSTR CopyOption, VARIANT_BOOL* ok) = 0;  // 18
  virtual HRESULT Move(SHORT SourceTypeIndex, SHORT SourceObjectIndex, SHORT TargetTypeIndex,
                       SHORT TargetObjectIndex, BSTR MoveOption, VARIANT_BOOL* ok) = 0;  // 19
};

// _clsKestrum with saving and loading: its slots 7 to 19 are _clsKestrum's,
// so one pointer serves both. Failures are statuses (see the README).
struct _clsKestrum2 : _clsKestrum {
  // The base ends at slot 19, so this one follows at 20; adding a method to _clsKestrum would
  // shift these four.
  virtual HRESULT Save(BSTR FileName) = 0;                                      // 20
  virtual HRESULT Load(BSTR FileName) = 0;                                      // 21
  virtual HRESULT ExportJson(BSTR* json) = 0;                                   // 22
  virtual HRESULT ImportJson(BSTR Json) = 0;                                    // 23
};
// _clsKestrum2 with what script callers need: the content as collections,
// the fault mode, the search index, and whole types in one call.
struct _clsKestrum3 : _clsKestrum2 {
  virtual HRESULT get_Types(_clsCollection** types) = 0;                        // 24
  virtual HRESULT TypeIndexOf(_clsObject* Target, SHORT* index) = 0;            // 25
  virtual HRESULT ObjectIndexOf(_clsObject* Target, SHORT* index) = 0;          // 26
  virtual HRESULT get_FaultMode(SHORT* mode) = 0;                               // 27
  virtual HRESULT put_FaultMode(SHORT mode) = 0;                                // 28
  virtual HRESULT get_SearchIndex(VARIANT_BOOL* on) = 0;                        // 29
  virtual HRESULT put_SearchIndex(VARIANT_BOOL on) = 0;                         // 30
  virtual HRESULT GetValues(SHORT TypeIndex, VARIANT* values) = 0;              // 31
  virtual HRESULT GetNames(SHORT TypeIndex, VARIANT* names) = 0;                // 32
  virtual HRESULT SetValues(SHORT TypeIndex, VARIANT Values) = 0;               // 33
};
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier)

namespace tavelind {

// NOLINTBEGIN(readability-identifier-naming,bugprone-reserved-identifier): the identifiers are
// named after their interfaces and classes.

inline constexpr GUID LIBID_Tavelind = {
    0x9DC23E2F, 0xEBC5, 0x4ABB, {0xBC, 0x99, 0x75, 0x34, 0xD9, 0x56, 0x13, 0x09}};
inline constexpr IID IID__clsKestrum = {
    0x1E16B886, 0x5351, 0x45FA, {0x86, 0xCD, 0x37, 0x22, 0xA2, 0xF8, 0x29, 0x3F}};
inline constexpr IID IID__clsKestrum2 = {
    0x01B6C9D0, 0xCBAF, 0x4BA0, {0xB0, 0x98, 0x2E, 0x42, 0xB9, 0xEC, 0x05, 0x69}};
inline constexpr IID IID__clsKestrum3 = {
    0x97CEA96A, 0xC3CA, 0x4E27, {0x8E, 0xDF, 0x92, 0xAB, 0xE9, 0x06, 0x9B, 0x32}};
inline constexpr IID IID__clsObject2 = {
    0x2B0EA8C0, 0x3C97, 0x4E84, {0xA1, 0x76, 0x66, 0xDC, 0xE8, 0x0E, 0x98, 0x26}};
inline constexpr IID IID__clsCollection = {
    0x9D2E47B7, 0x99F8, 0x4F41, {0xA2, 0xF5, 0x21, 0xB6, 0x78, 0x66, 0x91, 0x51}};
inline constexpr CLSID CLSID_clsKestrum = {
    0x9FFE00F0, 0x3C40, 0x4A34, {0x86, 0x42, 0x16, 0x41, 0xB7, 0xDD, 0x1D, 0xF1}};
inline constexpr IID IID__clsObject = {
    0x33E564FE, 0x6C24, 0x4478, {0x85, 0x73, 0x52, 0xB4, 0x1B, 0xFB, 0x1A, 0x8D}};
inline constexpr CLSID CLSID_clsObject = {
    0x23DD6B4D, 0xC3EB, 0x4EB1, {0xBD, 0xCB, 0x58, 0x3B, 0x6E, 0x89, 0x3F, 0x1C}};
// NOLINTEND(readability-identifier-naming,bugprone-reserved-identifier)

}  // namespace tavelind

#endif  // TAVELIND_INTERFACES_H_
