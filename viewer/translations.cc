#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kestrum {

QTranslator* InstallQtTranslations(QCoreApplication& application, const QLocale& locale) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // "qt" gathers the catalogues of Qt's modules; "qtbase" alone where a
  // language has no such gathering.
  for (const QString& name : {QStringLiteral("qt"), QStringLiteral("qtbase")}) {
    auto* translator = new QTranslator(&application);
    if (translator->load(locale, name, QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator))
      return translator;
    delete translator;
  }
  return nullptr;
}

}  // namespace kestrum
