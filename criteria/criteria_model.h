// The criteria list: typed rows, shown as texts in the user's locale.
#pragma once

#include <QAbstractTableModel>
#include <QLocale>
#include <vector>

#include "engine/scan_limits.h"

namespace twinsift::criteria {

class CriteriaModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    kFolder,
    kSubFolders,
    kFileType,
    kMinSize,
    kMaxSize,
    kFromDate,
    kToDate,
    kReference,
    kColumnCount
  };

  explicit CriteriaModel(QObject* parent = nullptr);

  // Dates are shown in this locale's short format.
  void SetLocale(const QLocale& locale);

  void Append(engine::CriteriaRow row);
  void Remove(int index);
  void Clear();
  const std::vector<engine::CriteriaRow>& Rows() const { return rows_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Only the folder can be edited in place.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 private:
  QString Text(const engine::CriteriaRow& row, int column) const;

  std::vector<engine::CriteriaRow> rows_;
  QLocale locale_;
};

}  // namespace twinsift::criteria
