// What the viewer says when it cannot create its stores.
#ifndef KESTRUM_STARTUP_ERRORS_H_
#define KESTRUM_STARTUP_ERRORS_H_

#include <QString>
#include <string>

#include "automation/types.h"

namespace kestrum {

class frmclsKestrum;

// The command that registers the library beside the viewer: the built one
// when the viewer runs from a build tree, the installed one when it runs
// from an installed tree; empty when neither is there.
QString RegistrationCommand(const QString& viewer_folder);

// Several lines: what is missing, and how to register the library.
std::string CreationFailureMessage(HRESULT status, const QString& registration_command);

// Runs the window's Load. When it fails, says why on standard error (with
// `program` as the prefix of a run-time error), in a dialog as well when
// `dialog` is set, and returns false.
bool LoadOrReport(frmclsKestrum& window, const char* program, bool dialog);

// Whether a person can see a dialog on the platform the program runs on.
bool PlatformShowsDialogs();

}  // namespace kestrum

#endif  // KESTRUM_STARTUP_ERRORS_H_
