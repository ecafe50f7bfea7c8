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

  // True only after OK; Cancel clears it, any other way of closing leaves it alone.
  bool Accepted() const { return accepted_; }
  DeleteOptions Options() const;

 private slots:
  void Button1Click();
  void Button2Click();

 private:
  bool accepted_ = false;

  QLabel* Image1;
  QLabel* Label1;
  QLabel* Label2;
  QCheckBox* CheckBox1;
  QCheckBox* CheckBox2;
  QGroupBox* GroupBox1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QPushButton* Button1;
  QPushButton* Button2;
};

}  // namespace twinsift::fileops
