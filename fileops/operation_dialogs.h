// The window's side of the file-operation layer: its questions as message boxes, its progress
// as a progress window, and the program's own file-properties dialog.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include "fileops/file_operation.h"

class QProgressDialog;

namespace twinsift::fileops {

class QtOperationUi : public FileOperationUi {
 public:
  explicit QtOperationUi(QWidget* owner) : owner_(owner) {}
  ~QtOperationUi() override;

  Answer Confirm(const std::string& question) override;
  Answer ConfirmMakeFolder(const platform::PathString& folder) override;
  void ProgressBegin(const std::string& title) override;
  void ProgressUpdate(double fraction) override;
  void ProgressEnd() override;

 private:
  QWidget* owner_;
  QPointer<QProgressDialog> progress_;
};

// "System Error.  Code: %d.\n%s": the error number and the system's text for it.
QString SystemErrorText(int error_code);

// Name, folder, size, type, modified, permissions and owner of one file, for desktops without a
// file manager that shows properties.
class PropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  PropertiesDialog(const platform::PathString& path, QWidget* parent = nullptr);
};

// Asks the desktop's file manager to show the file's properties; false when none answers.
bool ShowPropertiesThroughFileManager(const QString& path);

// Files the desktop would run rather than open: ".exe" in any case, a regular file with an
// execute bit, and ".desktop" launchers.
bool WouldRunRatherThanOpen(const platform::PathString& path);

}  // namespace twinsift::fileops
