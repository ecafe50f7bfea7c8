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

namespace twinsift::criteria {

class FolderTree;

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
  void AllSizecbxClick(bool checked);
  void AllDatecbxClick(bool checked);
  void BitBtn1Click();
  void BitBtn2Click();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  // Shows the message under the field it is about and puts the focus there; the dialog stays.
  void Refuse(QLabel* message, const QString& text, QWidget* field);
  void ColourMessages();

  bool accepted_ = false;

  QGroupBox* GroupBox1;
  FolderTree* tree_;
  QLineEdit* TntEdit1;
  QCheckBox* SubFoldercbx;
  QCheckBox* AllSizecbx;
  QCheckBox* AllDatecbx;
  QCheckBox* referenceCheck;
  QLabel* lblMinSize;
  QLineEdit* EdtMinSize;
  QLabel* lblMaxSize;
  QLineEdit* EdtMaxSize;
  QComboBox* SizeCmbBx;
  QLabel* lblMinDate;
  QDateEdit* MinDateTimePicker;
  QLabel* lblMaxDate;
  QDateEdit* MaxDateTimePicker;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  // Why OK did not close the dialog, under the field concerned; hidden once it is edited.
  QLabel* folderMessage;
  QLabel* sizeMessage;
  QLabel* dateMessage;
};

}  // namespace twinsift::criteria
