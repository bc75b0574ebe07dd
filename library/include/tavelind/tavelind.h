// Tavelind: an in-memory store of ordered types of ordered objects, each a
// numbered list of name/value properties whose values are automation
// variants.
//
//   #include <tavelind/tavelind.h>
//   using namespace tavelind;
//
//   Ref<clsKestrum> store = clsKestrum::Create();
//   store->AddNew();      // type 1
//   store->AddNew(1, 1);  // object 1 of type 1, now the current object
//   Ref<clsObject> object = store->clsObject();
//   object->CurrentObjectPropertyCount(1);
//   object->SetPropertyName(u"colour", 1);
//   object->SetPropertyValue(Variant(u"blue"), 1);
//
//   SearchQuery query;
//   query.criteria = {{u"colour", Variant(u"blue")}};
//   int16_t at = store->Search(query);           // 1, the cursor on the object
//   store->Copy(Scope::kOneObject, 1, 1, 1, 0);  // a deep copy appended to type 1
//
// What each header holds:
//   store.h           clsKestrum, the store; its operations and their position
//                     rules; the typed forms (Direction, Scope, SearchQuery);
//                     the read-only views of its content
//   object.h          clsObject, an object's properties as the cursor hands
//                     them out; stored_object.h, StoredObject, the library's
//                     own objects that types hold, with borrowing reads;
//                     value_view.h, ValueView, a stored value read in place
//   variant.h         Variant, the value type; variant_equality.h, the rule
//                     by which Search compares
//   ref.h             Ref, the strong reference every object is held by
//   errors.h          the exceptions; faults.h, the anticipated faults with
//                     their codes and texts
//   interfaces.h      the automation interfaces, for callers that create the
//                     store by class identifier instead
//
// Ownership: stores and objects are reference counted and held by Ref; a
// store holds its types and objects, and a Ref taken to one keeps it alive
// after it leaves the store. Views and borrowed reads (ListView,
// PropertyNameAt, PropertyViewAt, PropertyValueAt) own nothing and stand
// until the store or the object is next changed. A store and its objects are
// used from the thread that created them: elsewhere their operations throw
// WrongThreadError (store.h); reference counts alone are atomic (ref.h).
// Headers under tavelind/internal/ are the library's own and not for callers.
#ifndef TAVELIND_TAVELIND_H_
#define TAVELIND_TAVELIND_H_

#include "tavelind/errors.h"
#include "tavelind/faults.h"
#include "tavelind/object.h"
#include "tavelind/ref.h"
#include "tavelind/store.h"
#include "tavelind/stored_object.h"
#include "tavelind/value_view.h"
#include "tavelind/variant.h"
#include "tavelind/variant_equality.h"

#endif  // TAVELIND_TAVELIND_H_
