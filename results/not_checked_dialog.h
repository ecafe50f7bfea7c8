// Lists the folders and files a search could not check, with the reason for each.
#pragma once

#include <QDialog>
#include <vector>

#include "results/not_checked_list.h"

class QLabel;
class QPushButton;
class QTableView;

namespace twinsift::results {

class NotCheckedDialog : public QDialog {
  Q_OBJECT

 public:
  explicit NotCheckedDialog(std::vector<NotCheckedRow> rows, QWidget* parent = nullptr);

  NotCheckedModel* Model() const { return model_; }

 protected:
  // Gives the reasons the room they need once the list has its width, and the path the rest.
  void showEvent(QShowEvent* event) override;

 private:
  void CopyList();

  NotCheckedModel* model_;
  QLabel* summary_label_;
  QTableView* list_;
  QPushButton* copy_button_;
  QPushButton* close_button_;
  int reason_width_ = 0;
  bool columns_placed_ = false;
};

}  // namespace twinsift::results
