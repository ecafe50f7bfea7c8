/*
 * Carries out the window's questions and notices with real dialogs, the desktop's services and the
 * completion sound. Most methods build a dialog on the stack, run it modally over owner_ and
 * return what was chosen, so nothing outlives the call. Those with an out parameter report through
 * the return value whether the answer counts.
 */
#include "shell/prompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>

#include "fileops/operation_dialogs.h"
#include "fileops/rename_dialog.h"
#include "gui_common/path_text.h"
#include "shell/completion_sound.h"
#include "shell/result_export.h"

namespace twinsift::shell {

namespace {

class PromptTexts {
  Q_DECLARE_TR_FUNCTIONS(twinsift::shell::PromptTexts)
};

}  // namespace

// Both pointers are kept but not owned, so the objects must outlive this one. sound may be null.
WindowPrompts::WindowPrompts(QWidget* owner, CompletionSound* sound)
    : owner_(owner), sound_(sound) {}

void WindowPrompts::RunDialog(QDialog& dialog) {
  dialog.exec();
}

void WindowPrompts::ShowMessage(QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, QStringLiteral("Twinsift"), text, QMessageBox::Ok, owner_);
  box.exec();
}

// options is written on Cancel too, so the caller must go by the return value before using it.
bool WindowPrompts::AskDeleteOptions(fileops::DeleteOptions* options) {
  fileops::DeleteDialog dialog(owner_);
  dialog.exec();
  *options = dialog.Options();
  return dialog.Accepted();
}

bool WindowPrompts::AskMoveOptions(bool copy, fileops::MoveCopyOptions* options) {
  fileops::MoveDialog dialog(copy, owner_);
  // Here options is input as well: the caller's values are what the dialog opens with.
  dialog.SetOptions(*options);
  dialog.exec();
  *options = dialog.Options();
  return dialog.Accepted();
}

// As with the options, new_name is filled even when the dialog was cancelled.
bool WindowPrompts::AskNewName(const QString& full_path, const QString& name, QString* new_name) {
  fileops::RenameDialog dialog(full_path, name, owner_);
  dialog.exec();
  *new_name = dialog.NewName();
  return dialog.Accepted();
}

bool WindowPrompts::AskToProceed(const QString& question) {
  // Closing the box without an answer is not Yes, so it counts as a refusal.
  return QMessageBox::question(owner_, QStringLiteral("Twinsift"), question) == QMessageBox::Yes;
}

fileops::WholeGroupsDialog::Answer WindowPrompts::AskKeepOne(
    const std::vector<fileops::Group>& groups, const std::vector<std::size_t>& which,
    fileops::ActionKind action, const fileops::KeepRule& rule) {
  fileops::WholeGroupsDialog dialog(groups, which, action, rule, owner_);
  // Goes through the virtual RunDialog, so a subclass that overrides it also gets this dialog.
  RunDialog(dialog);
  return dialog.Chosen();
}

fileops::ErrorChoice WindowPrompts::AskOnSkip(fileops::ActionKind action,
                                              const fileops::Outcome& outcome) {
  // The namespace is needed: the bare name would find this member, which hides the free function.
  return fileops::AskOnSkip(owner_, action, outcome);
}

fileops::Confirmation WindowPrompts::Confirm(fileops::ActionKind action,
                                             const fileops::Outcome& outcome) {
  return fileops::AskConfirm(owner_, action, outcome);
}

void WindowPrompts::ShowReport(const QString& summary, const QStringList& not_done) {
  // An empty list means everything was done, so the box is plain information without a details
  // section.
  QMessageBox box(not_done.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
                  QStringLiteral("Twinsift"), summary, QMessageBox::Ok, owner_);
  if (!not_done.isEmpty()) {
    box.setInformativeText(PromptTexts::tr("Every file not acted on is listed with its reason."));
    // The list goes into the details, which stay folded until asked for, so a long one does not
    // stretch the box.
    box.setDetailedText(not_done.join(QLatin1Char('\n')));
  }
  box.exec();
}

QString WindowPrompts::AskExportFile(QString* chosen_filter) {
  return QFileDialog::getSaveFileName(owner_, PromptTexts::tr("Export Result"), QDir::homePath(),
                                      ExportFilters(), chosen_filter);
}

QString WindowPrompts::ChooseSessionFile(bool saving) {
  // Built as an object because the static file dialog helpers take no default suffix.
  QFileDialog dialog(owner_,
                     saving ? PromptTexts::tr("Save Session As") : PromptTexts::tr("Load Session"),
                     QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                     PromptTexts::tr("Twinsift sessions (*.twinsift);;All files (*)"));
  dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // A name typed without an extension gets this one: "photos" is saved as "photos.twinsift".
  if (saving) dialog.setDefaultSuffix(QStringLiteral("twinsift"));
  if (dialog.exec() != QDialog::Accepted) return QString();
  // value(0) gives an empty string for an empty list, the same answer as a cancelled dialog.
  return dialog.selectedFiles().value(0);
}

void WindowPrompts::ShowChangedFiles(const QString& summary, const QStringList& changed) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Twinsift"), summary, QMessageBox::Ok,
                  owner_);
  box.setDetailedText(changed.join(QLatin1Char('\n')));
  box.exec();
}

void WindowPrompts::OpenUrl(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

void WindowPrompts::ShowProperties(const platform::PathString& path) {
  // Our own dialog is only the fallback for when the file manager did not take the request.
  if (fileops::ShowPropertiesThroughFileManager(gui_common::ShownPath(path))) return;
  fileops::PropertiesDialog dialog(path, owner_);
  RunDialog(dialog);
}

void WindowPrompts::PlayCompletionSound() {
  if (sound_ != nullptr) sound_->Play();
}

}  // namespace twinsift::shell
