// Builds a dual interface's dispatch table from its description and the
// list of its slots as member-function pointers: each slot's C++ signature
// is deduced and checked, parameter by parameter, against the description,
// so the two can never disagree silently.
#ifndef TAVELIND_SRC_AUTOMATION_BINDING_H_
#define TAVELIND_SRC_AUTOMATION_BINDING_H_

#include <array>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "arguments.h"
#include "description.h"
#include "late_binding.h"

namespace tavelind::automation {

template <int16_t Index>
struct InterfaceAt;
template <>
struct InterfaceAt<kKestrumInterface> {
  using type = _clsKestrum;
};
template <>
struct InterfaceAt<kObjectInterface> {
  using type = _clsObject;
};
template <>
struct InterfaceAt<kKestrum2Interface> {
  using type = _clsKestrum2;
};

template <>
struct InterfaceAt<kCollectionInterface> {
  using type = _clsCollection;
};
template <>
struct InterfaceAt<kObject2Interface> {
  using type = _clsObject2;
};
template <>
struct InterfaceAt<kKestrum3Interface> {
  using type = _clsKestrum3;
};

template <VARTYPE Vt, int16_t Interface>
struct ValueType;
template <int16_t I>
struct ValueType<VT_UI1, I> {
  using type = BYTE;
};
template <int16_t I>
struct ValueType<VT_I2, I> {
  using type = SHORT;
};
template <int16_t I>
struct ValueType<VT_BOOL, I> {
  using type = VARIANT_BOOL;
};
template <int16_t I>
struct ValueType<VT_BSTR, I> {
  using type = BSTR;
};
template <int16_t I>
struct ValueType<VT_VARIANT, I> {
  using type = VARIANT;
};
template <int16_t I>
struct ValueType<VT_UNKNOWN, I> {
  using type = IUnknown*;  // the kind is a pointer already
};
template <int16_t I>
struct ValueType<VT_USERDEFINED, I> {
  using type = typename InterfaceAt<I>::type;
};

template <class T, int Indirection>
struct Pointers {
  using type = typename Pointers<T*, Indirection - 1>::type;
};
template <class T>
struct Pointers<T, 0> {
  using type = T;
};

// Types are named by their index in the description: a reference to an
// array element is no template argument for every compiler.
template <int16_t TypeIndex>
inline constexpr const AutomationTypeDesc& kTypeAt = desc::kTypes[TypeIndex];

// The C++ type that the description gives parameter P of member M.
template <int16_t TypeIndex, size_t M, size_t P>
using DescribedType = typename Pointers<
    typename ValueType<kTypeAt<TypeIndex>.members[M].params[P].vt,
                       kTypeAt<TypeIndex>.members[M].params[P].interface_index>::type,
    kTypeAt<TypeIndex>.members[M].params[P].indirection>::type;

// A slot as a binding calls it: Member, the interface's member-function
// pointer, gives the signature checked against the description; Direct
// calls the function on the final class that implements it, a call the
// compiler makes directly (one through Member would go through the slot
// table, final class or not).
template <auto Member, auto Direct>
struct DirectSlot {};

// A slot of interface Itf called directly; `self` is the final class.
#define TAVELIND_DIRECT_SLOT(Itf, Name) \
  ::tavelind::automation::DirectSlot<&Itf::Name, [](auto& self, auto&&... args) { \
    return self.Name(std::forward<decltype(args)>(args)...); \
  }>()

template <auto Slot>
struct SlotSignature;
template <class Itf, class... Params, HRESULT (Itf::*Slot)(Params...)>
struct SlotSignature<Slot> {
  using Interface = Itf;
  using Types = std::tuple<Params...>;
  template <class Self, class... Args>
  static HRESULT Call(Itf* itf, Args&&... args) {
    return (itf->*Slot)(std::forward<Args>(args)...);
  }
};
template <auto Member, auto Direct, DirectSlot<Member, Direct> Slot>
struct SlotSignature<Slot> : SlotSignature<Member> {
  template <class Self, class... Args>
  static HRESULT Call(typename SlotSignature<Member>::Interface* itf, Args&&... args) {
    static_assert(std::is_final_v<Self>, "a direct call needs the final class");
    return Direct(*static_cast<Self*>(itf), std::forward<Args>(args)...);
  }
};

// Calls member M of the type at TypeIndex through its slot, on a Self.
template <int16_t TypeIndex, size_t M, auto Slot, class Self>
struct Binding {
  static constexpr const AutomationTypeDesc& kType = kTypeAt<TypeIndex>;
  using Signature = SlotSignature<Slot>;
  using Types = typename Signature::Types;
  static constexpr const AutomationMemberDesc& kMember = kType.members[M];
  static constexpr size_t kCount = std::tuple_size_v<Types>;
  static_assert(kCount == kMember.param_count, "the slot's parameter count differs");
  static constexpr bool kHasResult = kCount > 0 &&
                                     (kMember.params[kCount - 1].flags & PARAMFLAG_FRETVAL) != 0;
  static constexpr size_t kInputs = kHasResult ? kCount - 1 : kCount;
  static_assert(kInputs < kMaxParams);

  template <size_t... P>
  static constexpr bool Matches(std::index_sequence<P...>) {
    return (std::is_same_v<std::tuple_element_t<P, Types>, DescribedType<TypeIndex, M, P>> &&
            ...);
  }
  static_assert(Matches(std::make_index_sequence<kCount>{}),
                "the slot's parameter types differ from the description");

  static HRESULT Call(IDispatch* self, const VARIANT* const* args, int* bad_param,
                      VARIANT* result) {
    return CallWith(self, args, bad_param, result, std::make_index_sequence<kInputs>{});
  }

  template <size_t... P>
  static HRESULT CallWith(IDispatch* self, const VARIANT* const* args, int* bad_param,
                          VARIANT* result, std::index_sequence<P...>) {
    (void)args;  // members without parameters
    (void)bad_param;
    std::tuple<In<std::tuple_element_t<P, Types>, kMember.params[P].vt>...> in;
    HRESULT hr = S_OK;
    // Converted in order; the first that fails is the one reported.
    (void)((SUCCEEDED(hr = std::get<P>(in).Load(*args[P])) ||
            (*bad_param = static_cast<int>(P), false)) &&
           ...);
    if (FAILED(hr)) return hr;
    auto* itf = static_cast<typename Signature::Interface*>(self);
    if constexpr (kHasResult) {
      Out<std::tuple_element_t<kCount - 1, Types>, kMember.params[kCount - 1].vt> out;
      hr = Signature::template Call<Self>(itf, std::get<P>(in).Get()..., out.Ptr());
      if (SUCCEEDED(hr) && result != nullptr) out.Store(result);
      return hr;
    } else {
      return Signature::template Call<Self>(itf, std::get<P>(in).Get()...);
    }
  }
};

template <int16_t TypeIndex, const auto& Slots, class Self, size_t... M>
constexpr std::array<Thunk, sizeof...(M)> MakeThunks(std::index_sequence<M...>) {
  return {&Binding<TypeIndex, M, std::get<M>(Slots), Self>::Call...};
}

// The dispatch table of the type at TypeIndex, whose slots 7 on are Slots (a
// tuple in slot order of member-function pointers, called through the slot
// table, or of TAVELIND_DIRECT_SLOTs, called on Self).
template <int16_t TypeIndex, const auto& Slots, class Self = void>
inline constexpr auto kThunks = [] {
  constexpr size_t kCount = std::tuple_size_v<std::remove_cvref_t<decltype(Slots)>>;
  static_assert(kCount == kTypeAt<TypeIndex>.member_count, "one slot per described member");
  return MakeThunks<TypeIndex, Slots, Self>(std::make_index_sequence<kCount>{});
}();

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_BINDING_H_
