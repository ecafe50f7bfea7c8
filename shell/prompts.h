// What the window asks of the person in front of it and hands to the desktop: its dialogs,
// message boxes, questions while an action runs, and the programs that open files. The window
// is given one; WindowPrompts shows the real dialogs, and a test may give a scripted one.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <vector>

#include "fileops/action_dialogs.h"
#include "fileops/actions.h"
#include "fileops/delete_dialog.h"
#include "fileops/move_dialog.h"

class QDialog;
class QUrl;
class QWidget;

namespace twinsift::shell {

class CompletionSound;

class Prompts {
 public:
  virtual ~Prompts() = default;

  // A modal dialog the window built (the summary, the notice, the options).
  virtual void RunDialog(QDialog& dialog) = 0;
  // A message box with the caption "Twinsift".
  virtual void ShowMessage(QMessageBox::Icon icon, const QString& text) = 0;

  // The file commands' dialogs; false when cancelled.
  virtual bool AskDeleteOptions(fileops::DeleteOptions* options) = 0;
  virtual bool AskMoveOptions(bool copy, fileops::MoveCopyOptions* options) = 0;
  virtual bool AskNewName(const QString& full_path, const QString& name, QString* new_name) = 0;
  // The one question before files are replaced by links.
  virtual bool AskToProceed(const QString& question) = 0;
  // Every copy of some groups is marked for an action that takes copies away.
  virtual fileops::WholeGroupsDialog::Answer AskKeepOne(const std::vector<fileops::Group>& groups,
                                                        const std::vector<std::size_t>& which,
                                                        fileops::ActionKind action,
                                                        const fileops::KeepRule& rule) = 0;
  // While an action runs: a file not acted on (Skip, Skip All, Stop), and each file before it
  // is acted on when "Yes to All" is off.
  virtual fileops::ErrorChoice AskOnSkip(fileops::ActionKind action,
                                         const fileops::Outcome& outcome) = 0;
  virtual fileops::Confirmation Confirm(fileops::ActionKind action,
                                        const fileops::Outcome& outcome) = 0;
  // The end of an action: its summary and every file not acted on, with the reason.
  virtual void ShowReport(const QString& summary, const QStringList& not_done) = 0;

  // The file to export the result to, and the filter chosen; empty when cancelled.
  virtual QString AskExportFile(QString* chosen_filter) = 0;
  // The session file to load or to save to; empty when cancelled.
  virtual QString ChooseSessionFile(bool saving) = 0;
  // After a session is loaded: the files that changed on disk since it was saved.
  virtual void ShowChangedFiles(const QString& summary, const QStringList& changed) = 0;

  // Hand-offs to the desktop.
  virtual void OpenUrl(const QUrl& url) = 0;
  virtual void ShowProperties(const platform::PathString& path) = 0;
  virtual void PlayCompletionSound() = 0;
};

// The real dialogs, each modal over owner.
class WindowPrompts : public Prompts {
 public:
  WindowPrompts(QWidget* owner, CompletionSound* sound);

  void RunDialog(QDialog& dialog) override;
  void ShowMessage(QMessageBox::Icon icon, const QString& text) override;
  bool AskDeleteOptions(fileops::DeleteOptions* options) override;
  bool AskMoveOptions(bool copy, fileops::MoveCopyOptions* options) override;
  bool AskNewName(const QString& full_path, const QString& name, QString* new_name) override;
  bool AskToProceed(const QString& question) override;
  fileops::WholeGroupsDialog::Answer AskKeepOne(const std::vector<fileops::Group>& groups,
                                                const std::vector<std::size_t>& which,
                                                fileops::ActionKind action,
                                                const fileops::KeepRule& rule) override;
  fileops::ErrorChoice AskOnSkip(fileops::ActionKind action,
                                 const fileops::Outcome& outcome) override;
  fileops::Confirmation Confirm(fileops::ActionKind action,
                                const fileops::Outcome& outcome) override;
  void ShowReport(const QString& summary, const QStringList& not_done) override;
  QString AskExportFile(QString* chosen_filter) override;
  QString ChooseSessionFile(bool saving) override;
  void ShowChangedFiles(const QString& summary, const QStringList& changed) override;
  void OpenUrl(const QUrl& url) override;
  void ShowProperties(const platform::PathString& path) override;
  void PlayCompletionSound() override;

 protected:
  QWidget* Owner() const { return owner_; }

 private:
  QWidget* owner_;
  CompletionSound* sound_;
};

}  // namespace twinsift::shell
