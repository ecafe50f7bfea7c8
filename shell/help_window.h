// The user manual: a window of the program that shows the HTML manual, found beside the
// executable or in the installed documentation folder, and the launcher behind "&Contents" that
// opens, raises and closes it.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QTextBrowser;

namespace twinsift::shell {

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows the HTML file at manual_path; pictures and links are resolved relative to it.
  explicit HelpWindow(const QString& manual_path, QWidget* parent = nullptr);

  QTextBrowser* Browser() const { return Browser_; }

 private:
  QTextBrowser* Browser_;
};

// The installed documentation folder, seen from the executable and as configured.
QStringList InstalledHelpFolders();

class HelpLauncher {
 public:
  // message_owner owns the missing-file message box. help_folder replaces the folder of the
  // executable where the manual is looked for first, installed_folders the places looked at
  // after it; tests point them at folders of their own.
  explicit HelpLauncher(QWidget* message_owner = nullptr, QString help_folder = {},
                        QStringList installed_folders = InstalledHelpFolders());
  ~HelpLauncher();
  HelpLauncher(const HelpLauncher&) = delete;
  HelpLauncher& operator=(const HelpLauncher&) = delete;

  // "&Contents": shows the manual, or says that it is missing.
  void OnManual();
  // Closes every help window; the main window calls it when it shuts down.
  void CloseAll();

  // The first of the places looked at that holds the manual; the first place when none does.
  QString ManualPath() const;
  // The open help window, or none.
  HelpWindow* Window() const { return window_; }

  // Shows the missing-file message (caption "Twinsift", error icon); tests replace it.
  std::function<void(const QString&)> showMessage;

 private:
  QString help_folder_;
  QStringList installed_folders_;
  QPointer<HelpWindow> window_;
};

// The text of the message shown when the manual is missing.
QString MissingHelpText();

}  // namespace twinsift::shell
