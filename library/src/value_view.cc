#include "tavelind/value_view.h"

#include <cstdint>

#include "tavelind/variant_equality.h"

namespace tavelind {
namespace {

// A Variant over a VARIANT that someone else owns, handed back unreleased
// however the comparison it is lent to ends.
class Borrowed {
 public:
  explicit Borrowed(VARIANT raw) noexcept : value_(Variant::Adopt(raw)) {}
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  ~Borrowed() { (void)value_.Detach(); }
  const Variant& value() const noexcept { return value_; }

 private:
  Variant value_;
};

// A string of no units and one of one unit, laid out as strings are (their
// byte count first), in static storage: lent to comparisons without an
// allocation and never freed.
struct StandIn {
  uint32_t bytes;
  OLECHAR units[2];
};
constexpr StandIn kNoUnits{0, {0, 0}};
constexpr StandIn kOneUnit{2, {u'.', 0}};

VARIANT StringOf(const StandIn& text) noexcept {
  VARIANT raw;
  ::automation::InitVariant(&raw);
  raw.vt = VT_BSTR;
  raw.bstrVal = const_cast<BSTR>(text.units);
  return raw;
}

}  // namespace

Variant ValueView::ToVariant() const {
  switch (form_) {
    case Form::kText: return Variant(string());
    case Form::kHeld: return *payload_.held;
    case Form::kScalar: break;
  }
  VARIANT raw = scalar();
  return Variant::Adopt(raw);  // owns nothing
}

bool ValueEqualsAnyKind(const ValueView& value, const Variant& item) {
  if (const Variant* held = value.held()) return VariantEqualsAnyKind(*held, item);
  if (!value.is_text()) return VariantEqualsAnyKind(Borrowed(value.scalar()).value(), item);
  // Text against an item that is not a string by value. A string read
  // through a reference is compared by its units; against any other kind
  // only whether the text is empty decides (Empty is ""), so the rule is
  // asked with a stand-in of the same emptiness.
  VARIANT target;
  if (SUCCEEDED(::automation::ReadThroughReference(item.raw(), &target)) && target.vt == VT_BSTR) {
    const std::u16string_view units =
        target.bstrVal == nullptr
            ? std::u16string_view()
            : std::u16string_view(reinterpret_cast<const char16_t*>(target.bstrVal),
                                  ::automation::BstrLength(target.bstrVal));
    return value.string() == units;
  }
  const Borrowed stand_in(StringOf(value.string().empty() ? kNoUnits : kOneUnit));
  return VariantEqualsAnyKind(stand_in.value(), item);
}

}  // namespace tavelind
