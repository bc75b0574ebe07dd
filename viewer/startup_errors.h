// What the viewer says when it cannot create its stores.
#ifndef KESTRUM_STARTUP_ERRORS_H_
#define KESTRUM_STARTUP_ERRORS_H_

#include <string>

#include "automation/types.h"

namespace kestrum {

// Several lines: what is missing, and how to register the library.
std::string CreationFailureMessage(HRESULT status);

}  // namespace kestrum

#endif  // KESTRUM_STARTUP_ERRORS_H_
