// The Add Folder dialog: picks a folder (tree or typed path) and the row's size and date limits.
#pragma once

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
  explicit AddFolderDialog(QWidget* parent = nullptr);

  // True only after OK found an existing folder.
  bool Accepted() const { return accepted_; }
  AddFolderFields Fields() const;

  // Every message box goes through here, so tests can capture the texts instead of blocking.
  std::function<void(const QString&)> showWarning;

 private slots:
  void OnAllSizesToggled(bool checked);
  void OnAllDatesToggled(bool checked);
  void OnOk();
  void OnCancel();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Shows the message under the field it is about and puts the focus there; the dialog stays.
  void Refuse(QLabel* message, const QString& text, QWidget* field);
  void ColourMessages();

  bool accepted_ = false;

  QGroupBox* folderGroup;
  gui_common::FolderTree* tree_;
  QLineEdit* folderEdit;
  QCheckBox* subFoldersBox;
  QCheckBox* allSizesBox;
  QCheckBox* allDatesBox;
  QCheckBox* referenceCheck;
  QLabel* minSizeLabel;
  QLineEdit* minSizeEdit;
  QLabel* maxSizeLabel;
  QLineEdit* maxSizeEdit;
  QComboBox* sizeUnitBox;
  QLabel* minDateLabel;
  QDateEdit* minDatePicker;
  QLabel* maxDateLabel;
  QDateEdit* maxDatePicker;
  QPushButton* okButton;
  QPushButton* cancelButton;
  // Why OK did not close the dialog, under the field concerned; hidden once it is edited.
  QLabel* folderMessage;
  QLabel* sizeMessage;
  QLabel* dateMessage;
};

}  // namespace twinsift::criteria
