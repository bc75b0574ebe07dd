// The two ways to take a store out and back in, for the persistence tests.
#ifndef TAVELIND_TESTS_PERSIST_CODECS_H_
#define TAVELIND_TESTS_PERSIST_CODECS_H_

#include "tavelind/persistence.h"
#include "tavelind/store.h"

namespace persist_test {

// One way to take a store out and back in: the binary form and the JSON form.
struct Codec {
  const char* name;
  void (*round_trip)(const tavelind::clsKestrum& from, tavelind::clsKestrum& into);
};

inline const Codec kCodecs[] = {
    {"binary",
     [](const tavelind::clsKestrum& from, tavelind::clsKestrum& into) {
       tavelind::LoadStoreFromBytes(into, tavelind::SaveStoreToBytes(from));
     }},
    {"JSON",
     [](const tavelind::clsKestrum& from, tavelind::clsKestrum& into) {
       tavelind::ImportStoreJson(into, tavelind::ExportStoreJson(from));
     }},
};

}  // namespace persist_test

#endif  // TAVELIND_TESTS_PERSIST_CODECS_H_
