// Qt's own texts (context menus, standard buttons) in the user's language.
#ifndef KESTRUM_TRANSLATIONS_H_
#define KESTRUM_TRANSLATIONS_H_

#include <QLocale>

class QCoreApplication;
class QTranslator;

namespace kestrum {

// Installs Qt's translations for `locale` from Qt's translations folder on
// `application`, which owns them; null when there are none for it (English
// stays).
QTranslator* InstallQtTranslations(QCoreApplication& application, const QLocale& locale);

}  // namespace kestrum

#endif  // KESTRUM_TRANSLATIONS_H_
