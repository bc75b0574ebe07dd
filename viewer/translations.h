// The program's texts and Qt's own (context menus, standard buttons) in the
// user's language.
#ifndef KESTRUM_TRANSLATIONS_H_
#define KESTRUM_TRANSLATIONS_H_

#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace kestrum {

// Where the viewer's own compiled catalogues lie (kestrum_LANG.qm): built
// into the program.
extern const QString kKestrumTranslationsFolder;

// Installs Qt's translations for `locale` from Qt's translations folder on
// `application`, which owns them; null when there are none for it (English
// stays).
QTranslator* InstallQtTranslations(QCoreApplication& application, const QLocale& locale);

// Installs the viewer's own catalogue for `locale` in the same way; null
// when there is none for it.
QTranslator* InstallKestrumTranslations(QCoreApplication& application, const QLocale& locale);

// Both, as the programs do at start.
void InstallTranslations(QCoreApplication& application, const QLocale& locale);

}  // namespace kestrum

#endif  // KESTRUM_TRANSLATIONS_H_
