/*
 * Loads Qt's translation and then the program's for a locale, each through the same helper, and
 * returns only those that were really installed.
 */
#include "translations/translation_loader.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace twinsift::translations {

namespace {

QTranslator* Install(const QLocale& locale, const QString& name, const QString& folder) {
  // The application is the parent and frees the translator at the latest when it ends; a caller
  // may delete it earlier. If loading or installing fails it is deleted here, and null tells the
  // caller to leave it out.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (translator->load(locale, name, QStringLiteral("_"), folder) &&
      QCoreApplication::installTranslator(translator)) {
    return translator;
  }
  delete translator;
  return nullptr;
}

}  // namespace

QString BuiltInFolder() {
  return QStringLiteral(":/i18n");
}

QList<QTranslator*> InstallTranslators(const QLocale& locale, const QString& folder) {
  QList<QTranslator*> installed;
  if (QTranslator* t = Install(locale, QStringLiteral("qtbase"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installed << t;
  // Installed last, so it is asked first: the program's words win over Qt's.
  if (QTranslator* t = Install(locale, QStringLiteral("twinsift"), folder)) installed << t;
  return installed;
}

}  // namespace twinsift::translations
