#include "criteria/criteria_model.h"

#include <QDate>

#include "criteria/criteria_rows.h"
#include "fs/size_text.h"
#include "gui_common/path_text.h"

namespace twinsift::criteria {

namespace {

const QString& NoLimit() {
  static const QString text = QStringLiteral("(No Limit)");
  return text;
}

QString YesNo(bool yes) {
  return yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

}  // namespace

CriteriaModel::CriteriaModel(QObject* parent) : QAbstractTableModel(parent) {}

void CriteriaModel::SetLocale(const QLocale& locale) {
  locale_ = locale;
  if (!rows_.empty()) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1), {Qt::DisplayRole});
  }
}

void CriteriaModel::Append(engine::CriteriaRow row) {
  const int at = rowCount();
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

void CriteriaModel::Remove(int index) {
  if (index < 0 || index >= rowCount()) return;
  beginRemoveRows({}, index, index);
  rows_.erase(rows_.begin() + index);
  endRemoveRows();
}

void CriteriaModel::Clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

int CriteriaModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CriteriaModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QString CriteriaModel::Text(const engine::CriteriaRow& row, int column) const {
  auto date = [this](const std::optional<engine::CivilDate>& d) {
    return d ? locale_.toString(QDate(d->year, d->month, d->day), QLocale::ShortFormat) : NoLimit();
  };
  switch (column) {
    case kFolder:
      return gui_common::ShownPath(row.folder.native());
    case kSubFolders:
      return YesNo(row.sub_folders);
    case kFileType:
      return QString::fromStdString(row.mask);
    case kMinSize:
      return QString::fromStdString(fs::SizeLimitText(row.min_size));
    case kMaxSize:
      return QString::fromStdString(fs::SizeLimitText(row.max_size));
    case kFromDate:
      return date(row.from_date);
    case kToDate:
      return date(row.to_date);
    case kReference:
      return YesNo(row.reference);
  }
  return {};
}

QVariant CriteriaModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const engine::CriteriaRow& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return Text(row, index.column());
    case Qt::TextAlignmentRole:
      if (index.column() == kSubFolders || index.column() == kReference) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
      }
      return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

QVariant CriteriaModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kTitles[kColumnCount] = {
      "Folder",    "Inc. Sub-Folder(s)", "File Type",   "Min. Size",
      "Max. Size", "From Filedate",      "To Filedate", "Reference"};
  if (section < 0 || section >= kColumnCount) return {};
  return QString::fromLatin1(kTitles[section]);
}

Qt::ItemFlags CriteriaModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == kFolder) flags |= Qt::ItemIsEditable;
  return flags;
}

bool CriteriaModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != kFolder || role != Qt::EditRole) return false;
  rows_[static_cast<std::size_t>(index.row())].folder = gui_common::NativePath(value.toString());
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

}  // namespace twinsift::criteria
