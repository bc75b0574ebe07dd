// Tavelind: an in-memory store of ordered types of ordered objects, each a
// numbered list of name/value properties.
#ifndef TAVELIND_TAVELIND_H_
#define TAVELIND_TAVELIND_H_

#include "tavelind/errors.h"
#include "tavelind/object.h"
#include "tavelind/ref.h"
#include "tavelind/store.h"
#include "tavelind/variant.h"
#include "tavelind/variant_equality.h"

#endif  // TAVELIND_TAVELIND_H_
