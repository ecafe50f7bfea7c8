/*
 * Keeps the typed criteria rows in a vector and turns them into table cells on demand. Text
 * requests reach data(), which hands them to Text(), so a row is stored once as values and its
 * wording is built anew in the current locale at each request. Append, Remove and Clear wrap their
 * vector changes in Qt's begin and end calls, which keeps attached views in step. An in-place edit
 * comes back through setData, which writes the folder alone.
 */
#include "criteria/criteria_model.h"

#include <QDate>

#include "criteria/criteria_rows.h"
#include "fs/size_text.h"
#include "gui_common/path_text.h"

namespace twinsift::criteria {

namespace {

QString NoLimit() {
  return CriteriaModel::tr("(No Limit)");
}

QString YesNo(bool yes) {
  return yes ? CriteriaModel::tr("Yes") : CriteriaModel::tr("No");
}

}  // namespace

CriteriaModel::CriteriaModel(QObject* parent) : QAbstractTableModel(parent) {}

void CriteriaModel::SetLocale(const QLocale& locale) {
  locale_ = locale;
  // An empty table has no valid corner cells to name in dataChanged.
  if (!rows_.empty()) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1), {Qt::DisplayRole});
  }
}

void CriteriaModel::Append(engine::CriteriaRow row) {
  // Read before the row is added: with 3 rows present, the new one is announced as first and last
  // row 3.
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
  // Table cells have no children, so a valid parent must report no rows.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CriteriaModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QString CriteriaModel::Text(const engine::CriteriaRow& row, int column) const {
  auto date = [this](const std::optional<engine::CivilDate>& d) {
    return d ? locale_.toString(QDate(d->year, d->month, d->day), QLocale::ShortFormat) : NoLimit();
  };
  // The limit itself in the sizes' own notation; no limit in the user's language.
  auto size = [](const std::optional<std::int64_t>& bytes) {
    // A stored limit of zero or less reads the same as an absent one.
    return bytes && *bytes > 0 ? QString::fromStdString(fs::SizeLimitText(bytes)) : NoLimit();
  };
  switch (column) {
    case kFolder:
      return gui_common::ShownPath(row.folder.native());
    case kSubFolders:
      return YesNo(row.sub_folders);
    case kFileType:
      return QString::fromStdString(row.mask);
    case kMinSize:
      return size(row.min_size);
    case kMaxSize:
      return size(row.max_size);
    case kFromDate:
      return date(row.from_date);
    case kToDate:
      return date(row.to_date);
    case kReference:
      return YesNo(row.reference);
  }
  // Reached for a column outside the enum, which gives an empty text.
  return {};
}

QVariant CriteriaModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const engine::CriteriaRow& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    // The editor opens with the same text the cell shows; setData turns the edited text back into
    // a native path.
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
  // The titles must stay in the order of the Column enum. QT_TR_NOOP only marks them for
  // translation; tr() below looks them up at each call, so the static array can hold the
  // untranslated texts.
  static const char* const kTitles[kColumnCount] = {
      QT_TR_NOOP("Folder"),      QT_TR_NOOP("Inc. Sub-Folder(s)"), QT_TR_NOOP("File Type"),
      QT_TR_NOOP("Min. Size"),   QT_TR_NOOP("Max. Size"),          QT_TR_NOOP("From Filedate"),
      QT_TR_NOOP("To Filedate"), QT_TR_NOOP("Reference")};
  if (section < 0 || section >= kColumnCount) return {};
  return tr(kTitles[section]);
}

Qt::ItemFlags CriteriaModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // Views open an editor only on cells with this flag, so setData's refusal of other columns
  // matches what the user can reach.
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
