// Prompts with scripted answers for tests of the window's logic: each answer a test sets
// replaces one question; every question it leaves unset shows the real dialog.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>
#include <memory>

#include "shell/prompts.h"

namespace twinsift::testing {

// Lets a test answer the window's questions from code. Each override looks at its std::function
// member: when one is set it gets the arguments and its answer goes back unchanged, otherwise the
// base class handles the question. Scripted puts such an object into a window, or finds the one
// already there, so a test sets members on the returned reference before it triggers the action
// that asks.
class ScriptedPrompts : public shell::WindowPrompts {
 public:
  using WindowPrompts::WindowPrompts;

  // These start out empty, and an empty std::function tests false, which is what selects the real
  // dialog. Assigning nullptr to one later brings its dialog back. They are read at the moment of
  // the question, so a test may swap an answer between two actions.
  std::function<void(QDialog&)> runDialog;
  std::function<void(QMessageBox::Icon, const QString&)> showMessage;
  // Where a pointer is passed, the script answers in two parts: the return value, and whatever it
  // writes through the pointer. Nothing fills the pointed-to value for it.
  std::function<bool(fileops::DeleteOptions*)> askDeleteOptions;
  std::function<bool(bool copy, fileops::MoveCopyOptions*)> askMoveOptions;
  std::function<bool(const QString& full_path, const QString& name, QString* new_name)> askNewName;
  std::function<bool(const QString& question)> askToProceed;
  std::function<fileops::ErrorChoice(fileops::ActionKind, const fileops::Outcome&)> askOnSkip;
  std::function<fileops::Confirmation(fileops::ActionKind, const fileops::Outcome&)> askConfirm;
  std::function<void(const QString& summary, const QStringList& not_done)> showReport;
  std::function<QString(QString* chosen_filter)> askExportFile;
  std::function<QString(bool saving)> chooseSessionFile;
  std::function<void(const QString& summary, const QStringList& changed)> showChangedFiles;
  std::function<void(const QUrl&)> openUrl;
  std::function<void(const platform::PathString&)> showProperties;
  std::function<void()> playCompletionSound;

  // The base call is qualified with WindowPrompts:: here and in the other overrides. Without that,
  // the virtual call would come back to this same override and recurse without end.
  void RunDialog(QDialog& dialog) override {
    runDialog ? runDialog(dialog) : WindowPrompts::RunDialog(dialog);
  }
  void ShowMessage(QMessageBox::Icon icon, const QString& text) override {
    showMessage ? showMessage(icon, text) : WindowPrompts::ShowMessage(icon, text);
  }
  bool AskDeleteOptions(fileops::DeleteOptions* options) override {
    return askDeleteOptions ? askDeleteOptions(options) : WindowPrompts::AskDeleteOptions(options);
  }
  bool AskMoveOptions(bool copy, fileops::MoveCopyOptions* options) override {
    return askMoveOptions ? askMoveOptions(copy, options)
                          : WindowPrompts::AskMoveOptions(copy, options);
  }
  bool AskNewName(const QString& full_path, const QString& name, QString* new_name) override {
    return askNewName ? askNewName(full_path, name, new_name)
                      : WindowPrompts::AskNewName(full_path, name, new_name);
  }
  bool AskToProceed(const QString& question) override {
    return askToProceed ? askToProceed(question) : WindowPrompts::AskToProceed(question);
  }
  fileops::ErrorChoice AskOnSkip(fileops::ActionKind action,
                                 const fileops::Outcome& outcome) override {
    return askOnSkip ? askOnSkip(action, outcome) : WindowPrompts::AskOnSkip(action, outcome);
  }
  fileops::Confirmation Confirm(fileops::ActionKind action,
                                const fileops::Outcome& outcome) override {
    return askConfirm ? askConfirm(action, outcome) : WindowPrompts::Confirm(action, outcome);
  }
  void ShowReport(const QString& summary, const QStringList& not_done) override {
    showReport ? showReport(summary, not_done) : WindowPrompts::ShowReport(summary, not_done);
  }
  QString AskExportFile(QString* chosen_filter) override {
    return askExportFile ? askExportFile(chosen_filter)
                         : WindowPrompts::AskExportFile(chosen_filter);
  }
  QString ChooseSessionFile(bool saving) override {
    return chooseSessionFile ? chooseSessionFile(saving) : WindowPrompts::ChooseSessionFile(saving);
  }
  void ShowChangedFiles(const QString& summary, const QStringList& changed) override {
    showChangedFiles ? showChangedFiles(summary, changed)
                     : WindowPrompts::ShowChangedFiles(summary, changed);
  }
  void OpenUrl(const QUrl& url) override { openUrl ? openUrl(url) : WindowPrompts::OpenUrl(url); }
  void ShowProperties(const platform::PathString& path) override {
    showProperties ? showProperties(path) : WindowPrompts::ShowProperties(path);
  }
  void PlayCompletionSound() override {
    playCompletionSound ? playCompletionSound() : WindowPrompts::PlayCompletionSound();
  }
};

// The window's scripted prompts, given to it at the first call; the window owns them.
template <typename Window>
ScriptedPrompts& Scripted(Window& window) {
  // Prompts that are already scripted are returned as they are, so a later call keeps the answers
  // set through an earlier one. With another type the cast gives null and a new object is
  // installed.
  if (auto* scripted = dynamic_cast<ScriptedPrompts*>(&window.Ask())) return *scripted;
  auto prompts = std::make_unique<ScriptedPrompts>(&window, nullptr);
  // The reference is taken before the move, because prompts is null afterwards. It stays good only
  // as long as the window keeps these prompts.
  ScriptedPrompts& given = *prompts;
  window.SetPrompts(std::move(prompts));
  return given;
}

}  // namespace twinsift::testing
