// Twinsift: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSettings>

#include "criteria/folder_arguments.h"
#include "shell/main_window.h"
#include "shell/product_info.h"
#include "translations/translation_loader.h"

namespace twinsift::shell {
namespace {

// The context of the command line's help texts.
class CommandLineTexts {
  Q_DECLARE_TR_FUNCTIONS(twinsift::shell::CommandLineTexts)
};

}  // namespace
}  // namespace twinsift::shell

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Twinsift"));
  QApplication::setApplicationName(QStringLiteral("Twinsift"));
  QApplication::setApplicationVersion(QString::fromLatin1(twinsift::product::kVersion));
  // The user's language where a translation exists; English, the texts of the sources, otherwise.
  twinsift::translations::InstallTranslators(QLocale());

  QCommandLineParser parser;
  using twinsift::shell::CommandLineTexts;
  parser.setApplicationDescription(
      CommandLineTexts::tr("Finds duplicate files in the folders given."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(
      QStringLiteral("folders"),
      CommandLineTexts::tr("Folders to search (a file stands for its folder)."),
      CommandLineTexts::tr("[FOLDER...]"));
  parser.process(app);

  QSettings settings;
  twinsift::shell::MainWindow window;
  window.RememberWith(&settings);
  const QStringList given = parser.positionalArguments();
  if (!given.isEmpty()) {
    const twinsift::criteria::StartFolders start = twinsift::criteria::FoldersFromArguments(given);
    // The folders given replace the remembered ones; the search waits for Start Searching.
    if (!start.folders.empty()) window.UseFolders(start.folders);
    if (!start.missing.isEmpty()) {
      window.show();
      window.Ask().ShowMessage(QMessageBox::Critical,
                               twinsift::criteria::MissingFoldersText(start.missing));
    }
  }
  window.show();
  return QApplication::exec();
}
