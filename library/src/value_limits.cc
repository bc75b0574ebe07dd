/*
 * Decides whether a value can be kept, by checking its kind and then the arrays it holds.
 * CheckStorable turns a reason from UnstorableReason into an exception; UnstorableReason answers
 * plain values at once and walks the rest with an explicit stack. Every array met goes through
 * ArrayFault, which compares its descriptor with the layout ElementLayout gives for the kind,
 * before its elements are read. The first fault found ends the walk, and null means none was
 * found.
 */
#include "value_limits.h"

#include <unordered_set>
#include <vector>

#include "automation/values.h"
#include "persist/arrays.h"
#include "persist/limits.h"
#include "tavelind/errors.h"

namespace tavelind {
namespace {

using persist::BoundsCheck;
using persist::BoundsFault;

// The size and element flag an array of `vt` has; false for a kind no file keeps.
bool ElementLayout(VARTYPE vt, ULONG* size, USHORT* flag) {
  uint8_t code;
  if (!persist::ElementKindOf(vt, &code)) return false;
  *flag = 0;
  switch (vt) {
    case VT_I1: case VT_UI1: *size = 1; break;
    case VT_I2: case VT_UI2: case VT_BOOL: *size = 2; break;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR:
      *size = 4;
      break;
    case VT_DECIMAL: *size = sizeof(DECIMAL); break;
    case VT_BSTR: *size = sizeof(BSTR), *flag = FADF_BSTR; break;
    case VT_UNKNOWN: *size = sizeof(IUnknown*), *flag = FADF_UNKNOWN; break;
    case VT_DISPATCH: *size = sizeof(IDispatch*), *flag = FADF_DISPATCH; break;
    case VT_VARIANT: *size = sizeof(VARIANT), *flag = FADF_VARIANT; break;
    // Only kinds that passed ElementKindOf get here, so a kind added there with another size needs
    // its own case.
    default: *size = 8; break;  // the 8-byte numbers
  }
  return true;
}

// Kinds a value that is not an array may have in a file.
bool IsKeptScalar(VARTYPE vt) {
  uint8_t code;
  // VT_VARIANT is an element kind only: an array may have it, a value by itself may not.
  return vt == VT_EMPTY || vt == VT_NULL || (vt != VT_VARIANT && persist::ElementKindOf(vt, &code));
}

// An array of variants being walked: `next` is the index of the element to visit next, and `depth`
// counts the arrays its elements stand in.
struct Frame {
  SAFEARRAY* array;
  size_t count;
  size_t next;
  int depth;
};

}  // namespace

const char* ArrayFault(const VARIANT& value, int depth) noexcept {
  const VARTYPE vt = value.vt & ~VT_ARRAY;
  ULONG size;
  USHORT flag;
  if (!ElementLayout(vt, &size, &flag)) return "arrays of that kind cannot be kept";
  if (depth > persist::kMaxArrayDepth) return "arrays are nested deeper than 16";
  SAFEARRAY* array = value.parray;
  if (array == nullptr) return nullptr;  // no array at all
  constexpr USHORT kElementFlags = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT;
  VARTYPE own = VT_EMPTY;
  const bool recorded = SUCCEEDED(SafeArrayGetVartype(array, &own));
  // Without a recorded type only the flag and the size can disagree: VT_I4 and VT_R4, both 4 bytes
  // with no flag, then pass for each other. The mask leaves out feature bits that say nothing of
  // the element kind.
  if ((recorded && own != vt) || (array->fFeatures & kElementFlags) != flag ||
      array->cbElements != size)
    return "the array's elements are not of the kind the value says";
  if (array->cDims == 0) return "an array has no dimension";
  BoundsCheck bounds;
  const SAFEARRAYBOUND* each = array->rgsabound;
  for (USHORT d = 0; d < array->cDims; ++d) {
    const BoundsFault fault = bounds.Add(each[d].lLbound, each[d].cElements);
    if (fault != BoundsFault::kNone) return persist::Describe(fault);
  }
  // Null data is accepted when the bounds give no elements.
  if (bounds.count() > 0 && array->pvData == nullptr) return "an array has no elements";
  return nullptr;
}

const char* UnstorableReason(const VARIANT& value, bool read_through_references) {
  // What nearly every value is, without the walk's lists.
  if ((value.vt & (VT_ARRAY | VT_BYREF)) == 0)
    return IsKeptScalar(value.vt) ? nullptr : "the value's kind cannot be kept";
  // What an element or the value itself is, read through one reference.
  const auto read = [&](const VARIANT& raw, VARIANT* out) -> const char* {
    if ((raw.vt & VT_BYREF) == 0) {
      *out = raw;
      return nullptr;
    }
    if (!read_through_references) return "the value refers to memory of the caller's";
    // A result that is itself by reference is refused, which keeps the reading to one level.
    if (FAILED(::automation::ReadThroughReference(raw, out)) || (out->vt & VT_BYREF))
      return "the value's reference cannot be read";
    return nullptr;
  };
  std::vector<Frame> stack;
  std::unordered_set<const SAFEARRAY*> met;
  // Checks one value at `depth` arrays down; an array of variants is
  // stacked for its elements.
  const auto visit = [&](const VARIANT& raw, int depth) -> const char* {
    VARIANT v;
    if (const char* why = read(raw, &v)) return why;
    if ((v.vt & VT_ARRAY) == 0)
      return IsKeptScalar(v.vt) ? nullptr : "the value's kind cannot be kept";
    if (const char* why = ArrayFault(v, depth + 1)) return why;
    if (v.parray == nullptr) return nullptr;
    // Recorded before its elements are visited, so an array that contains itself is caught when
    // the walk comes back to it, and the walk ends.
    if (!met.insert(v.parray).second)
      return "an array is met twice: a reference back into the value, or one array held twice";
    if ((v.vt & ~VT_ARRAY) == VT_VARIANT) {
      size_t count = 1;
      // Bounds of 2 and 3 elements give 6; a dimension of 0 gives 0, and nothing is stacked.
      for (USHORT d = 0; d < v.parray->cDims; ++d) count *= v.parray->rgsabound[d].cElements;
      if (count > 0) stack.push_back({v.parray, count, 0, depth + 1});
    }
    return nullptr;
  };
  if (const char* why = visit(value, 0)) return why;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.count) {
      stack.pop_back();
      continue;
    }
    // `next` moves on before the visit, since visit may push a frame and reallocate the stack,
    // leaving `top` dangling; it must not be used after that call.
    const auto* element = static_cast<const VARIANT*>(top.array->pvData) + top.next++;
    if (const char* why = visit(*element, top.depth)) return why;
  }
  return nullptr;
}

void CheckStorable(const VARIANT& value, bool read_through_references) {
  if (const char* why = UnstorableReason(value, read_through_references))
    throw UnstorableValueError(why);
}

}  // namespace tavelind
