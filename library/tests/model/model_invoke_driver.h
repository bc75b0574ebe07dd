// Drives the library as a late-bound caller does: every call is an
// IDispatch::Invoke by DISPID on the store's or the object's interface, with
// the arguments in a DISPPARAMS, last first. The type mismatch throws
// TypeMismatchError and a raised fault FaultError, as the C++ API does; any
// other failed status or a result of the wrong kind throws, so that the
// runner reports it.
#ifndef TAVELIND_TESTS_MODEL_MODEL_INVOKE_DRIVER_H_
#define TAVELIND_TESTS_MODEL_MODEL_INVOKE_DRIVER_H_

#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation/owners.h"
#include "kestrum_face.h"
#include "model_driver.h"
#include "object_face.h"

namespace tavelind::testing {

// Puts late binding between the model test and the library: an operation packs its arguments into
// VARIANTs in reverse order and hands them to Call, which builds the DISPPARAMS, invokes, turns
// failures into C++ exceptions and returns an owning Variant. Boolean and Integer then insist on
// the exact result kind, so a right number in a wrong kind still fails the step. Store and Object
// choose the interface, and each DISPID has to go with the right one. The driver has no state of
// its own; CheckReads compares the store's read-only properties with the C++ getters.
class InvokeDriver : public Driver {
 public:
  bool AddNew(clsKestrum& s, int16_t t, int16_t o) override {
    return Boolean(Call(Store(s), kAddNew, kMethod, {I2(o), I2(t)}));
  }
  bool Choose(clsKestrum& s, int16_t t, int16_t o, const Variant& point) override {
    return Boolean(Call(Store(s), kChoose, kMethod, {point.raw(), I2(o), I2(t)}));
  }
  bool Delete(clsKestrum& s, int16_t t, int16_t o) override {
    return Boolean(Call(Store(s), kDelete, kMethod, {I2(o), I2(t)}));
  }
  int16_t Search(clsKestrum& s, const Variant& item, std::u16string_view name, int16_t st, int16_t so,
                 int16_t sp, std::u16string_view direction, const Variant& item2, std::u16string_view name2,
                 const Variant& item3, std::u16string_view name3) override {
    // These locals own the strings whose raw VARIANTs go into the argument list, so they have to
    // live until Call returns.
    const Variant n1(name), d(direction), n2(name2), n3(name3);
    // Ten arguments, reversed: item, the first parameter of Search, stands last in the list and
    // name3 first. A new parameter at the end of the method would go at the front here.
    return Integer(Call(Store(s), kSearch, kMethod,
                        {n3.raw(), item3.raw(), n2.raw(), item2.raw(), d.raw(), I2(sp), I2(so), I2(st), n1.raw(),
                         item.raw()}));
  }
  bool Copy(clsKestrum& s, int16_t a, int16_t b, int16_t c, int16_t d, std::u16string_view option) override {
    const Variant text(option);
    return Boolean(Call(Store(s), kCopy, kMethod, {text.raw(), I2(d), I2(c), I2(b), I2(a)}));
  }
  bool Move(clsKestrum& s, int16_t a, int16_t b, int16_t c, int16_t d, std::u16string_view option) override {
    const Variant text(option);
    return Boolean(Call(Store(s), kMove, kMethod, {text.raw(), I2(d), I2(c), I2(b), I2(a)}));
  }
  void SetCount(clsObject& o, int16_t count) override {
    // The final true makes Call name the value DISPID_PROPERTYPUT, as IDispatch requires for a
    // property put. The reference put in PutCurrent needs it too.
    Call(Object(o), kPropertyCount, DISPATCH_PROPERTYPUT, {I2(count)}, true);
  }
  int16_t GetCount(clsObject& o) override {
    return Integer(Call(Object(o), kPropertyCount, DISPATCH_PROPERTYGET, {}));
  }
  void SetName(clsObject& o, std::u16string_view name, int16_t index) override {
    const Variant text(name);
    Call(Object(o), kSetPropertyName, DISPATCH_METHOD, {I2(index), text.raw()});
  }
  std::u16string GetName(clsObject& o, int16_t index) override {
    const Variant name = Call(Object(o), kGetPropertyName, kMethod, {I2(index)});
    if (!name.is_string()) throw std::runtime_error("GetPropertyName gave kind " + std::to_string(name.vt()));
    return std::u16string(name.string());
  }
  void SetValue(clsObject& o, const Variant& value, int16_t index) override {
    Call(Object(o), kSetPropertyValue, DISPATCH_METHOD, {I2(index), value.raw()});
  }
  Variant GetValue(clsObject& o, int16_t index) override {
    return Call(Object(o), kGetPropertyValue, kMethod, {I2(index)});
  }
  Ref<clsObject> GetCurrent(clsKestrum& s) override {
    const Variant got = Call(Store(s), kClsObject, DISPATCH_PROPERTYGET, {});
    // The interface handed out is the current object's own.
    Ref<clsObject> current = s.clsObject();
    // The kind is tested first, so that pdispVal is read just when the VARIANT holds an interface
    // pointer.
    if (got.vt() != VT_DISPATCH || got.raw().pdispVal != Face(*current)) {
      throw std::runtime_error("clsObject is not the current object's interface");
    }
    return current;
  }
  void PutCurrent(clsKestrum& s, const Ref<clsObject>& o) override {
    // Filled by plain assignment, without an AddRef, and so not cleared afterwards: VariantClear
    // would release a reference this function did not take. The object reference must not be
    // empty, since it is dereferenced for its interface.
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_DISPATCH;
    object.pdispVal = Face(*o);
    Call(Store(s), kClsObject, DISPATCH_PROPERTYPUTREF, {object}, true);
  }
  void SetFaultMode(clsKestrum& s, FaultMode mode) override {
    Call(Store(s), kFaultMode, DISPATCH_PROPERTYPUT, {I2(int16_t(mode))}, true);
  }
  std::string CheckReads(clsKestrum& s) override {
    std::string diff;
    // The expected values are read through C++ while this table is built, before the first Invoke.
    // A mismatch adds one line to the result, which stays empty when both ways agree.
    const struct {
      DISPID id;
      VARTYPE kind;
      int value;
      const char* name;
    } reads[] = {
        {kErrorCode, VT_UI1, s.ErrorCode(), "ErrorCode"},
        {kTypeCount, VT_I2, s.TypeCount(), "TypeCount"},
        {kCurrentTypeObjectsCount, VT_I2, s.CurrentTypeObjectsCount(), "CurrentTypeObjectsCount"},
        {kCurrentTypeIndex, VT_I2, s.CurrentTypeIndex(), "CurrentTypeIndex"},
        {kCurrentObjectIndex, VT_I2, s.CurrentObjectIndex(), "CurrentObjectIndex"},
    };
    for (const auto& read : reads) {
      const Variant got = Call(Store(s), read.id, DISPATCH_PROPERTYGET, {});
      // Any kind other than VT_UI1 is read as a 16-bit integer. For an unexpected kind that number
      // means little, but the kind comparison below reports it anyway.
      const int value = got.vt() == VT_UI1 ? got.raw().bVal : got.raw().iVal;
      if (got.vt() != read.kind || value != read.value) {
        diff += std::string(read.name) + " through Invoke: kind " + std::to_string(got.vt()) + " value " +
                std::to_string(value) + ", C++ " + std::to_string(read.value) + "\n";
      }
    }
    return diff;
  }

 private:
  // kClsObject and kPropertyCount are the same number, 0x68030000: the first is valid on the
  // store's interface, the second on the object's. Passing an id to the wrong target would reach
  // another member instead of failing.
  static constexpr DISPID kErrorCode = 0x68030005, kTypeCount = 0x68030004,
                          kCurrentTypeObjectsCount = 0x68030003, kCurrentTypeIndex = 0x68030002,
                          kCurrentObjectIndex = 0x68030001, kClsObject = 0x68030000, kAddNew = 0x60030008,
                          kChoose = 0x60030009, kDelete = 0x6003000A, kSearch = 0x6003000B, kCopy = 0x6003000C,
                          kMove = 0x6003000D, kPropertyCount = 0x68030000, kSetPropertyValue = 0x60030002,
                          kGetPropertyValue = 0x60030003, kSetPropertyName = 0x60030004,
                          kGetPropertyName = 0x60030005, kFaultMode = 0x68040003;
  // What a scripting caller sends for a method call.
  static constexpr WORD kMethod = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

  static IDispatch* Store(clsKestrum& s) { return automation::KestrumFace::Of(s); }
  static IDispatch* Object(clsObject& o) { return automation::ObjectFace::Of(o); }
  static IDispatch* Face(clsObject& o) { return automation::ObjectFace::Of(o); }

  static VARIANT I2(int16_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = value;
    return v;
  }

  // The arguments borrow the caller's values; the result is the caller's.
  static Variant Call(IDispatch* target, DISPID id, WORD flags, std::initializer_list<VARIANT> last_first,
                      bool put = false) {
    // A copy, because the elements of an initializer_list are const while DISPPARAMS takes a
    // pointer to non-const VARIANTs. It is shallow and nothing here clears it, so strings and
    // interfaces stay with their owners.
    std::vector<VARIANT> args(last_first);
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.empty() ? nullptr : args.data(), put ? &named : nullptr, UINT(args.size()),
                      put ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    ::automation::UniqueExcepInfo excep;
    UINT arg_err = 0;
    const HRESULT hr = target->Invoke(id, IID_NULL, 0x409, flags, &params, &result, &excep, &arg_err);
    // A raised fault: its own status, described by its box's text.
    const uint32_t fault = uint32_t(excep.scode) - 0x80040200u;
    // The subtraction is unsigned, so one range test covers both sides: 0x80040201 gives 1 and is
    // fault 1, 0x80040200 gives 0 and is none, and a smaller status wraps to a huge number.
    const bool raised = hr == DISP_E_EXCEPTION && fault >= 1 && fault <= 14;
    const bool described =
        raised && excep.bstrDescription != nullptr &&
        std::u16string_view(excep.bstrDescription, SysStringLen(excep.bstrDescription)) ==
            FaultError(Fault(fault)).text();
    // Until Adopt at the end, result is a bare VARIANT without an owner, so the paths that throw
    // clear it first.
    if (raised) {
      VariantClear(&result);
      if (!described) throw std::runtime_error("a raised fault without its box's text");
      throw FaultError(Fault(fault));  // as the C++ API reports it
    }
    if (hr == DISP_E_EXCEPTION && excep.scode == CTL_E_TYPEMISMATCH) {
      VariantClear(&result);
      throw TypeMismatchError();  // as the C++ API reports it
    }
    // Other success codes, S_FALSE for example, count as failures too.
    if (hr != S_OK) {
      VariantClear(&result);
      char text[64];
      std::snprintf(text, sizeof text, "Invoke of %08x failed with %08x", unsigned(id), unsigned(hr));
      throw std::runtime_error(text);
    }
    return Variant::Adopt(result);
  }

  static bool Boolean(const Variant& v) {
    // VARIANT_TRUE is -1, so a Boolean holding 1 is refused just below although C++ would take it
    // as true.
    if (v.vt() != VT_BOOL) throw std::runtime_error("a Boolean came back as kind " + std::to_string(v.vt()));
    if (v.raw().boolVal != VARIANT_TRUE && v.raw().boolVal != VARIANT_FALSE) throw std::runtime_error("not a Boolean value");
    return v.raw().boolVal != 0;
  }
  static int16_t Integer(const Variant& v) {
    // The same number as VT_I4 is refused: the kind is part of what is tested.
    if (v.vt() != VT_I2) throw std::runtime_error("an Integer came back as kind " + std::to_string(v.vt()));
    return v.raw().iVal;
  }
};

}  // namespace tavelind::testing

#endif  // TAVELIND_TESTS_MODEL_MODEL_INVOKE_DRIVER_H_
