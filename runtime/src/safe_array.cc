// SAFEARRAY: descriptors, element storage, element access and locking.
//
// A descriptor made here sits behind a 16-byte prefix whose last 4 bytes
// hold the element kind; the data is a separate block. Both come from the
// nothrow operator new, so that an allocation failure is an answer (null,
// E_OUTOFMEMORY) and never an exception.
//
// Arrays of variants nest as deeply as a caller builds them, so copying and
// destroying walk the nested arrays with a stack on the heap, never by
// recursion.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "automation/runtime.h"
#include "variant_kinds.h"

namespace {

constexpr size_t kPrefix = 16;
constexpr USHORT kElementFlags = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT;
// Memory a caller owns: never freed here.
constexpr USHORT kNotOurs = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;

struct ElementKind {
  ULONG size;
  USHORT flags;
};

bool KindOf(VARTYPE vt, ElementKind* out) {
  switch (vt) {
    case VT_I1: case VT_UI1:
      *out = {1, 0};
      return true;
    case VT_I2: case VT_UI2: case VT_BOOL:
      *out = {2, 0};
      return true;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR:
      *out = {4, 0};
      return true;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE:
      *out = {8, 0};
      return true;
    case VT_DECIMAL:
      *out = {sizeof(DECIMAL), 0};
      return true;
    case VT_BSTR:
      *out = {sizeof(BSTR), FADF_BSTR};
      return true;
    case VT_UNKNOWN:
      *out = {sizeof(IUnknown*), FADF_UNKNOWN};
      return true;
    case VT_DISPATCH:
      *out = {sizeof(IDispatch*), FADF_DISPATCH};
      return true;
    case VT_VARIANT:
      *out = {sizeof(VARIANT), FADF_VARIANT};
      return true;
    default:
      return false;
  }
}

// The bounds as stored (last dimension first), reached through a pointer so
// that the one-element declaration does not limit the index.
SAFEARRAYBOUND* Bounds(SAFEARRAY* psa) { return psa->rgsabound; }

size_t DescriptorSize(UINT dims) {
  return offsetof(SAFEARRAY, rgsabound) + sizeof(SAFEARRAYBOUND) * dims;
}

// The element size that the element flags imply, or 0 for plain data.
ULONG FlaggedSize(USHORT features) {
  if (features & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) return sizeof(void*);
  if (features & FADF_VARIANT) return sizeof(VARIANT);
  return 0;
}

bool SizeFitsFlags(SAFEARRAY* psa) {
  const ULONG flagged = FlaggedSize(psa->fFeatures);
  return flagged == 0 || psa->cbElements == flagged;
}

// The number of elements; false when it does not fit a byte count of
// cbElements each, or when cbElements is not the size the element flags
// say (a caller's descriptor read with the wrong stride runs off its data).
bool CountElements(SAFEARRAY* psa, size_t* count) {
  if (!SizeFitsFlags(psa)) return false;
  size_t n = 1;
  for (UINT d = 0; d < psa->cDims; ++d)
    if (__builtin_mul_overflow(n, size_t{Bounds(psa)[d].cElements}, &n)) return false;
  size_t bytes;
  if (__builtin_mul_overflow(n, size_t{psa->cbElements}, &bytes)) return false;
  *count = n;
  return true;
}

// A descriptor with room for `dims` bounds and the kind prefix, zeroed.
SAFEARRAY* AllocateDescriptor(UINT dims) {
  const size_t size = kPrefix + DescriptorSize(dims);
  auto* block = static_cast<unsigned char*>(::operator new(size, std::nothrow));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, size);
  return reinterpret_cast<SAFEARRAY*>(block + kPrefix);
}

void FreeDescriptor(SAFEARRAY* psa) {
  ::operator delete(reinterpret_cast<unsigned char*>(psa) - kPrefix);
}

void* AllocateData(size_t bytes) {
  void* data = ::operator new(bytes == 0 ? 1 : bytes, std::nothrow);
  if (data != nullptr) std::memset(data, 0, bytes);
  return data;
}

void SetKind(SAFEARRAY* psa, VARTYPE vt) {
  const uint32_t kind = vt;
  std::memcpy(reinterpret_cast<unsigned char*>(psa) - sizeof kind, &kind, sizeof kind);
}

unsigned char* ElementAt(SAFEARRAY* psa, size_t cell) {
  return static_cast<unsigned char*>(psa->pvData) + cell * psa->cbElements;
}

// Copies one element into zeroed storage; E_OUTOFMEMORY leaves it zeroed.
AUTOMATION_CALLS_FOREIGN HRESULT CopyElement(USHORT features, ULONG size, const unsigned char* from,
                                             unsigned char* to) {
  if (features & FADF_BSTR) {
    const BSTR text = *reinterpret_cast<const BSTR*>(from);
    if (text == nullptr) return S_OK;
    const BSTR copy = SysAllocStringLen(text, SysStringLen(text));
    if (copy == nullptr) return E_OUTOFMEMORY;
    *reinterpret_cast<BSTR*>(to) = copy;
    return S_OK;
  }
  if (features & (FADF_UNKNOWN | FADF_DISPATCH)) {
    IUnknown* object = *reinterpret_cast<IUnknown* const*>(from);
    if (object != nullptr) object->AddRef();
    *reinterpret_cast<IUnknown**>(to) = object;
    return S_OK;
  }
  if (features & FADF_VARIANT)
    return VariantCopy(reinterpret_cast<VARIANT*>(to), reinterpret_cast<const VARIANT*>(from));
  std::memcpy(to, from, size);
  return S_OK;
}

// The cell that indices (first dimension first) name; the first dimension
// varies fastest. DISP_E_BADINDEX outside the bounds.
HRESULT CellOf(SAFEARRAY* psa, const LONG* indices, size_t* cell) {
  size_t offset = 0, stride = 1;
  for (UINT d = 0; d < psa->cDims; ++d) {
    const SAFEARRAYBOUND& bound = Bounds(psa)[psa->cDims - 1 - d];
    const int64_t step = int64_t{indices[d]} - bound.lLbound;
    if (step < 0 || step >= int64_t{bound.cElements}) return DISP_E_BADINDEX;
    offset += static_cast<size_t>(step) * stride;
    stride *= bound.cElements;
  }
  *cell = offset;
  return S_OK;
}

// Keeps an array locked while foreign code (AddRef, Release) runs, so that a
// call back into it cannot destroy it underneath.
class ScopedLock {
 public:
  explicit ScopedLock(SAFEARRAY* psa) : psa_(psa), locked_(SUCCEEDED(SafeArrayLock(psa))) {}
  ~ScopedLock() {
    if (locked_) SafeArrayUnlock(psa_);
  }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  bool locked() const { return locked_; }

 private:
  SAFEARRAY* psa_;
  bool locked_;
};

// A stack of frames on the heap for walking nested arrays: a caller's
// nesting may be deeper than any thread's stack. The first 32 frames need
// no allocation, so that destroying any array nested no deeper (a store
// keeps 16) cannot run out of memory. Frames are trivially copyable.
template <class Frame>
class WorkStack {
 public:
  WorkStack() = default;
  ~WorkStack() {
    if (frames_ != inline_) ::operator delete(frames_);
  }
  WorkStack(const WorkStack&) = delete;
  WorkStack& operator=(const WorkStack&) = delete;

  // False when memory runs out; the stack is then as it was.
  bool Push(const Frame& frame) {
    if (size_ == capacity_ && !Reserve(capacity_ * 2)) return false;
    frames_[size_++] = frame;
    return true;
  }
  // Room for `count` frames, so that pushing that many needs no memory.
  bool Reserve(size_t count) {
    if (count <= capacity_) return true;
    const size_t grown = std::max(count, capacity_ * 2);
    auto* frames = static_cast<Frame*>(::operator new(grown * sizeof(Frame), std::nothrow));
    if (frames == nullptr) return false;
    std::memcpy(static_cast<void*>(frames), frames_, size_ * sizeof(Frame));
    if (frames_ != inline_) ::operator delete(frames_);
    frames_ = frames;
    capacity_ = grown;
    return true;
  }
  void Pop() { --size_; }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  Frame& top() { return frames_[size_ - 1]; }
  Frame& operator[](size_t i) { return frames_[i]; }

 private:
  static constexpr size_t kInline = 32;
  Frame inline_[kInline];
  Frame* frames_ = inline_;
  size_t size_ = 0;
  size_t capacity_ = kInline;
};

// The array a variant element holds by value and that the walks descend
// into; null for any other element (references are not followed).
SAFEARRAY* NestedArray(const VARIANT& element) {
  if ((element.vt & (VT_ARRAY | VT_BYREF)) != VT_ARRAY) return nullptr;
  if (!automation::kinds::IsArrayKind(element.vt)) return nullptr;
  return element.parray;
}

struct DestroyFrame {
  SAFEARRAY* array;
  size_t count;
  size_t next;
  VARIANT* holder;  // the element of the array below that holds it; null for the first
};

// Frees a descriptor and data of our own; a caller's memory stays.
void FreeArray(SAFEARRAY* psa) {
  if (psa->fFeatures & kNotOurs) return;
  ::operator delete(psa->pvData);
  FreeDescriptor(psa);
}

// Destroys an unlocked array and the arrays nested in it. Each array is
// locked while its elements go, since an element's Release may call back; a
// nested array that is locked (or malformed) stays in its element, as
// VariantClear would leave it. Out of memory for a frame past the first 32
// leaves that nested array held too: destruction cannot fail.
AUTOMATION_CALLS_FOREIGN HRESULT DestroyNested(SAFEARRAY* root, size_t root_count,
                                               WorkStack<DestroyFrame>& stack) {
  SafeArrayLock(root);
  stack.Push({root, root_count, 0, nullptr});  // within the inline frames
  HRESULT result = S_OK;
  while (!stack.empty()) {
    DestroyFrame& frame = stack.top();
    SAFEARRAY* psa = frame.array;
    if (frame.next < frame.count && psa->pvData != nullptr) {
      unsigned char* element = ElementAt(psa, frame.next++);
      if (psa->fFeatures & FADF_BSTR) {
        BSTR* text = reinterpret_cast<BSTR*>(element);
        SysFreeString(*text);
        *text = nullptr;
      } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown** object = reinterpret_cast<IUnknown**>(element);
        if (IUnknown* held = *object) {
          *object = nullptr;
          held->Release();
        }
      } else if (psa->fFeatures & FADF_VARIANT) {
        auto* value = reinterpret_cast<VARIANT*>(element);
        SAFEARRAY* nested = NestedArray(*value);
        size_t count;
        if (nested == nullptr) {
          VariantClear(value);  // holds no array: nothing nested to walk
        } else if (nested->cLocks == 0 && CountElements(nested, &count) &&
                   stack.Push({nested, count, 0, value})) {
          SafeArrayLock(nested);
        }
      }
      continue;
    }
    const DestroyFrame done = frame;
    stack.Pop();
    SafeArrayUnlock(done.array);
    if (done.array->cLocks > 0) {  // locked meanwhile by a callback: it stays
      if (done.holder == nullptr) result = DISP_E_ARRAYISLOCKED;
      continue;
    }
    FreeArray(done.array);
    if (done.holder != nullptr) VariantInit(done.holder);
  }
  return result;
}

// A descriptor like `psa`'s with zeroed elements of our own.
HRESULT MakeShell(SAFEARRAY* psa, size_t count, SAFEARRAY** out) {
  SAFEARRAY* copy = AllocateDescriptor(psa->cDims);
  if (copy == nullptr) return E_OUTOFMEMORY;
  // The prefix is read only where the source says it has one: a caller's
  // own descriptor may have nothing before it.
  if (psa->fFeatures & FADF_HAVEVARTYPE) {
    VARTYPE kind;
    SafeArrayGetVartype(psa, &kind);
    SetKind(copy, kind);
  }
  copy->cDims = psa->cDims;
  copy->fFeatures = static_cast<USHORT>(psa->fFeatures & ~(kNotOurs | FADF_HAVEIID | FADF_RECORD));
  copy->cbElements = psa->cbElements;
  for (UINT d = 0; d < psa->cDims; ++d) Bounds(copy)[d] = Bounds(psa)[d];
  copy->pvData = AllocateData(count * psa->cbElements);
  if (copy->pvData == nullptr) {
    FreeDescriptor(copy);
    return E_OUTOFMEMORY;
  }
  *out = copy;
  return S_OK;
}

struct CopyFrame {
  SAFEARRAY* source;
  SAFEARRAY* copy;
  size_t count;
  size_t next;
};

// Copies the elements of `root` into `root_copy`, and of every array nested
// in it into a new array that the copied element holds, so that a failure
// leaves everything copied so far reachable from `root_copy`. Sources are
// locked while they are copied: an AddRef may call back. A nested array that
// is one of the arrays being copied (a cycle) is E_INVALIDARG. `cleanup`
// keeps room for as many frames as the copy is deep, so that destroying a
// copy that failed for want of memory needs none.
AUTOMATION_CALLS_FOREIGN HRESULT CopyNested(SAFEARRAY* root, SAFEARRAY* root_copy,
                                            size_t root_count, WorkStack<DestroyFrame>& cleanup) {
  WorkStack<CopyFrame> stack;
  if (FAILED(SafeArrayLock(root))) return E_UNEXPECTED;
  stack.Push({root, root_copy, root_count, 0});  // within the inline frames
  HRESULT hr = S_OK;
  while (!stack.empty() && SUCCEEDED(hr)) {
    CopyFrame& frame = stack.top();
    if (frame.next == frame.count) {
      SafeArrayUnlock(frame.source);
      stack.Pop();
      continue;
    }
    const size_t i = frame.next++;
    SAFEARRAY* source = frame.source;
    const unsigned char* from = ElementAt(source, i);
    unsigned char* to = ElementAt(frame.copy, i);
    SAFEARRAY* nested = (source->fFeatures & FADF_VARIANT)
                            ? NestedArray(*reinterpret_cast<const VARIANT*>(from))
                            : nullptr;
    if (nested == nullptr) {
      hr = CopyElement(source->fFeatures, source->cbElements, from, to);
      continue;
    }
    // Only an array that is locked can be one of ours on the stack.
    if (nested->cLocks > 0) {
      for (size_t f = 0; f < stack.size() && SUCCEEDED(hr); ++f)
        if (stack[f].source == nested) hr = E_INVALIDARG;
      if (FAILED(hr)) break;
    }
    size_t count;
    if (nested->cDims == 0 || !CountElements(nested, &count)) {
      hr = E_INVALIDARG;
      break;
    }
    SAFEARRAY* nested_copy = nullptr;
    hr = MakeShell(nested, count, &nested_copy);
    if (FAILED(hr)) break;
    auto* value = reinterpret_cast<VARIANT*>(to);
    *value = *reinterpret_cast<const VARIANT*>(from);
    value->parray = nested_copy;
    if (nested->pvData == nullptr || count == 0) continue;
    if (!cleanup.Reserve(stack.size() + 2) || !stack.Push({nested, nested_copy, count, 0})) {
      hr = E_OUTOFMEMORY;
    } else if (FAILED(SafeArrayLock(nested))) {
      stack.Pop();
      hr = E_UNEXPECTED;
    }
  }
  while (!stack.empty()) {
    SafeArrayUnlock(stack.top().source);
    stack.Pop();
  }
  return hr;
}

}  // namespace

extern "C" {

// NOLINTBEGIN(readability-identifier-naming): the parameters are named as declared.

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  ElementKind kind;
  if (!KindOf(vt, &kind) || cDims == 0 || cDims > std::numeric_limits<USHORT>::max() ||
      rgsabound == nullptr)
    return nullptr;
  for (UINT d = 0; d < cDims; ++d) {
    // Every element must be reachable by a LONG index.
    const int64_t last = int64_t{rgsabound[d].lLbound} + rgsabound[d].cElements - 1;
    if (last > std::numeric_limits<LONG>::max()) return nullptr;
  }
  SAFEARRAY* psa = AllocateDescriptor(cDims);
  if (psa == nullptr) return nullptr;
  psa->cDims = static_cast<USHORT>(cDims);
  psa->fFeatures = FADF_HAVEVARTYPE | kind.flags;
  psa->cbElements = kind.size;
  SetKind(psa, vt);
  for (UINT d = 0; d < cDims; ++d) Bounds(psa)[cDims - 1 - d] = rgsabound[d];
  size_t count;
  if (!CountElements(psa, &count) || (psa->pvData = AllocateData(count * kind.size)) == nullptr) {
    FreeDescriptor(psa);
    return nullptr;
  }
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  SAFEARRAYBOUND bound{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (psa == nullptr) return S_OK;
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  size_t count = 0;
  if (!CountElements(psa, &count)) return E_INVALIDARG;
  WorkStack<DestroyFrame> stack;
  return DestroyNested(psa, count, stack);
}

AUTOMATION_CALLS_FOREIGN HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
  if (ppsaOut == nullptr) return E_INVALIDARG;
  *ppsaOut = nullptr;
  if (psa == nullptr) return S_OK;
  size_t count;
  if (psa->cDims == 0 || !CountElements(psa, &count)) return E_INVALIDARG;
  SAFEARRAY* copy = nullptr;
  HRESULT hr = MakeShell(psa, count, &copy);
  if (FAILED(hr)) return hr;
  WorkStack<DestroyFrame> cleanup;
  if (psa->pvData != nullptr && count > 0) hr = CopyNested(psa, copy, count, cleanup);
  if (FAILED(hr)) {
    DestroyNested(copy, count, cleanup);  // releases the elements copied so far
    return hr;
  }
  *ppsaOut = copy;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cDims; }

UINT SafeArrayGetElemsize(SAFEARRAY* psa) { return psa == nullptr ? 0 : psa->cbElements; }

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (psa == nullptr || plLbound == nullptr) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  *plLbound = Bounds(psa)[psa->cDims - nDim].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (psa == nullptr || plUbound == nullptr) return E_INVALIDARG;
  if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& bound = Bounds(psa)[psa->cDims - nDim];
  // An empty dimension's upper bound is one below its lower bound.
  *plUbound = static_cast<LONG>(int64_t{bound.lLbound} + bound.cElements - 1);
  return S_OK;
}

AUTOMATION_CALLS_FOREIGN HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (psa == nullptr || rgIndices == nullptr || pv == nullptr || psa->pvData == nullptr ||
      psa->cDims == 0 || !SizeFitsFlags(psa))
    return E_INVALIDARG;
  size_t cell;
  const HRESULT bad = CellOf(psa, rgIndices, &cell);
  if (FAILED(bad)) return bad;
  ScopedLock lock(psa);
  if (!lock.locked()) return E_UNEXPECTED;
  auto* out = static_cast<unsigned char*>(pv);
  if (psa->fFeatures & FADF_VARIANT) VariantInit(static_cast<VARIANT*>(pv));
  else if (psa->fFeatures & kElementFlags) std::memset(out, 0, psa->cbElements);
  return CopyElement(psa->fFeatures, psa->cbElements, ElementAt(psa, cell), out);
}

AUTOMATION_CALLS_FOREIGN HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (psa == nullptr || rgIndices == nullptr || psa->pvData == nullptr || psa->cDims == 0 ||
      !SizeFitsFlags(psa))
    return E_INVALIDARG;
  const bool by_value = (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) != 0;
  if (pv == nullptr && !by_value) return E_INVALIDARG;
  size_t cell;
  const HRESULT bad = CellOf(psa, rgIndices, &cell);
  if (FAILED(bad)) return bad;
  ScopedLock lock(psa);
  if (!lock.locked()) return E_UNEXPECTED;
  unsigned char* element = ElementAt(psa, cell);
  if (psa->fFeatures & FADF_VARIANT)
    return VariantCopy(reinterpret_cast<VARIANT*>(element), static_cast<const VARIANT*>(pv));
  if (psa->fFeatures & FADF_BSTR) {
    const auto text = static_cast<BSTR>(pv);
    BSTR copy = nullptr;
    if (text != nullptr && (copy = SysAllocStringLen(text, SysStringLen(text))) == nullptr)
      return E_OUTOFMEMORY;
    SysFreeString(*reinterpret_cast<BSTR*>(element));
    *reinterpret_cast<BSTR*>(element) = copy;
    return S_OK;
  }
  if (by_value) {
    // The new reference is in place before the old one goes.
    auto* object = static_cast<IUnknown*>(pv);
    if (object != nullptr) object->AddRef();
    IUnknown* old = *reinterpret_cast<IUnknown**>(element);
    *reinterpret_cast<IUnknown**>(element) = object;
    if (old != nullptr) old->Release();
    return S_OK;
  }
  std::memcpy(element, pv, psa->cbElements);
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (psa == nullptr || ppvData == nullptr) return E_INVALIDARG;
  const HRESULT hr = SafeArrayLock(psa);
  *ppvData = SUCCEEDED(hr) ? psa->pvData : nullptr;
  return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  if (psa->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (psa == nullptr) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
  if (psa == nullptr || pvt == nullptr) return E_INVALIDARG;
  if (psa->fFeatures & FADF_HAVEVARTYPE) {
    uint32_t kind;
    std::memcpy(&kind, reinterpret_cast<unsigned char*>(psa) - sizeof kind, sizeof kind);
    *pvt = static_cast<VARTYPE>(kind);
  } else if (psa->fFeatures & FADF_BSTR) {
    *pvt = VT_BSTR;
  } else if (psa->fFeatures & FADF_DISPATCH) {
    *pvt = VT_DISPATCH;
  } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_HAVEIID)) {
    *pvt = VT_UNKNOWN;
  } else if (psa->fFeatures & FADF_VARIANT) {
    *pvt = VT_VARIANT;
  } else {
    return E_INVALIDARG;
  }
  return S_OK;
}

// NOLINTEND(readability-identifier-naming)

}  // extern "C"
