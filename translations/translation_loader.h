// The program's texts in the user's language, and Qt's own, when translations for it exist.
#pragma once

#include <QList>
#include <QLocale>
#include <QString>

class QTranslator;

namespace twinsift::translations {

// Where the program's compiled translations are built in.
QString BuiltInFolder();

// Installs twinsift_<language>.qm from folder and Qt's qtbase_<language>.qm for the first of the
// locale's languages that has one. Returns the translators installed, owned by the application.
QList<QTranslator*> InstallTranslators(const QLocale& locale,
                                       const QString& folder = BuiltInFolder());

}  // namespace twinsift::translations
