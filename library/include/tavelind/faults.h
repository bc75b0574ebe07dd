// The anticipated faults: each one's code, the text of its warning box and
// what the reference documentation says of the code. A store records the
// codes of its own faults in ErrorCode; an object's faults (5 to 9) show
// their box and record nothing; nothing raises 12. A store's fault mode
// (FaultMode) says whether a fault shows its box, throws or stays quiet.
#ifndef TAVELIND_FAULTS_H_
#define TAVELIND_FAULTS_H_

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "tavelind/errors.h"
#include "tavelind/export.h"

namespace tavelind {

enum class Fault : uint8_t {
  kAddTypeFirst = 1,             // AddNew of an object with no type
  kNoTypes = 2,                  // Choose, Copy or Move with no type
  kNoObjectToDelete = 3,         // Delete of an object with no type or no object
  kNoTypeToDelete = 4,           // Delete of a type with no type
  kPropertyCountNotPositive = 5,  // CurrentObjectPropertyCount set to 0 or less
  kSetValueUncounted = 6,        // the four accessors while the count is 0 or less
  kGetValueUncounted = 7,
  kSetNameUncounted = 8,
  kGetNameUncounted = 9,
  kBadPointToNothing = 10,       // Choose with PointToNothing neither Missing nor Null
  kTypeIsEmpty = 11,             // Choose, Copy or Move of an object of an empty type
  kNoCurrentObject = 12,         // documented only
  kBadDirection = 13,            // Search with a Direction other than "", "Up", "Down"
  kBadOption = 14,               // Copy or Move with an unknown option
};

struct FaultEntry {
  Fault fault;
  const char16_t* box;      // the warning box's text; null where no box shows it
  const char16_t* meaning;  // the documentation of the code
};

// Texts are exact to the code unit (full-width punctuation included).
inline constexpr FaultEntry kFaults[] = {
    {Fault::kAddTypeFirst, u"请先添加对象类别！", u"没有添加任何对象类型前就进行了只添加对象的操作！"},
    {Fault::kNoTypes, u"没有任何对象类别！", u"没有添加任何对象类型前就进行了对象选择操作！"},
    {Fault::kNoObjectToDelete, u"没有可删除的对象！", u"对象类别已全部删除后仍进行了对象删除操作！"},
    {Fault::kNoTypeToDelete, u"没有可删除的对象类别！", u"对象类别已全部删除后仍进行了对象类别删除操作！"},
    {Fault::kPropertyCountNotPositive, u"属性参数个数应大于0！", u"指定属性参数的个数小于等于0！"},
    {Fault::kSetValueUncounted, u"属性参数个数应大于0或没有指定属性参数个数！",
     u"进行属性参数值设置前没有正确设置属性参数个数（应大于0）！"},
    {Fault::kGetValueUncounted, u"属性参数个数应大于0或没有指定属性参数个数！",
     u"读取属性参数值前没有正确设置属性参数个数（应大于0）！"},
    {Fault::kSetNameUncounted, u"属性参数个数应大于0或没有指定属性参数个数！",
     u"进行属性参数名设置前没有正确设置属性参数个数（应大于0）！"},
    {Fault::kGetNameUncounted, u"属性参数个数应大于0或没有指定属性参数个数！",
     u"读取属性参数名前没有正确设置属性参数个数（应大于0）！"},
    {Fault::kBadPointToNothing, u"非法的参数，该参数值仅能缺省或为NULL！",
     u"对象选择操作时对第三个可选参数指定了非法的参数值！"},
    {Fault::kTypeIsEmpty, u"该类别没有任何对象，请先添加对象！", u"该类别没有任何对象，请先添加对象！"},
    {Fault::kNoCurrentObject, nullptr, u"请先指向对象！"},
    {Fault::kBadDirection, u"非法的参数，该参数值仅能缺省或者为Up或Down！",
     u"非法的参数，该参数值仅能缺省或者为Up或Down！"},
    {Fault::kBadOption, u"非法的参数，该参数值仅能缺省或者为OnlyTypeIndex或OnlyObjectIndex！",
     u"非法的参数，该参数值仅能缺省或者为OnlyTypeIndex或OnlyObjectIndex！"},
};

constexpr const FaultEntry& FaultOf(Fault fault) {
  return kFaults[static_cast<std::size_t>(fault) - 1];
}
// The warning box's text.
constexpr const char16_t* FaultText(Fault fault) { return FaultOf(fault).box; }
// The documented meaning of the code.
constexpr const char16_t* FaultMeaning(Fault fault) { return FaultOf(fault).meaning; }

// How a store and its objects report a fault. The store's ErrorCode gets
// the code in each mode (in kBox once the box is closed with OK).
enum class FaultMode : uint8_t {
  kBox = 0,    // the warning box, then the operation's failure result
  kRaise = 1,  // FaultError: the call fails, the cursor reset as after the box
  kQuiet = 2,  // no box: the failure result alone
};

// The status of a fault at the automation boundary: an error of this
// component (FACILITY_ITF), 0x80040200 + the code, which script hosts show
// as its own number.
constexpr int32_t FaultStatus(Fault fault) {
  return static_cast<int32_t>(0x80040200u + static_cast<uint32_t>(fault));
}

// A fault in FaultMode::kRaise; its text is the warning box's.
class TAVELIND_API FaultError : public AutomationError {
 public:
  explicit FaultError(Fault fault) : AutomationError(FaultStatus(fault), "Tavelind fault"),
                                     fault_(fault) {}
  Fault fault() const noexcept { return fault_; }
  const char16_t* text() const noexcept;

 private:
  Fault fault_;
};

constexpr bool FaultsInCodeOrder() {
  for (std::size_t i = 0; i < std::size(kFaults); ++i)
    if (static_cast<std::size_t>(kFaults[i].fault) != i + 1) return false;
  return true;
}
static_assert(FaultsInCodeOrder(), "kFaults is indexed by code");

inline const char16_t* FaultError::text() const noexcept {
  const char16_t* box = FaultText(fault_);
  return box != nullptr ? box : FaultMeaning(fault_);
}

}  // namespace tavelind

#endif  // TAVELIND_FAULTS_H_
