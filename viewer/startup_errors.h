// What the viewer says when it cannot create its stores.
#ifndef KESTRUM_STARTUP_ERRORS_H_
#define KESTRUM_STARTUP_ERRORS_H_

#include <QDialog>
#include <QString>
#include <QStringList>
#include <string>

#include "automation/types.h"

namespace kestrum {

class frmclsKestrum;

// The command that registers the library beside the viewer: the built one
// when the viewer runs from a build tree, the installed one when it runs
// from an installed tree; empty when neither is there.
QString RegistrationCommand(const QString& viewer_folder);

// Whether the viewer in `viewer_folder` is the one of a build tree (regsvr
// in the build's own folder), where scripts/run-viewer of the source tree
// applies; an installed viewer never is.
bool RunsFromBuildTree(const QString& viewer_folder);

// The library file the registry names for the class (the user's record
// first, then the machine-wide ones); empty when no record names one.
QString RegisteredLibrary(const GUID& clsid);

// What the failure message offers beside the failure itself.
struct StartupHints {
  QString registration_command;  // empty: a placeholder command is shown
  bool build_tree = false;       // offer scripts/run-viewer too
  QString registered_library;    // what the registry records, if anything
};

// Several lines: what is missing, and how to register the library. The
// commands stand on lines of their own, indented by four spaces.
std::string CreationFailureMessage(HRESULT status, const StartupHints& hints);

// Shows a failure message: its prose wrapped, each command whole in a
// selectable label that wraps, with a button that copies it.
class StartupErrorDialog : public QDialog {
  Q_OBJECT

 public:
  explicit StartupErrorDialog(const std::string& message, QWidget* parent = nullptr);
  // The commands, in order, as they are shown and copied.
  const QStringList& Commands() const { return commands_; }

 private:
  QStringList commands_;
};

// Runs the window's Load. When it fails, says why on standard error (with
// `program` as the prefix of a run-time error), in a dialog as well when
// `dialog` is set, and returns false.
bool LoadOrReport(frmclsKestrum& window, const char* program, bool dialog);

// Whether a person can see a dialog on the platform the program runs on.
bool PlatformShowsDialogs();

}  // namespace kestrum

#endif  // KESTRUM_STARTUP_ERRORS_H_
