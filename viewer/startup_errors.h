// What the viewer says when it cannot create its stores.
#ifndef KESTRUM_STARTUP_ERRORS_H_
#define KESTRUM_STARTUP_ERRORS_H_

#include <string>

#include "automation/types.h"

namespace kestrum {

class frmclsKestrum;

// Several lines: what is missing, and how to register the library.
std::string CreationFailureMessage(HRESULT status);

// Runs the window's Load. When it fails, says why on standard error (with
// `program` as the prefix of a run-time error) and returns false.
bool LoadOrReport(frmclsKestrum& window, const char* program);

}  // namespace kestrum

#endif  // KESTRUM_STARTUP_ERRORS_H_
