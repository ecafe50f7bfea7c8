// The result list's view: a flat list with grid lines, one sort direction for the whole header
// that flips at every click, and the model's stable sort.
#pragma once

#include <QTreeView>

#include "results/result_model.h"

namespace twinsift::results {

class ResultView : public QTreeView {
  Q_OBJECT

 public:
  explicit ResultView(ResultModel* model, QWidget* parent = nullptr);

  ResultModel* Model() const { return model_; }
  Qt::SortOrder Direction() const { return direction_; }

  // A header click: the clicked column becomes the sort column and the direction flips.
  void SortByColumn(int column);
  // Sorts by column in that order; -1 leaves the list in group order.
  void SortBy(int column, Qt::SortOrder order);
  int SortColumn() const { return sort_column_; }
  // New records come in group order; the column last sorted by sorts them again.
  void SortNewRecords();

 protected:
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;

 private:
  ResultModel* model_;
  Qt::SortOrder direction_ = Qt::AscendingOrder;
  int sort_column_ = -1;
};

}  // namespace twinsift::results
