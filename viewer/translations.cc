#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kestrum {

const QString kKestrumTranslationsFolder = QStringLiteral(":/kestrum/translations");

namespace {

// The first of `names` that has a catalogue for `locale` in `folder`.
QTranslator* InstallFirst(QCoreApplication& application, const QLocale& locale,
                          std::initializer_list<QString> names, const QString& folder) {
  for (const QString& name : names) {
    auto* translator = new QTranslator(&application);
    if (translator->load(locale, name, QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator))
      return translator;
    delete translator;
  }
  return nullptr;
}

}  // namespace

QTranslator* InstallQtTranslations(QCoreApplication& application, const QLocale& locale) {
  // "qt" gathers the catalogues of Qt's modules; "qtbase" alone where a
  // language has no such gathering.
  return InstallFirst(application, locale, {QStringLiteral("qt"), QStringLiteral("qtbase")},
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

QTranslator* InstallKestrumTranslations(QCoreApplication& application, const QLocale& locale) {
  return InstallFirst(application, locale, {QStringLiteral("kestrum")}, kKestrumTranslationsFolder);
}

void InstallTranslations(QCoreApplication& application, const QLocale& locale) {
  InstallQtTranslations(application, locale);
  InstallKestrumTranslations(application, locale);
}

}  // namespace kestrum
