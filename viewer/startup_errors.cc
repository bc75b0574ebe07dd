/*
 * Turns a failed start of the viewer into text a user can act on. LoadOrReport runs the window's
 * Load and sorts the failure: a CreationError gets a message with a registration command searched
 * for beside the viewer, another standard exception a one-line message. The text goes to standard
 * error and, on request, through DialogText into a box. Four leading spaces mark a command line in
 * that text, and DialogText relies on them.
 */
#include "startup_errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

#include "automation/text.h"
#include "automation_support.h"
#include "frmclsKestrum.h"
#include "tavelind/interfaces.h"

namespace kestrum {

namespace {

// A path as a shell word.
QString ShellWord(const QString& path) {
  // Characters the shell takes literally; one outside this set puts the whole path in quotes.
  static const QString plain = QStringLiteral(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@%=");
  for (QChar c : path)
    if (!plain.contains(c)) {
      QString quoted = path;
      // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote
      // and opens them again: it's becomes 'it'\''s'.
      quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
      return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    }
  return path;
}

// Gives the absolute path with links and ".." resolved, so the command works from whatever folder
// it is pasted into; a missing file or a folder gives an empty string.
QString ExistingFile(const QString& path) {
  const QFileInfo file(path);
  return file.isFile() ? file.canonicalFilePath() : QString();
}

// The message as rich text: its indented lines, the commands, stay whole
// lines that can be copied as they are.
QString DialogText(const std::string& message) {
  QString html;
  // Lines are escaped one by one before the tags go round them, so a path holding < or & shows as
  // written.
  for (const QString& line : QString::fromStdString(message).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    html += line.startsWith(QStringLiteral("    "))
                ? QStringLiteral("<pre>%1</pre>").arg(line.trimmed().toHtmlEscaped())
                : QStringLiteral("<p>%1</p>").arg(line.toHtmlEscaped());
  return html;
}

void ShowDialog(const std::string& message) {
  QMessageBox box(QMessageBox::Critical, frmclsKestrum::kCaption, DialogText(message),
                  QMessageBox::Ok);
  box.setTextFormat(Qt::RichText);
  box.setObjectName(QStringLiteral("StartupErrorBox"));
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.exec();
}

}  // namespace

// The layouts are tried in order, and one counts only when both its files exist, so a half-built
// tree never yields a command mixing the two.
QString RegistrationCommand(const QString& viewer_folder) {
  const QDir here(viewer_folder);
  struct Layout {
    const char* regsvr;
    const char* library;
  };
  // A build tree keeps each target in its folder; an installed tree keeps
  // regsvr beside the viewer and the library in the library folder.
  const Layout layouts[] = {
      {"../runtime/regsvr", "../library/libtavelind.so"},
      {"regsvr", KESTRUM_BIN_TO_LIB "/libtavelind.so"},
  };
  for (const Layout& layout : layouts) {
    const QString regsvr = ExistingFile(here.filePath(QString::fromUtf8(layout.regsvr)));
    const QString library = ExistingFile(here.filePath(QString::fromUtf8(layout.library)));
    if (!regsvr.isEmpty() && !library.isEmpty())
      return ShellWord(regsvr) + QLatin1Char(' ') + ShellWord(library);
  }
  return QString();
}

std::string CreationFailureMessage(HRESULT status, const QString& registration_command) {
  char code[16];
  // An HRESULT for a failure is negative; the cast prints it as its usual eight digits, such as
  // 0x80040154. With the prefix and the terminator that takes 11 of the 16 characters.
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
  const std::string clsid = automation::GuidText(tavelind::CLSID_clsKestrum);
  std::string message = std::string("kestrum: cannot create the Tavelind store (class "
                                    "clsKestrum, ") + clsid + "): ";
  if (status == REGDB_E_CLASSNOTREG)
    message += "the class is not registered for this user.\n";
  else
    message += std::string("the registered library could not be loaded or could not create "
                           "the store (error ") + code + ").\n";
  message += "The registration lives under $XDG_DATA_HOME (by default ~/.local/share). ";
  // With no library found beside the viewer, the command carries a placeholder path for the user
  // to fill in.
  if (!registration_command.isEmpty())
    message += "Register the library with\n    " + registration_command.toStdString() + "\n";
  else
    message += "Register the library with\n    regsvr /path/to/libtavelind.so\n";
  message +=
      "or, in the source tree, build, register and start the viewer in one step with\n"
      "    scripts/run-viewer\n";
  return message;
}

// The CreationError handler stands first because handlers are tried in order and only this one has
// the status. An exception not derived from std::exception passes through to the caller.
bool LoadOrReport(frmclsKestrum& window, const char* program, bool dialog) {
  std::string message;
  try {
    window.Load();
    return true;
  } catch (const CreationError& error) {
    message = CreationFailureMessage(error.status(),
                                     RegistrationCommand(QCoreApplication::applicationDirPath()));
  } catch (const std::exception& error) {
    message = std::string(program) + ": run-time error at start: " + error.what() + "\n";
  }
  // Written before the dialog, which blocks until it is closed.
  std::fputs(message.c_str(), stderr);
  if (dialog) ShowDialog(message);
  return false;
}

// On these two platforms a modal box would wait for a click that nobody can give.
bool PlatformShowsDialogs() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace kestrum
