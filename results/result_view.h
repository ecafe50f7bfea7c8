// The result list's view: a flat list with grid lines, one sort direction for the whole header
// that flips at every click, and the model's stable sort.
#pragma once

#include <QTableView>

#include "results/result_model.h"

namespace twinsift::results {

// A table, not a tree: a tree keeps an item for every row and makes them all again at every
// reset, a million for a large result, where a table keeps only its row header's sizes. The
// table is made to look and answer like the flat list it replaces: whole rows selected, focus
// and hover on the whole row, no row or column headers of its own, keys that move by row.
class ResultView : public QTableView {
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

  // The row under the mouse, or -1: the delegate shows the whole row as hovered.
  int HoverRow() const { return hover_row_; }

  void doItemsLayout() override;

 protected:
  void changeEvent(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void scrollContentsBy(int dx, int dy) override;
  void updateGeometries() override;

 private:
  // Every row is as high as the delegate makes a row of this font and style.
  void FitRowHeight();
  void UpdateRow(int row);
  // Shows whole rows from the top, also at the end of the list, where a table would put the last
  // row at the bottom edge and cut the top one.
  void AlignTopRow();

  ResultModel* model_;
  Qt::SortOrder direction_ = Qt::AscendingOrder;
  int sort_column_ = -1;
  int hover_row_ = -1;
};

}  // namespace twinsift::results
