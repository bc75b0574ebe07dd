/*
 * Explains a failed start to the user and suggests how to register the library. LoadOrReport runs
 * the window's Load; on a creation failure it gathers hints from the folders around the program
 * and from the registry files, and CreationFailureMessage turns them into text. That text goes to
 * standard error and, if asked, into StartupErrorDialog. The two agree on a layout: a line
 * indented by four spaces is a command, and the dialog gives it a Copy button.
 */
#include "startup_errors.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdio>

#include "automation/text.h"
#include "automation_support.h"
#include "frmclsKestrum.h"
#include "tavelind/interfaces.h"

namespace kestrum {

// The context of the failure's texts in the catalogues.
class StartupErrors {
  Q_DECLARE_TR_FUNCTIONS(StartupErrors)
};

namespace {

// A path as a shell word.
QString ShellWord(const QString& path) {
  // Characters the shell takes literally inside a word. One character outside this list is enough
  // to have the whole path quoted.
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

QString ExistingFile(const QString& path) {
  const QFileInfo file(path);
  // The canonical path has no ".." or symbolic links left, so the command shown works from
  // whatever folder the user pastes it in. A folder or a missing file gives an empty string, which
  // callers test for.
  return file.isFile() ? file.canonicalFilePath() : QString();
}

// The registry files in the order the runtime reads them: the user's, then
// each machine-wide one.
QStringList RegistryFiles() {
  QStringList files;
  QString home = qEnvironmentVariable("XDG_DATA_HOME");
  // An unset variable is an empty string, which is not absolute either, so unset and relative
  // values both fall back to the default.
  if (!QDir::isAbsolutePath(home)) home = QDir::homePath() + QStringLiteral("/.local/share");
  files << home + QStringLiteral("/automation/registry.ini");
  QStringList machine =
      qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
  if (machine.isEmpty())
    machine = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
  for (const QString& dir : machine)
    if (QDir::isAbsolutePath(dir)) files << dir + QStringLiteral("/automation/registry.ini");
  return files;
}

// The InprocServer of the class's section in one registry file; null when
// the file holds no section for the class.
QString ServerInFile(const QString& path, const QString& class_header) {
  QFile file(path);
  // A file that cannot be opened counts as one without the section, and the search moves on to the
  // next file.
  if (!file.open(QIODevice::ReadOnly)) return QString();
  bool in_class = false;
  bool found = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      in_class = line.compare(class_header, Qt::CaseInsensitive) == 0;
      // Stays true once the class's section has been seen, even after a later section begins,
      // because the result at the end depends on it.
      found = found || in_class;
      continue;
    }
    if (!in_class) continue;
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals > 0 && line.left(equals).trimmed() == QLatin1String("InprocServer"))
      return line.mid(equals + 1).trimmed();
  }
  // A section without a server still ends the search, as for the runtime.
  return found ? QStringLiteral("") : QString();
}

}  // namespace

StartupErrorDialog::StartupErrorDialog(const std::string& message, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("StartupErrorBox"));
  setWindowTitle(frmclsKestrum::kCaption);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("Icon"));
  const int extent = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this)
                      .pixmap(extent, extent));
  icon->setAlignment(Qt::AlignTop);

  auto* text = new QVBoxLayout;
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  for (const QString& line :
       QString::fromStdString(message).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // The indentation written by CreationFailureMessage is the mark of a command; it is trimmed
    // off before the text is shown or copied.
    const bool command = line.startsWith(QStringLiteral("    "));
    // Plain text that wraps: a long path breaks anywhere rather than being
    // cut off, and selecting it selects the command as it is.
    auto* label = new QLabel(command ? line.trimmed() : line, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (!command) {
      text->addWidget(label);
      continue;
    }
    commands_ << label->text();
    label->setObjectName(QStringLiteral("Command"));
    label->setFont(fixed);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* copy = new QPushButton(StartupErrors::tr("Copy"), this);
    copy->setObjectName(QStringLiteral("CopyCommand"));
    // Push buttons in a dialog are auto-default, so without this Return could press a Copy button
    // instead of OK.
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this,
            [command = label->text()] { QGuiApplication::clipboard()->setText(command); });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(style()->pixelMetric(QStyle::PM_LayoutLeftMargin), 0, 0, 0);
    row->addWidget(label, 1);
    row->addWidget(copy, 0, Qt::AlignTop);
    text->addLayout(row);
  }

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* grid = new QGridLayout(this);
  grid->addWidget(icon, 0, 0);
  grid->addLayout(text, 0, 1);
  grid->addWidget(buttons, 1, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  // Wide enough for a usual command on one line, never wider than the screen.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Three quarters of the available width, 1440 on a screen 1920 wide, caps the 80 average
  // characters asked for below. With no screen the cap is 640.
  const int widest = screen != nullptr ? screen->availableGeometry().width() * 3 / 4 : 640;
  setMinimumWidth(qMin(widest, fontMetrics().averageCharWidth() * 80));
  buttons->button(QDialogButtonBox::Ok)->setFocus();
}

QString RegistrationCommand(const QString& viewer_folder) {
  const QDir here(viewer_folder);
  struct Layout {
    const char* regsvr;
    const char* library;
  };
  // A build tree keeps each target in its folder; an installed tree keeps
  // regsvr beside the viewer and the library in the library folder, where a
  // package installs it under its soname only.
  const Layout layouts[] = {
      {"../runtime/regsvr", "../library/libtavelind.so"},
      {"regsvr", KESTRUM_BIN_TO_LIB "/" KESTRUM_TAVELIND_SONAME},
      {"regsvr", KESTRUM_BIN_TO_LIB "/libtavelind.so"},
  };
  // The first layout with both files present wins, so a regsvr from one layout is not paired with
  // a library found only in another. The build tree is tried first.
  for (const Layout& layout : layouts) {
    const QString regsvr = ExistingFile(here.filePath(QString::fromUtf8(layout.regsvr)));
    const QString library = ExistingFile(here.filePath(QString::fromUtf8(layout.library)));
    if (!regsvr.isEmpty() && !library.isEmpty())
      return ShellWord(regsvr) + QLatin1Char(' ') + ShellWord(library);
  }
  return QString();
}

bool RunsFromBuildTree(const QString& viewer_folder) {
  const QDir here(viewer_folder);
  // Decided by regsvr alone: a build tree whose library is not built yet still counts, although
  // RegistrationCommand skips that layout.
  return !ExistingFile(here.filePath(QStringLiteral("../runtime/regsvr"))).isEmpty();
}

QString RegisteredLibrary(const GUID& clsid) {
  const QString header =
      QStringLiteral("[class %1]").arg(QString::fromStdString(automation::GuidText(clsid)));
  for (const QString& file : RegistryFiles()) {
    QString server = ServerInFile(file, header);
    // Null and empty differ here. If the user's file has the class's section but no server in it,
    // the empty string is returned and the machine-wide files are not consulted, while null lets
    // the loop go on.
    if (!server.isNull()) return server;
  }
  return QString();
}

std::string CreationFailureMessage(HRESULT status, const StartupHints& hints) {
  char code_text[16];
  // HRESULT is signed, so it is cast for the hexadecimal format: E_FAIL prints as 0x80004005. Ten
  // characters and the terminator fit the buffer.
  std::snprintf(code_text, sizeof code_text, "0x%08X", static_cast<unsigned>(status));
  const QString code = QString::fromLatin1(code_text);
  const QString clsid = QString::fromStdString(automation::GuidText(tavelind::CLSID_clsKestrum));
  QString message = QStringLiteral("kestrum: ");
  if (status == REGDB_E_CLASSNOTREG)
    message += StartupErrors::tr(
        "cannot create the Tavelind store (class clsKestrum, %1): the class is not registered "
        "for this user.").arg(clsid);
  else
    message += StartupErrors::tr(
        "cannot create the Tavelind store (class clsKestrum, %1): the registered library could "
        "not be loaded or could not create the store (error %2).").arg(clsid, code);
  message += QLatin1Char('\n');
  // Without a library in the registry there is nothing to report, so this line is left out.
  // Otherwise it says whether the named file exists, which separates a stale registration from a
  // library that fails to load.
  if (!hints.registered_library.isEmpty()) {
    message += QFileInfo(hints.registered_library).isFile()
                   ? StartupErrors::tr("The registry names the library %1 for the class.")
                         .arg(hints.registered_library)
                   : StartupErrors::tr(
                         "The registry names the library %1 for the class; that file is missing.")
                         .arg(hints.registered_library);
    message += QLatin1Char('\n');
  }
  message += StartupErrors::tr(
      "The registration lives under $XDG_DATA_HOME (by default ~/.local/share). Register the "
      "library with");
  // The four spaces and the line breaks around the command are what StartupErrorDialog recognises
  // it by; translated prose stays outside them.
  message += QStringLiteral("\n    ") +
             (hints.registration_command.isEmpty()
                  ? QStringLiteral("regsvr /path/to/libtavelind.so")
                  : hints.registration_command) +
             QLatin1Char('\n');
  if (hints.build_tree)
    message += StartupErrors::tr("or build, register and start it from the source tree with") +
               QStringLiteral("\n    scripts/run-viewer\n");
  return message.toStdString();
}

bool LoadOrReport(frmclsKestrum& window, const char* program, bool dialog) {
  std::string message;
  try {
    window.Load();
    return true;
  } catch (const CreationError& error) {
    // The hints are looked up after the failure, so a normal start reads no registry files for
    // them.
    const QString folder = QCoreApplication::applicationDirPath();
    message = CreationFailureMessage(
        error.status(), {RegistrationCommand(folder), RunsFromBuildTree(folder),
                         RegisteredLibrary(tavelind::CLSID_clsKestrum)});
  } catch (const std::exception& error) {
    // Other standard exceptions get the program's name and their own text, without advice on
    // registration, which would not apply to them.
    message = std::string(program) + ": " +
              StartupErrors::tr("run-time error at start: ").toStdString() + error.what() + "\n";
  }
  // Printed before the dialog, since exec blocks until the user closes it and the text should
  // already be on the terminal by then.
  std::fputs(message.c_str(), stderr);
  if (dialog) {
    StartupErrorDialog box(message);
    box.exec();
  }
  return false;
}

bool PlatformShowsDialogs() {
  // Qt's offscreen and minimal platforms draw to no visible screen, so a modal dialog there would
  // wait for a click that cannot come.
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

}  // namespace kestrum
