/*
 * Turns the engine's unchecked items into display rows, words a summary sentence from them, and
 * serves them to a view as a sortable table. NotCheckedRows replaces control characters in each
 * path before it is stored, and CopyText relies on that when it joins path and reason with a tab.
 * Sorting reorders the model's own rows, so data and CopyText both follow the order chosen last.
 */
#include "results/not_checked_list.h"

#include <QCoreApplication>
#include <algorithm>
#include <numeric>

#include "gui_common/path_text.h"

namespace twinsift::results {

namespace {

// A tab or line break in a name would split the copied line; the list shows one line per item.
QString Displayed(const platform::PathString& path) {
  QString text = gui_common::ShownPath(path);
  for (QChar& c : text) {
    // Swaps one character for one, so the text keeps its length: a tab between "a" and "b" becomes
    // a single U+FFFD.
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QChar::ReplacementCharacter;
  }
  return text;
}

// The context of the summary of what was not checked.
class NotCheckedTexts {
  Q_DECLARE_TR_FUNCTIONS(twinsift::results::NotCheckedTexts)
};

int ComparePaths(const QString& a, const QString& b) {
  // Case decides only between paths that are otherwise equal: "readme" and "Readme" fold to the
  // same text, and the second comparison then puts "Readme" first. Zero is left for identical
  // paths.
  const int folded = a.compare(b, Qt::CaseInsensitive);
  return folded != 0 ? folded : a.compare(b, Qt::CaseSensitive);
}

}  // namespace

std::vector<NotCheckedRow> NotCheckedRows(const std::vector<engine::NotChecked>& items) {
  std::vector<NotCheckedRow> rows;
  rows.reserve(items.size());
  for (const engine::NotChecked& item : items) {
    rows.push_back(
        {Displayed(item.path), QString::fromStdString(engine::ReasonText(item)), item.IsFolder()});
  }
  return rows;
}

QString NotCheckedSummaryText(const std::vector<NotCheckedRow>& rows) {
  const auto folders = static_cast<std::size_t>(
      std::count_if(rows.begin(), rows.end(), [](const NotCheckedRow& r) { return r.folder; }));
  // Cannot wrap below zero, since folders counts a subset of the same rows.
  const std::size_t files = rows.size() - folders;
  // Whole sentences for each case, so a language may word its own numbers and verbs.
  const QString folder_count = QString::number(folders);
  const QString file_count = QString::number(files);
  if (folders > 0 && files > 0) {
    if (folders == 1 && files == 1)
      return NotCheckedTexts::tr("%1 folder and %2 file were not checked.")
          .arg(folder_count, file_count);
    if (folders == 1)
      return NotCheckedTexts::tr("%1 folder and %2 files were not checked.")
          .arg(folder_count, file_count);
    if (files == 1)
      return NotCheckedTexts::tr("%1 folders and %2 file were not checked.")
          .arg(folder_count, file_count);
    return NotCheckedTexts::tr("%1 folders and %2 files were not checked.")
        .arg(folder_count, file_count);
  }
  if (folders > 0) {
    return folders == 1 ? NotCheckedTexts::tr("%1 folder was not checked.").arg(folder_count)
                        : NotCheckedTexts::tr("%1 folders were not checked.").arg(folder_count);
  }
  if (files > 0) {
    return files == 1 ? NotCheckedTexts::tr("%1 file was not checked.").arg(file_count)
                      : NotCheckedTexts::tr("%1 files were not checked.").arg(file_count);
  }
  // Reached only without rows: files is what folders leaves of the total, so both are zero here.
  return {};
}

NotCheckedModel::NotCheckedModel(std::vector<NotCheckedRow> rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(std::move(rows)) {}

QString NotCheckedModel::CopyText() const {
  QString text;
  for (const NotCheckedRow& row : rows_) {
    text += row.path + QLatin1Char('\t') + row.reason + QLatin1Char('\n');
  }
  return text;
}

int NotCheckedModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int NotCheckedModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant NotCheckedModel::data(const QModelIndex& index, int role) const {
  // Row indexes the vector without a check, so a row past the end has to be turned away first.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const NotCheckedRow& row = Row(index.row());
  const QString& text = index.column() == kPath ? row.path : row.reason;
  // The path is elided in the list; the tip shows it whole.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return text;
  return {};
}

QVariant NotCheckedModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kPath:
      return tr("Folder or file");
    case kReason:
      return tr("Reason");
    default:
      return {};
  }
}

void NotCheckedModel::sort(int column, Qt::SortOrder order) {
  // Any other column, such as the -1 a view uses for no sort column, leaves the present order
  // alone.
  if (column != kPath && column != kReason) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Holds, for each new position, the old row that moves there; new_row below is the inverse.
  // Paths c, a, b sorted ascending give order_of {1, 2, 0} and new_row {2, 0, 1}: the old row 0
  // ends up last.
  std::vector<int> order_of(rows_.size());
  std::iota(order_of.begin(), order_of.end(), 0);
  auto compare = [&](int a, int b) {
    const NotCheckedRow& x = rows_[static_cast<std::size_t>(a)];
    const NotCheckedRow& y = rows_[static_cast<std::size_t>(b)];
    int c = column == kReason ? x.reason.compare(y.reason) : 0;
    if (c == 0) c = ComparePaths(x.path, y.path);
    // Descending order flips the test instead of reversing the result, so equal rows yield false
    // both ways. That keeps the strict ordering std::stable_sort needs and leaves equal rows in
    // their earlier order.
    return order == Qt::AscendingOrder ? c < 0 : c > 0;
  };
  std::stable_sort(order_of.begin(), order_of.end(), compare);

  std::vector<NotCheckedRow> sorted;
  sorted.reserve(rows_.size());
  std::vector<int> new_row(rows_.size());
  for (std::size_t i = 0; i < order_of.size(); ++i) {
    // The move may empty the strings in rows_, so the sort, whose comparison reads them, has to be
    // finished by now.
    sorted.push_back(std::move(rows_[static_cast<std::size_t>(order_of[i])]));
    new_row[static_cast<std::size_t>(order_of[i])] = static_cast<int>(i);
  }
  rows_ = std::move(sorted);
  // Keep the selection and the current row on the same items.
  const QModelIndexList old_indexes = persistentIndexList();
  QModelIndexList new_indexes;
  new_indexes.reserve(old_indexes.size());
  for (const QModelIndex& old : old_indexes) {
    new_indexes << index(new_row[static_cast<std::size_t>(old.row())], old.column());
  }
  // Has to come between the two layout signals: views store their selection as persistent indexes
  // on the first and read them back on the second.
  changePersistentIndexList(old_indexes, new_indexes);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace twinsift::results
