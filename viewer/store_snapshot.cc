/*
 * Copies a live store into plain rows that need no further calls to it. ReadStore notes the error
 * code and cursor first, then makes two passes: one collects the objects and maps each identity to
 * its (type, object) position, the other reads their properties with ReadObject. DescribeValue
 * turns each property value into text, looks object references up in that map and goes through
 * arrays by way of DescribeElements, which calls it back for the elements. The map must be
 * complete before the first value is described, or references to later objects would go unnamed.
 * Failed store calls mostly surface as AutomationError through Check.
 */
#include "store_snapshot.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "automation/interfaces.h"

namespace kestrum {

namespace {

// The context of the store's texts, as the window shows them, in the catalogues.
class Text {
  Q_DECLARE_TR_FUNCTIONS(StoreSnapshot)
};

// Positions of the store's objects, by the object's identity.
using Positions = std::unordered_map<const IUnknown*, std::pair<int, int>>;

// An object's identity: its IUnknown, which every interface of it answers alike.
automation::ComPtr<IUnknown> Identity(IUnknown* object) {
  // COM promises the same IUnknown pointer for one object whichever interface is asked, so these
  // pointers can be compared and used as keys, while other interface pointers cannot. A null
  // object or a failed query gives a null identity.
  automation::ComPtr<IUnknown> identity;
  if (object != nullptr &&
      FAILED(object->QueryInterface(IID_IUnknown, identity.put_void())))
    identity.reset();
  return identity;
}

// An interface the store's objects answer beyond their first; a store
// from an older library answers none, which is a failure to read it.
template <typename Wanted>
automation::ComPtr<Wanted> Ask(IUnknown* object, const IID& iid, const char* member) {
  automation::ComPtr<Wanted> wanted;
  Check(object->QueryInterface(iid, wanted.put_void()), member);
  // A query that reports success but hands back null counts as a failure too, so callers can use
  // the result without a test of their own.
  if (!wanted) throw AutomationError(member, E_POINTER);
  return wanted;
}

SHORT CountOf(_clsCollection* list, const char* member) {
  SHORT count = 0;
  Check(list->get_Count(&count), member);
  return count;
}

// Item `position` of a list whose items are objects, as `Wanted`.
template <typename Wanted>
automation::ComPtr<Wanted> ObjectItem(_clsCollection* list, int position, const IID& iid,
                                      const char* member) {
  automation::UniqueVariant item;
  Check(list->get_Item(static_cast<SHORT>(position), item.put()), member);
  // An item of another kind, or a null reference, is an error here, not something to skip:
  // positions are counted from the list, and a gap would shift them. The returned pointer has its
  // own reference from QueryInterface, so it does not depend on `item`.
  if (item.get().vt != VT_DISPATCH || item.get().pdispVal == nullptr)
    throw AutomationError(member, E_POINTER);
  return Ask<Wanted>(item.get().pdispVal, iid, member);
}

QString ArrayBounds(const SAFEARRAY* array) {
  if (array == nullptr) return QString();
  // The SafeArray functions take a non-const pointer even where they only read, hence the cast.
  auto* shape = const_cast<SAFEARRAY*>(array);
  QStringList bounds;
  const UINT dimensions = SafeArrayGetDim(shape);
  // SafeArray dimensions are numbered from 1. Two dimensions with bounds 0 to 2 and 1 to 4 come
  // out as "(0 To 2, 1 To 4)"; if one bound cannot be read, the whole text is left empty.
  for (UINT d = 1; d <= dimensions; ++d) {
    LONG lower = 0, upper = 0;
    if (FAILED(SafeArrayGetLBound(shape, d, &lower)) || FAILED(SafeArrayGetUBound(shape, d, &upper)))
      return QString();
    bounds << Text::tr("%1 To %2").arg(lower).arg(upper);
  }
  return QLatin1Char('(') + bounds.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Arrays of variants may hold arrays; past this depth they show their bounds only.
constexpr int kDeepestArray = 16;

// Declared ahead because DescribeElements and DescribeValue call each other. `depth` is 0 for a
// property's own value and grows by one for each array around an element, which is what ends the
// recursion.
PropertyRow DescribeValue(int position, QString name, const VARIANT& value,
                          const Positions& positions, int depth = 0);

// Element `indices` of `array`, whose elements are of `kind`, as a variant.
automation::UniqueVariant ArrayElement(SAFEARRAY* array, VARTYPE kind, std::vector<LONG>& indices) {
  automation::UniqueVariant element;
  VARIANT* raw = element.put();
  if (kind == VT_VARIANT) {
    if (FAILED(SafeArrayGetElement(array, indices.data(), raw))) raw->vt = VT_EMPTY;
    return element;
  }
  if (kind == VT_DECIMAL) {  // a decimal fills the whole variant, kind included
    DECIMAL number{};
    if (SUCCEEDED(SafeArrayGetElement(array, indices.data(), &number))) {
      // decVal lies over the whole variant, and its first two bytes are where vt stands. The kind
      // therefore has to be written after the number; the other way round the copy would wipe it
      // out.
      raw->decVal = number;
      raw->vt = VT_DECIMAL;
    }
    return element;
  }
  // The value fields of the union start at one address, so llVal serves as the target for each
  // kind of up to 8 bytes. SafeArrayGetElement copies strings and adds a reference to objects, so
  // the element owns what it gets. The kind is set only after a successful read, or the variant
  // would claim a value it does not have.
  if (SUCCEEDED(SafeArrayGetElement(array, indices.data(), &raw->llVal))) raw->vt = kind;
  return element;
}

// Reads every element of `array` into `row`, the last index running fastest.
void DescribeElements(PropertyRow& row, SAFEARRAY* array, VARTYPE kind, const Positions& positions,
                      int depth) {
  // Only elements that fit the variant they are read into.
  const UINT size = SafeArrayGetElemsize(array);
  // VT_VARIANT and VT_DECIMAL also lie between VT_I2 and VT_UINT but are larger than 8 bytes, so
  // they are tested first against their own sizes. An array that does not fit keeps its bounds as
  // its text and gets no elements.
  const bool fits = kind == VT_VARIANT   ? size == sizeof(VARIANT)
                    : kind == VT_DECIMAL ? size == sizeof(DECIMAL)
                                         : kind >= VT_I2 && kind <= VT_UINT && size >= 1 && size <= sizeof(LONGLONG);
  const UINT dimensions = SafeArrayGetDim(array);
  if (!fits || dimensions == 0) return;
  std::vector<LONG> lower(dimensions), upper(dimensions);
  // An upper bound below the lower one, as in 0 To -1, means a dimension without elements. The
  // loop below reads before it tests for the end, so it must not start on such an array.
  for (UINT d = 0; d < dimensions; ++d)
    if (FAILED(SafeArrayGetLBound(array, d + 1, &lower[d])) ||
        FAILED(SafeArrayGetUBound(array, d + 1, &upper[d])) || upper[d] < lower[d])
      return;
  std::vector<LONG> indices = lower;
  for (int shown = 0;; ++shown) {
    // Tested before the next element is read, so an array of exactly kShownElements returns at the
    // end of the loop body with nothing left out.
    if (shown == kShownElements) {
      // What is left, counted without reading it.
      long long total = 1;
      // The cast widens before the subtraction, since the span of two LONG bounds can pass 32
      // bits. Bounds 0 To 149 and 0 To 99 give 150 * 100 = 15000, so 5000 are left out after 10000
      // shown. The cap of 1 << 30 keeps the result within an int.
      for (UINT d = 0; d < dimensions; ++d) total *= static_cast<long long>(upper[d]) - lower[d] + 1;
      row.elements_left_out = static_cast<int>(std::min<long long>(total - shown, 1LL << 30));
      return;
    }
    QStringList at;
    for (LONG index : indices) at << QString::number(index);
    const automation::UniqueVariant element = ArrayElement(array, kind, indices);
    row.elements.push_back(DescribeValue(shown + 1,
                                         QLatin1Char('(') + at.join(QStringLiteral(", ")) +
                                             QLatin1Char(')'),
                                         element.get(), positions, depth + 1));
    // Steps the indices like an odometer. With bounds (0 To 1, 0 To 2), after (0, 2) the last
    // index returns to 0 and d drops to 1, so the first one rises: (1, 0). After (1, 2) both
    // return to their lower bounds, d reaches 0 and the array is done.
    UINT d = dimensions;
    while (d > 0 && indices[d - 1] == upper[d - 1]) {
      indices[d - 1] = lower[d - 1];
      --d;
    }
    if (d == 0) return;
    ++indices[d - 1];
  }
}

PropertyRow DescribeValue(int position, QString name, const VARIANT& value,
                          const Positions& positions, int depth) {
  PropertyRow row;
  row.position = position;
  row.name = std::move(name);
  row.kind = KindName(value.vt);
  const VARTYPE kind = value.vt;
  row.vt = kind;
  if (kind == VT_DISPATCH || kind == VT_UNKNOWN) {
    IUnknown* object = kind == VT_DISPATCH ? value.pdispVal : value.punkVal;
    if (object == nullptr) {
      row.kind = Text::tr("Nothing");
      return row;
    }
    const automation::ComPtr<IUnknown> identity = Identity(object);
    const auto found = positions.find(identity.get());
    // A reference to an object that is not in the lists keeps the plain name from KindName.
    if (found != positions.end()) row.kind = ReferenceKind(found->second.first, found->second.second);
    return row;
  }
  if ((kind & VT_ARRAY) != 0) {
    // By reference, the variant holds a pointer to the array pointer, and either may be null. A
    // null array gets neither bounds nor elements.
    SAFEARRAY* array =
        (kind & VT_BYREF) != 0 ? (value.pparray ? *value.pparray : nullptr) : value.parray;
    row.value = ArrayBounds(array);
    // The mask removes the array and by-reference flags and leaves the element kind that
    // DescribeElements compares.
    if (array != nullptr && depth < kDeepestArray)
      DescribeElements(row, array, static_cast<VARTYPE>(kind & VT_TYPEMASK), positions, depth);
    return row;
  }
  if (kind == VT_ERROR) {
    // In hexadecimal, as the window writes every status.
    row.value =
        Text::tr("Error %1").arg(QString::asprintf("0x%08X", static_cast<unsigned>(value.scode)));
    return row;
  }
  if (kind == VT_BSTR && (value.bstrVal == nullptr || SysStringLen(value.bstrVal) == 0)) {
    row.marker = true;
    row.value = value.bstrVal == nullptr ? Text::tr("(null string)") : QStringLiteral("\"\"");
    return row;
  }
  // Unlike the Check calls, a failure here costs only this value's text; the rest of the store is
  // still read.
  try {
    row.value = ValueText(value);
  } catch (const AutomationError&) {
    // A kind without a text form: the kind says what it is.
  }
  return row;
}

// Positions within the count the object reports: none of these reads shows
// a box or sets the store's ErrorCode. An object that answers _clsObject2 is
// read through its property list; another one (a caller's own) by position.
ObjectRow ReadObject(_clsObject* object, int position, const Positions& positions) {
  ObjectRow row;
  row.position = position;
  // The reported count is stored as it is. Zero or less makes the loop below run not at all, so
  // `properties` stays empty while property_count keeps the odd number.
  SHORT count = 0;
  Check(object->get_CurrentObjectPropertyCount(&count), "clsObject.CurrentObjectPropertyCount");
  row.property_count = count;
  automation::ComPtr<_clsObject2> listed;
  automation::ComPtr<_clsCollection> properties;
  // Not answering _clsObject2 is no error and leaves `properties` null, which selects
  // GetPropertyValue in the loop. Once the interface is there, a failing get_Properties does
  // throw.
  if (SUCCEEDED(object->QueryInterface(tavelind::IID__clsObject2, listed.put_void())) && listed)
    Check(listed->get_Properties(properties.put()), "clsObject.Properties");
  // The counter is an int on purpose: with a count of 32767 a SHORT could never pass the limit.
  // The casts below are in range because i stays within a SHORT count.
  for (int i = 1; i <= count; ++i) {
    automation::UniqueBstr name;
    Check(object->GetPropertyName(static_cast<SHORT>(i), name.put()), "clsObject.GetPropertyName");
    automation::UniqueVariant value;
    if (properties)
      Check(properties->get_Item(static_cast<SHORT>(i), value.put()), "clsObject.Properties.Item");
    else
      Check(object->GetPropertyValue(static_cast<SHORT>(i), value.put()),
            "clsObject.GetPropertyValue");
    row.properties.push_back(DescribeValue(i, ToQString(name.view()), value.get(), positions));
  }
  return row;
}

}  // namespace

// Counts the rows that were read, not the property_count each object reports, which may be
// negative. Elements of an array are not counted; the array is one property.
int TypeRow::PropertyCount() const {
  return std::accumulate(objects.begin(), objects.end(), 0, [](int sum, const ObjectRow& o) {
    return sum + static_cast<int>(o.properties.size());
  });
}

int StoreSnapshot::ObjectCount() const {
  return std::accumulate(types.begin(), types.end(), 0, [](int sum, const TypeRow& t) {
    return sum + static_cast<int>(t.objects.size());
  });
}

int StoreSnapshot::PropertyCount() const {
  return std::accumulate(types.begin(), types.end(), 0,
                         [](int sum, const TypeRow& t) { return sum + t.PropertyCount(); });
}

StoreSnapshot ReadStore(_clsKestrum* store) {
  StoreSnapshot snapshot;
  BYTE code = 0;
  SHORT types = 0, type_index = 0, object_index = 0, objects_count = 0;
  Check(store->get_ErrorCode(&code), "clsKestrum.ErrorCode");
  Check(store->get_CurrentTypeIndex(&type_index), "clsKestrum.CurrentTypeIndex");
  Check(store->get_CurrentObjectIndex(&object_index), "clsKestrum.CurrentObjectIndex");
  Check(store->get_CurrentTypeObjectsCount(&objects_count), "clsKestrum.CurrentTypeObjectsCount");
  automation::ComPtr<_clsObject> current;
  // A null `current` is valid and means no current object; cursor.where then stays kNone.
  Check(store->get_clsObject(current.put()), "clsKestrum.clsObject");
  snapshot.error_code = code;
  snapshot.cursor.type_index = type_index;
  snapshot.cursor.object_index = object_index;
  snapshot.cursor.type_objects_count = objects_count;

  // First every object's reference and identity, so that a value that
  // refers to an object further on is known by its position. The lists
  // are read as they stand: the cursor stays where it is.
  struct Held {
    // Both references live until ReadStore returns. Positions stores bare addresses, so the
    // identities must stay alive while it is searched: a released object's address could be reused
    // and name the wrong object.
    automation::ComPtr<_clsObject> object;
    automation::ComPtr<IUnknown> identity;
  };
  const automation::ComPtr<_clsKestrum3> listed =
      Ask<_clsKestrum3>(store, tavelind::IID__clsKestrum3, "clsKestrum3");
  automation::ComPtr<_clsCollection> all_types;
  Check(listed->get_Types(all_types.put()), "clsKestrum.Types");
  if (!all_types) throw AutomationError("clsKestrum.Types", E_POINTER);
  types = CountOf(all_types.get(), "clsKestrum.Types.Count");
  // A negative count cast to size_t would ask for an enormous vector, so it is raised to 0 first.
  std::vector<std::vector<Held>> held(static_cast<size_t>(std::max<SHORT>(types, 0)));
  Positions positions;
  for (int t = 1; t <= types; ++t) {
    const automation::ComPtr<_clsCollection> objects = ObjectItem<_clsCollection>(
        all_types.get(), t, tavelind::IID__clsCollection, "clsKestrum.Types.Item");
    const SHORT count = CountOf(objects.get(), "clsKestrum.Types.Item.Count");
    for (int o = 1; o <= count; ++o) {
      Held entry;
      entry.object = ObjectItem<_clsObject>(objects.get(), o, tavelind::IID__clsObject,
                                            "clsKestrum.Types.Item.Item");
      entry.identity = Identity(entry.object.get());
      // emplace leaves an existing key alone, so an object listed at both (1, 2) and (3, 1) is
      // known as (1, 2). It has to come before the move below, which empties `entry`.
      positions.emplace(entry.identity.get(), std::make_pair(t, o));
      held[static_cast<size_t>(t - 1)].push_back(std::move(entry));
    }
  }

  for (int t = 1; t <= types; ++t) {
    TypeRow type;
    type.position = t;
    int o = 0;
    for (const Held& entry : held[static_cast<size_t>(t - 1)])
      type.objects.push_back(ReadObject(entry.object.get(), ++o, positions));
    snapshot.types.push_back(std::move(type));
  }

  if (current) {
    const automation::ComPtr<IUnknown> identity = Identity(current.get());
    const auto found = positions.find(identity.get());
    if (found != positions.end()) {
      snapshot.cursor.where = CursorState::Where::kInType;
      snapshot.cursor.at_type = found->second.first;
      snapshot.cursor.at_object = found->second.second;
    } else {
      snapshot.cursor.where = CursorState::Where::kInNoType;
      // Position 0 marks an object outside the types, whose own positions start at 1. Its
      // references to objects in the types are still named, as the map is complete by now.
      snapshot.cursor.detached = ReadObject(current.get(), 0, positions);
    }
  }
  return snapshot;
}

QString KindName(VARTYPE kind) {
  // Tested first because the switch masks the flag away. An array of VT_I4 gives "Array of Long";
  // the recursive call gets the bare kind, so it goes one level deep. The by-reference flag is
  // dropped as well, so a Long by reference is also called "Long".
  if ((kind & VT_ARRAY) != 0)
    return Text::tr("Array of %1").arg(KindName(static_cast<VARTYPE>(kind & VT_TYPEMASK)));
  switch (kind & VT_TYPEMASK) {
    case VT_EMPTY: return Text::tr("Empty");
    case VT_NULL: return Text::tr("Null");
    case VT_I2: return Text::tr("Integer");
    case VT_I4: return Text::tr("Long");
    case VT_R4: return Text::tr("Single");
    case VT_R8: return Text::tr("Double");
    case VT_CY: return Text::tr("Currency");
    case VT_DATE: return Text::tr("Date");
    case VT_BSTR: return Text::tr("String");
    case VT_DISPATCH: return Text::tr("Object");
    case VT_ERROR: return Text::tr("Error");
    case VT_BOOL: return Text::tr("Boolean");
    case VT_VARIANT: return Text::tr("Variant");
    case VT_UNKNOWN: return Text::tr("Unknown");
    case VT_DECIMAL: return Text::tr("Decimal");
    case VT_I1: return Text::tr("SByte");
    case VT_UI1: return Text::tr("Byte");
    case VT_UI2: return Text::tr("UInteger");
    case VT_UI4: return Text::tr("ULong");
    case VT_I8: return Text::tr("LongLong");
    case VT_UI8: return Text::tr("ULongLong");
    case VT_INT: return Text::tr("Int");
    case VT_UINT: return Text::tr("UInt");
    default: return Text::tr("kind %1").arg(kind & VT_TYPEMASK);
  }
}

QString ReferenceKind(int type, int object) {
  // Both numbers count from 1, as in the lists: the third object of the second type reads "object
  // (type 2, object 3)".
  return Text::tr("object (type %1, object %2)").arg(type).arg(object);
}

}  // namespace kestrum
