// The summary dialog shown when a search has completed.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QShowEvent;

namespace twinsift::results {

class ResultSummaryDialog : public QDialog {
  Q_OBJECT

 public:
  ResultSummaryDialog(const QString& label1, const QString& label2, QWidget* parent = nullptr);

  // A third line saying how many folders and files were not checked, and a button that asks for
  // their list. Without it the dialog stays as it always was.
  void AddNotCheckedLine(const QString& text);

  // Runs when the dialog is shown (its FormShow); the main window uses it to set every row's
  // check box from its record.
  std::function<void()> onShow;

 signals:
  void notCheckedRequested();

 protected:
  // Calls onShow once per show, then the base.
  void showEvent(QShowEvent* event) override;

 private:
  // The lines at their wrapped heights, the button row near the bottom, the dialog around them.
  void PlaceContents();

  QLabel* files_label_;
  QLabel* groups_label_;
  QDialogButtonBox* buttons_;
  QPushButton* ok_button_;
  QLabel* not_checked_label_ = nullptr;
  QPushButton* not_checked_button_ = nullptr;
};

}  // namespace twinsift::results
