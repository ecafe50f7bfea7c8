// The Add Folder dialog: picks a folder (tree or typed path) and the row's size and date limits.
#pragma once

#include <QDate>
#include <QDialog>
#include <functional>

#include "criteria/criteria_rows.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace twinsift::gui_common {
class FolderTree;
}

namespace twinsift::criteria {

class AddFolderDialog : public QDialog {
  Q_OBJECT

 public:
  // Both date pickers start on today.
  explicit AddFolderDialog(QWidget* parent = nullptr, QDate today = QDate::currentDate());

  // True only after OK found an existing folder.
  bool Accepted() const { return result() == QDialog::Accepted; }
  AddFolderFields Fields() const;

  // Every message box goes through here, so tests can capture the texts instead of blocking.
  std::function<void(const QString&)> showWarning;

 private slots:
  void OnAllSizesToggled(bool checked);
  void OnAllDatesToggled(bool checked);
  void OnOk();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Shows the message under the field it is about and puts the focus there; the dialog stays.
  void Refuse(QLabel* message, const QString& text, QWidget* field);
  void ColourMessages();


  QGroupBox* folder_group_;
  gui_common::FolderTree* tree_;
  QLineEdit* folder_edit_;
  QCheckBox* sub_folders_box_;
  QCheckBox* all_sizes_box_;
  QCheckBox* all_dates_box_;
  QCheckBox* reference_check_;
  QLabel* min_size_label_;
  QLineEdit* min_size_edit_;
  QLabel* max_size_label_;
  QLineEdit* max_size_edit_;
  QComboBox* size_unit_box_;
  QLabel* min_date_label_;
  QDateEdit* min_date_picker_;
  QLabel* max_date_label_;
  QDateEdit* max_date_picker_;
  QPushButton* ok_button_;
  QPushButton* cancel_button_;
  // Why OK did not close the dialog, under the field concerned; hidden once it is edited.
  QLabel* folder_message_;
  QLabel* size_message_;
  QLabel* date_message_;
};

}  // namespace twinsift::criteria
