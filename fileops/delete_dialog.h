// The Delete Marked Files dialog: a warning, two options and the delete method.
#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace twinsift::fileops {

struct DeleteOptions {
  bool YesToAll = false;
  bool RemoveEmptyDirectory = false;
  bool DeletePermanently = false;
  bool ToRecycleBin = false;
};

class DeleteDialog : public QDialog {
  Q_OBJECT

 public:
  explicit DeleteDialog(QWidget* parent = nullptr);

  // True only when OK closed the dialog.
  bool Accepted() const { return result() == QDialog::Accepted; }
  DeleteOptions Options() const;

 private:
  QLabel* warning_image_;
  QLabel* warning_label_;
  QLabel* advice_label_;
  QCheckBox* yes_to_all_box_;
  QCheckBox* remove_empty_box_;
  QGroupBox* method_group_;
  QRadioButton* permanent_radio_;
  QRadioButton* trash_radio_;
  QPushButton* ok_button_;
  QPushButton* cancel_button_;
};

}  // namespace twinsift::fileops
