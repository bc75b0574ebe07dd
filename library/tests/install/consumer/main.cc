// A program of another project, built against an installed Tavelind.
#include <tavelind/interfaces.h>
#include <tavelind/tavelind.h>

#include <cstdio>

int main() {
  auto store = tavelind::clsKestrum::Create();
  store->AddNew();
  store->AddNew(1, 1);
  auto object = store->clsObject();
  object->CurrentObjectPropertyCount(1);
  object->SetPropertyName(u"colour", 1);
  object->SetPropertyValue(tavelind::Variant(u"blue"), 1);
  const int16_t where = store->Search(tavelind::Variant(u"blue"));
  std::printf("found at %d\n", where);
  // The read-only views, as a caller walks them.
  int objects = 0;
  for (int t = 1; t <= store->types().Count(); ++t)
    objects += store->types().Item(t).objects().Count();
  const bool walked =
      objects == 1 && store->types().Item(1).objects().Item(1).PropertyNameAt(1) == u"colour";
  return where == 1 && store->CurrentObjectIndex() == 1 && walked ? 0 : 1;
}
