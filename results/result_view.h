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

  void doItemsLayout() override;
  void reset() override;

 protected:
  bool event(QEvent* event) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;

 private:
  ResultModel* model_;
  Qt::SortOrder direction_ = Qt::AscendingOrder;
  int sort_column_ = -1;
  // QTreeView keeps an item for every row and makes them all again at every layout: a million
  // after each sort. In this flat list (no row hidden, spanned or expanded) a sort leaves every
  // item as it was, row i's item being row i, so a layout that only follows sorts keeps them and
  // does the rest of QTreeView's layout. laid_out_rows_ holds the rows of the last full layout,
  // or -1 when anything since may have changed the items (a reset, rows or columns coming or
  // going, another kind of layout change, a new font or style).
  int laid_out_rows_ = -1;
  bool sorted_since_layout_ = false;
};

}  // namespace twinsift::results
