// The folders and files a search could not check, as the window lists them.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

#include "engine/not_checked.h"

namespace twinsift::results {

struct NotCheckedRow {
  QString path;  // decoded for display, control characters replaced
  QString reason;
  bool folder = false;
};

// One row per item, in the run's order.
std::vector<NotCheckedRow> NotCheckedRows(const std::vector<engine::NotChecked>& items);

// "1 folder was not checked.", "2 folders and 3 files were not checked."; empty for no rows.
QString NotCheckedSummaryText(const std::vector<NotCheckedRow>& rows);

// Two columns, the path and the reason; sorting keeps equal rows in their order.
class NotCheckedModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kPath = 0, kReason, kColumnCount };

  explicit NotCheckedModel(std::vector<NotCheckedRow> rows, QObject* parent = nullptr);

  const NotCheckedRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  // One "PATH<TAB>REASON" line per row, in the present order.
  QString CopyText() const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

 private:
  std::vector<NotCheckedRow> rows_;
};

}  // namespace twinsift::results
