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
  // Exit status 0 needs both the search to return 1 and the current object index to be 1.
  // Otherwise the program exits with 1, so a script can test it.
  return where == 1 && store->CurrentObjectIndex() == 1 ? 0 : 1;
}
