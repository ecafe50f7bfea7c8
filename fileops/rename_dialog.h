// The Rename a File dialog: asks for a new name for one file.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace twinsift::fileops {

class RenameDialog : public QDialog {
  Q_OBJECT

 public:
  RenameDialog(const QString& full_path, const QString& file_name, QWidget* parent = nullptr);

  // True only when OK closed the dialog.
  bool Accepted() const { return result() == QDialog::Accepted; }
  // The name exactly as typed; checking it is the caller's job.
  QString NewName() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();


  QLabel* prompt_label_;
  QLineEdit* name_edit_;
  QPushButton* ok_button_;
  QPushButton* cancel_button_;
};

}  // namespace twinsift::fileops
