// Tavelind through its C++ API, used as a C++ caller would: the store's
// operations, and the current object reached through clsObject().
#ifndef TAVELIND_BENCH_SYSTEM_TAVELIND_H_
#define TAVELIND_BENCH_SYSTEM_TAVELIND_H_

#include <cstdint>
#include <vector>

#include "checksum.h"
#include "dataset.h"
#include "tavelind/tavelind.h"

namespace bench {

class TavelindCpp {
 public:
  static constexpr const char* kName = "tavelind";

  // With search_index the store searches through its index (built by the
  // first search after building).
  explicit TavelindCpp(const Dataset& d, bool search_index = false)
      : d_(d), store_(tavelind::clsKestrum::Create()) {
    store_->UseSearchIndex(search_index);
    down_ = tavelind::Variant(std::u16string_view(d.down.value));
    up_ = tavelind::Variant(std::u16string_view(d.up.value));
    for (int i = 0; i < 3; ++i) three_[i] = tavelind::Variant(std::u16string_view(d.three[i].value));
  }

  void Build() {
    store_->AddNew();
    Append(d_.objects);
  }

  // Appends `count` objects to type 1, with the data of the first `count`.
  void Append(int count) {
    for (int o = 0; o < count; ++o) {
      store_->AddNew(1, -1);
      tavelind::Ref<tavelind::clsObject> object = store_->clsObject();
      object->CurrentObjectPropertyCount(kProperties);
      for (int p = 0; p < kProperties; ++p) {
        const auto position = static_cast<int16_t>(p + 1);
        object->SetPropertyName(d_.names[p], position);
        // The text as code units: the store's own copy is all that is made.
        object->SetPropertyText(d_.values[static_cast<size_t>(o) * kProperties + p], position);
      }
    }
  }

  Hit SearchDown() { return Found(store_->Search(down_, d_.down.name)); }
  Hit SearchUp() { return Found(store_->Search(up_, d_.up.name, 0, 0, 0, u"Up")); }
  Hit SearchThree() {
    return Found(store_->Search(three_[0], d_.three[0].name, 0, 0, 0, {}, three_[1],
                                d_.three[1].name, three_[2], d_.three[2].name));
  }

  // One value changed in the middle object (p2, to one of two texts no
  // search asks for), through an object the caller holds, as an editing
  // program would.
  void EditValue(int round) {
    if (!edited_) {
      store_->Choose(1, static_cast<int16_t>(ObjectCount() / 2 + 1));
      edited_ = store_->clsObject();
    }
    edited_->SetPropertyText(round % 2 == 0 ? u"edited-value" : u"edited-other", 2);
  }
  // The search index gone (untimed), and made again: switched on, then the
  // search that builds it, whatever the store builds at which step.
  void DropIndex() { store_->UseSearchIndex(false); }
  Hit IndexAndSearchDown() {
    store_->UseSearchIndex(true);
    return SearchDown();
  }

  void CopyType() { store_->Copy(1, 0, 0, 0); }
  void DropCopy() { store_->Delete(2, 0); }
  void MoveFrontToBack() { store_->Move(1, 1, 0, 0, u"OnlyObjectIndex"); }
  void DeleteFront() { store_->Delete(1, 1); }
  void AddNewAt(int position) { store_->AddNew(1, static_cast<int16_t>(position)); }
  void DeleteAt(int position) { store_->Delete(1, static_cast<int16_t>(position)); }
  void MoveObject(int from, int to) {
    store_->Move(1, static_cast<int16_t>(from), 1, static_cast<int16_t>(to), u"OnlyObjectIndex");
  }

  // Every property of every object, through the cursor and the accessors.
  uint64_t ReadAll() {
    uint64_t sum = 0;
    const int m = ObjectCount();
    for (int o = 1; o <= m; ++o) {  // int: a 16-bit counter would wrap at 32 767
      store_->Choose(1, static_cast<int16_t>(o));
      tavelind::Ref<tavelind::clsObject> object = store_->clsObject();
      const int16_t count = object->CurrentObjectPropertyCount();
      for (int16_t p = 1; p <= count; ++p) {
        const std::u16string name = object->GetPropertyName(p);
        const tavelind::Variant value = object->GetPropertyValue(p);
        sum += Fold<char16_t>(name, value.string());
      }
    }
    return sum;
  }

  // The same through the borrowing view, which copies nothing.
  uint64_t ReadAllView() const {
    uint64_t sum = 0;
    const auto& objects = store_->types().Item(1).objects();
    for (int o = 1; o <= objects.Count(); ++o) {
      const tavelind::StoredObject& object = objects.Item(o);
      const int16_t count = object.CurrentObjectPropertyCount();
      for (int16_t p = 1; p <= count; ++p) {
        sum += Fold<char16_t>(object.PropertyNameAt(p), object.PropertyViewAt(p).string());
      }
    }
    return sum;
  }

  // One read of a property's value, and of the property count, of an object
  // the caller holds.
  // Every value of the type, one read each, and the whole type in one call.
  uint64_t ReadValuesEach() const {
    uint64_t sum = 0;
    const auto& objects = store_->types().Item(1).objects();
    for (int o = 1; o <= objects.Count(); ++o) {
      const tavelind::StoredObject& object = objects.Item(o);
      for (int16_t p = 1; p <= object.CurrentObjectPropertyCount(); ++p)
        sum += Fold<char16_t>({}, object.PropertyValueAt(p).string());
    }
    return sum;
  }
  uint64_t ReadValuesBulk() const {
    uint64_t sum = 0;
    for (const tavelind::Variant& value : store_->TypeValues(1).cells)
      sum += Fold<char16_t>({}, value.string());
    return sum;
  }

  uint64_t ReadValue() const { return held_->GetPropertyValue(5).string().size(); }
  uint64_t ReadCount() const { return static_cast<uint64_t>(held_->CurrentObjectPropertyCount()); }
  void Hold() {
    store_->Choose(1, 1);
    held_ = store_->clsObject();
  }

  int16_t ObjectCount() const {
    return store_->types().Count() == 0
               ? int16_t{0}
               : static_cast<int16_t>(store_->types().Item(1).objects().Count());
  }
  int TypeCount() const { return store_->types().Count(); }
  std::u16string FrontValue() const {
    return std::u16string(store_->types().Item(1).objects().Item(1).PropertyValueAt(1).string());
  }

 private:
  Hit Found(int16_t position) const {
    if (position == 0) return {};
    return {store_->CurrentObjectIndex() - 1, position};
  }

  const Dataset& d_;
  tavelind::Ref<tavelind::clsKestrum> store_;
  tavelind::Variant down_, up_, three_[3];
  tavelind::Ref<tavelind::clsObject> held_;
  tavelind::Ref<tavelind::clsObject> edited_;
};

}  // namespace bench

#endif  // TAVELIND_BENCH_SYSTEM_TAVELIND_H_
