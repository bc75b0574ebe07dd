// Saves a store of two types and three objects through the installed
// library, for the package check: save_store FILE
// Build: c++ -std=c++20 save_store.cc $(pkg-config --cflags --libs tavelind)
#include <tavelind/persistence.h>
#include <tavelind/tavelind.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: save_store FILE\n", stderr);
    return 2;
  }
  auto store = tavelind::clsKestrum::Create();
  store->AddNew();      // type 1
  store->AddNew(1, 1);  // its object
  store->AddNew();      // type 2
  store->AddNew(2, 1);
  store->AddNew(2, 2);  // current: a property on it
  auto object = store->clsObject();
  object->CurrentObjectPropertyCount(1);
  object->SetPropertyName(u"colour", 1);
  object->SetPropertyValue(tavelind::Variant(u"blue"), 1);
  try {
    tavelind::SaveStore(*store, argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "save_store: %s\n", e.what());
    return 1;
  }
  return 0;
}
