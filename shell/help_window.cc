#include "shell/help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "resources/resources.h"
#include "shell/product_info.h"
#include "twinsift/install_dirs.h"

namespace twinsift::shell {

QString MissingHelpText() {
  // The blank at the end is part of the program's message.
  return HelpWindow::tr("Missing \"%1\" online-help file. ")
      .arg(QLatin1String(product::kHelpFileName));
}

HelpWindow::HelpWindow(const QString& manual_path, QWidget* parent)
    // A window of its own: the user reads the manual beside the main window and works on.
    : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(tr("Twinsift Help"));
  setWindowIcon(resources::Icon(QStringLiteral("twinsift")));
  setAttribute(Qt::WA_DeleteOnClose);
  // Wide enough for the screenshots of the manual at their own size.
  resize(1020, 720);

  Browser_ = new QTextBrowser(this);
  Browser_->setObjectName(QStringLiteral("HelpBrowser"));
  // Web addresses go to the user's browser; links inside the manual stay here.
  Browser_->setOpenExternalLinks(true);
  const QFileInfo manual(manual_path);
  Browser_->setSearchPaths({manual.absolutePath()});
  Browser_->setSource(QUrl::fromLocalFile(manual.absoluteFilePath()));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Browser_);
}

HelpLauncher::HelpLauncher(QWidget* message_owner, QString help_folder,
                           QStringList installed_folders)
    : showMessage([message_owner](const QString& text) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Twinsift"), text, QMessageBox::Ok,
                        message_owner);
        box.exec();
      }),
      help_folder_(std::move(help_folder)),
      installed_folders_(std::move(installed_folders)) {}

HelpLauncher::~HelpLauncher() {
  // A help window has no parent; left open it would keep the program running.
  CloseAll();
}

QStringList InstalledHelpFolders() {
  return {QCoreApplication::applicationDirPath() + QLatin1Char('/') +
              QLatin1String(build::kDocDirFromBinDir),
          QLatin1String(build::kInstalledDocDir)};
}

QString HelpLauncher::ManualPath() const {
  const QString file = QLatin1Char('/') + QLatin1String(product::kHelpFileName);
  // The build tree keeps the manual beside the executable; that copy wins over an installed one.
  const QString beside =
      (help_folder_.isEmpty() ? QCoreApplication::applicationDirPath() : help_folder_) + file;
  if (QFileInfo(beside).isFile()) return beside;
  for (const QString& folder : installed_folders_) {
    const QString path = QDir::cleanPath(folder + file);
    if (QFileInfo(path).isFile()) return path;
  }
  return beside;
}

void HelpLauncher::OnManual() {
  const QString path = ManualPath();
  // Checked every time: the manual may have been removed since the window was first opened.
  if (!QFileInfo(path).isFile()) {
    if (showMessage) showMessage(MissingHelpText());
    return;
  }
  if (!window_) window_ = new HelpWindow(path);
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void HelpLauncher::CloseAll() {
  if (window_) window_->close();
}

}  // namespace twinsift::shell
