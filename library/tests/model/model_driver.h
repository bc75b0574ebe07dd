// The two ways the model-based test drives the library.
#ifndef TAVELIND_TESTS_MODEL_MODEL_DRIVER_H_
#define TAVELIND_TESTS_MODEL_MODEL_DRIVER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "tavelind/tavelind.h"

namespace tavelind::testing {

// How the steps reach the library: its C++ API, or a late-bound caller's
// IDispatch::Invoke (model_invoke_driver.h). The runner reads the content
// through C++ either way.
class Driver {
 public:
  // Virtual, so that a driver held through a Driver pointer can be deleted as its own type.
  virtual ~Driver() = default;
  // An object index of 0 means the type itself: AddNew(2, 0) adds type 2 with no objects, while
  // AddNew(1, 1) adds an object to type 1.
  virtual bool AddNew(clsKestrum& s, int16_t t, int16_t o) = 0;
  virtual bool Choose(clsKestrum& s, int16_t t, int16_t o, const Variant& point) = 0;
  virtual bool Delete(clsKestrum& s, int16_t t, int16_t o) = 0;
  // None of the parameters has a default here, so a caller spells out even the ones that the C++
  // Search lets it leave off.
  virtual int16_t Search(clsKestrum& s, const Variant& item, std::u16string_view name, int16_t st,
                         int16_t so, int16_t sp, std::u16string_view direction, const Variant& item2,
                         std::u16string_view name2, const Variant& item3, std::u16string_view name3) = 0;
  virtual bool Copy(clsKestrum& s, int16_t a, int16_t b, int16_t c, int16_t d,
                    std::u16string_view option) = 0;
  virtual bool Move(clsKestrum& s, int16_t a, int16_t b, int16_t c, int16_t d,
                    std::u16string_view option) = 0;
  // The setters return nothing, so their effect has to be read back through the getters or the
  // store.
  virtual void SetCount(clsObject& o, int16_t count) = 0;
  virtual int16_t GetCount(clsObject& o) = 0;
  virtual void SetName(clsObject& o, std::u16string_view name, int16_t index) = 0;
  // Returns a string of its own rather than a view, so the result outlives a later rename or the
  // object itself.
  virtual std::u16string GetName(clsObject& o, int16_t index) = 0;
  virtual void SetValue(clsObject& o, const Variant& value, int16_t index) = 0;
  virtual Variant GetValue(clsObject& o, int16_t index) = 0;
  // Reads and writes the store's current-object reference.
  virtual Ref<clsObject> GetCurrent(clsKestrum& s) = 0;
  virtual void PutCurrent(clsKestrum& s, const Ref<clsObject>& o) = 0;
  virtual void SetFaultMode(clsKestrum& s, FaultMode mode) = 0;
  // Differences between what this way reads of the cursor and what C++ reads.
  virtual std::string CheckReads(clsKestrum&) { return {}; }
};

// Holds no state: the store or object comes in with each call, so one instance can serve several
// stores. CheckReads stays the inherited one, because this way already reads through C++ and has
// nothing to differ from.
class CxxDriver : public Driver {
 public:
  bool AddNew(clsKestrum& s, int16_t t, int16_t o) override { return s.AddNew(t, o); }
  bool Choose(clsKestrum& s, int16_t t, int16_t o, const Variant& point) override {
    return s.Choose(t, o, point);
  }
  // With no object at 1, 1, Delete(1, 1) returns false under kBox and kQuiet, but under kRaise a
  // FaultError passes through here uncaught.
  bool Delete(clsKestrum& s, int16_t t, int16_t o) override { return s.Delete(t, o); }
  int16_t Search(clsKestrum& s, const Variant& item, std::u16string_view name, int16_t st, int16_t so,
                 int16_t sp, std::u16string_view direction, const Variant& item2, std::u16string_view name2,
                 const Variant& item3, std::u16string_view name3) override {
    return s.Search(item, name, st, so, sp, direction, item2, name2, item3, name3);
  }
  bool Copy(clsKestrum& s, int16_t a, int16_t b, int16_t c, int16_t d,
            std::u16string_view option) override {
    return s.Copy(a, b, c, d, option);
  }
  bool Move(clsKestrum& s, int16_t a, int16_t b, int16_t c, int16_t d,
            std::u16string_view option) override {
    return s.Move(a, b, c, d, option);
  }
  // The same library name does both jobs: with an argument it sets the count, without one it reads
  // it.
  void SetCount(clsObject& o, int16_t count) override { o.CurrentObjectPropertyCount(count); }
  int16_t GetCount(clsObject& o) override { return o.CurrentObjectPropertyCount(); }
  void SetName(clsObject& o, std::u16string_view name, int16_t index) override {
    o.SetPropertyName(name, index);
  }
  std::u16string GetName(clsObject& o, int16_t index) override { return o.GetPropertyName(index); }
  void SetValue(clsObject& o, const Variant& value, int16_t index) override {
    o.SetPropertyValue(value, index);
  }
  Variant GetValue(clsObject& o, int16_t index) override { return o.GetPropertyValue(index); }
  Ref<clsObject> GetCurrent(clsKestrum& s) override { return s.clsObject(); }
  // Passing a reference replaces the store's current object, where the call without arguments
  // above only fetches it.
  void PutCurrent(clsKestrum& s, const Ref<clsObject>& o) override { s.clsObject(o); }
  // The mode also reaches objects the store already holds, so later SetCount or GetValue calls on
  // them report faults the new way.
  void SetFaultMode(clsKestrum& s, FaultMode mode) override { s.SetFaultMode(mode); }
};


}  // namespace tavelind::testing

#endif  // TAVELIND_TESTS_MODEL_MODEL_DRIVER_H_
