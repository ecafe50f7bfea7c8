#include "results/result_model.h"

#include <QColor>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "fs/path_utils.h"
#include "fs/size_text.h"

namespace twinsift::results {

namespace {

// The context of the status bar's and the summary's counts.
class SummaryTexts {
  Q_DECLARE_TR_FUNCTIONS(twinsift::results::SummaryTexts)
};

QString Text(const engine::PathString& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The local date and wall-clock time of a file time, cut to whole seconds.
std::pair<QDate, QTime> LocalDateAndTime(platform::FileTime time) {
  const QDateTime local = QDateTime::fromSecsSinceEpoch(time.seconds, Qt::LocalTime);
  return {local.date(), local.time()};
}

// Sort key of a text column: UTF-16 with only a to z folded, so "JPG" equals "jpg" while
// letters outside A to Z keep their case.
std::u16string FoldedKey(const engine::PathString& bytes) {
  const QString text = Text(bytes);
  std::u16string key(reinterpret_cast<const char16_t*>(text.utf16()),
                     static_cast<std::size_t>(text.size()));
  for (char16_t& c : key) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  return key;
}

int CompareKeys(const std::u16string& a, const std::u16string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

template <typename T>
int Sign(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

int CompareTimes(platform::FileTime a, platform::FileTime b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// Stable: rows of equal rank keep their order. One counting pass instead of a comparison sort,
// since a million rows hold far fewer ranks than rows.
void OrderByRank(const std::vector<std::uint32_t>& rank_of_row, std::uint32_t ranks,
                 bool descending, std::vector<std::size_t>* order) {
  std::vector<std::size_t> start(static_cast<std::size_t>(ranks) + 1, 0);
  for (std::uint32_t r : rank_of_row) ++start[(descending ? ranks - 1 - r : r) + 1];
  for (std::size_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
  for (std::size_t row = 0; row < rank_of_row.size(); ++row) {
    const std::uint32_t r = rank_of_row[row];
    (*order)[start[descending ? ranks - 1 - r : r]++] = row;
  }
}

// An order-keeping unsigned image of a signed value, for the radix passes.
std::uint64_t Unsigned(std::int64_t v) {
  return static_cast<std::uint64_t>(v) ^ (std::uint64_t{1} << 63);
}

// Stable LSD radix sort of *order by keys given least significant first; each key is taken
// 16 bits at a time and a digit every row shares is skipped.
void RadixOrder(const std::vector<std::vector<std::uint64_t>>& keys_low_to_high, bool descending,
                std::vector<std::size_t>* order) {
  // Each key travels with its row, so the passes read memory in order.
  struct Keyed {
    std::uint64_t key;
    std::size_t row;
  };
  const std::size_t n = order->size();
  std::vector<Keyed> items(n), next(n);
  std::vector<std::size_t> count(65537);
  for (const std::vector<std::uint64_t>& keys : keys_low_to_high) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t row = (*order)[i];
      items[i] = {descending ? ~keys[row] : keys[row], row};
    }
    for (int shift = 0; shift < 64; shift += 16) {
      std::fill(count.begin(), count.end(), 0);
      auto digit = [shift](const Keyed& k) {
        return static_cast<std::size_t>((k.key >> shift) & 0xffff);
      };
      for (const Keyed& k : items) ++count[digit(k) + 1];
      if (count[digit(items[0]) + 1] == n) continue;
      for (std::size_t d = 1; d < count.size(); ++d) count[d] += count[d - 1];
      for (const Keyed& k : items) next[count[digit(k)]++] = k;
      items.swap(next);
    }
    for (std::size_t i = 0; i < n; ++i) (*order)[i] = items[i].row;
  }
}

const engine::PathString& TextField(const engine::DuplicateFile& r, int column) {
  return column == ResultModel::kFileName ? r.FileName
         : column == ResultModel::kExt    ? r.Ext
                                          : r.Folder;
}

}  // namespace

fs::NumberLocale NumberFormatOf(const QLocale& locale) {
  return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultModel::SetRecords(Records records) {
  if (records) {
    for (engine::DuplicateFile& r : *records) r.Marked = 0;
  }
  Bind(std::move(records));
}

void ResultModel::RebindRecords(Records records) {
  Bind(std::move(records));
  emit marksChanged();
}

void ResultModel::Bind(Records records) {
  beginResetModel();
  records_ = records ? std::move(records) : std::make_shared<std::vector<engine::DuplicateFile>>();
  rows_.clear();
  rows_.resize(records_->size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    engine::DuplicateFile& r = (*records_)[i];
    if (r.Reference) r.Marked = 0;
    rows_[i].index = static_cast<std::int64_t>(i);
    rows_[i].checked = r.Marked == 1;
    rows_[i].reference = r.Reference;
  }
  endResetModel();
}

void ResultModel::Clear() {
  beginResetModel();
  rows_.clear();
  rows_.shrink_to_fit();
  records_ = std::make_shared<std::vector<engine::DuplicateFile>>();
  endResetModel();
}

int ResultModel::RowOfRecord(std::int64_t index) const {
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (rows_[row].index == index) return static_cast<int>(row);
  }
  return -1;
}

const engine::DuplicateFile& ResultModel::Record(int row) const {
  return (*records_)[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)].index)];
}

void ResultModel::SetChecked(int row, bool checked) {
  Row& r = rows_[static_cast<std::size_t>(row)];
  if (checked && Record(row).Reference) return;
  if (r.checked == checked) return;
  r.checked = checked;
  (*records_)[static_cast<std::size_t>(r.index)].Marked = checked ? 1 : 0;
  const QModelIndex cell = index(row, kFileName);
  emit dataChanged(cell, cell, {Qt::CheckStateRole});
  emit marksChanged();
}

void ResultModel::SetCode(int row, std::uint8_t code) {
  rows_[static_cast<std::size_t>(row)].code = code;
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1), {Qt::ForegroundRole});
}

void ResultModel::NotifyAllChecks() {
  if (!rows_.empty()) {
    emit dataChanged(index(0, kFileName), index(static_cast<int>(rows_.size()) - 1, kFileName),
                     {Qt::CheckStateRole});
  }
  emit marksChanged();
}

void ResultModel::MarkAll() {
  for (Row& r : rows_) {
    if ((*records_)[static_cast<std::size_t>(r.index)].Reference) continue;
    r.checked = true;
    (*records_)[static_cast<std::size_t>(r.index)].Marked = 1;
  }
  NotifyAllChecks();
}

void ResultModel::MarkRows(const std::vector<int>& rows) {
  for (int row : rows) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    if ((*records_)[static_cast<std::size_t>(r.index)].Reference) continue;
    r.checked = true;
    (*records_)[static_cast<std::size_t>(r.index)].Marked = 1;
  }
  NotifyAllChecks();
}

void ResultModel::InvertMarks() {
  for (Row& r : rows_) {
    if ((*records_)[static_cast<std::size_t>(r.index)].Reference) continue;
    r.checked = !r.checked;
    (*records_)[static_cast<std::size_t>(r.index)].Marked = r.checked ? 1 : 0;
  }
  NotifyAllChecks();
}

void ResultModel::ClearMarks() {
  for (Row& r : rows_) {
    r.checked = false;
    (*records_)[static_cast<std::size_t>(r.index)].Marked = 0;
  }
  NotifyAllChecks();
}

int ResultModel::RemoveChecked() {
  const auto removed =
      std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.checked; });
  if (removed == 0) {
    emit marksChanged();
    return 0;
  }
  // One reset instead of a removal per row: scattered removals from a long list cost a pass
  // over the view each.
  beginResetModel();
  for (const Row& r : rows_) {
    if (r.checked) (*records_)[static_cast<std::size_t>(r.index)].Marked = 0;
  }
  rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.checked; }),
              rows_.end());
  endResetModel();
  emit marksChanged();
  return static_cast<int>(removed);
}

MarkStatistics ResultModel::Statistics() const {
  MarkStatistics s;
  s.total = static_cast<std::int64_t>(rows_.size());
  for (const Row& r : rows_) {
    if (!r.checked) continue;
    ++s.marked;
    s.bytes += (*records_)[static_cast<std::size_t>(r.index)].Size;
  }
  return s;
}

int ResultModel::CompareRecords(const engine::DuplicateFile& a, const engine::DuplicateFile& b,
                                int column) {
  switch (column) {
    case kFileName:
    case kExt:
    case kFolder:
      return CompareKeys(FoldedKey(TextField(a, column)), FoldedKey(TextField(b, column)));
    case kSize:
      return Sign(a.Size, b.Size);
    case kModified:
      return CompareTimes(a.Modified, b.Modified);
    case kGroup:
      return Sign(a.Group, b.Group);
    default:
      return 0;
  }
}

void ResultModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnCount || rows_.empty()) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const std::size_t n = rows_.size();
  std::vector<std::size_t> order_of(n);
  std::iota(order_of.begin(), order_of.end(), std::size_t{0});
  const bool descending = order == Qt::DescendingOrder;
  // Keys are read in record order, which is memory order; rows, once sorted, would visit the
  // records at random.
  const std::vector<engine::DuplicateFile>& records = *records_;
  auto record_of = [this](std::size_t row) { return static_cast<std::size_t>(rows_[row].index); };
  if (column <= kFolder) {
    // Rank each distinct text once (folders repeat a lot), then sort the rows by rank.
    std::unordered_map<std::string_view, std::uint32_t> ids;
    ids.reserve(column == kFolder ? records.size() / 4 : records.size());
    std::vector<std::string_view> distinct;
    std::vector<std::uint32_t> id_of_record(records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
      const engine::PathString& text = TextField(records[r], column);
      auto [it, added] =
          ids.try_emplace(std::string_view(text), static_cast<std::uint32_t>(distinct.size()));
      if (added) distinct.push_back(std::string_view(text));
      id_of_record[r] = it->second;
    }
    std::vector<std::u16string> keys(distinct.size());
    for (std::size_t d = 0; d < distinct.size(); ++d)
      keys[d] = FoldedKey(engine::PathString(distinct[d]));
    // The first eight code units travel with each key, so most comparisons stay in cache. A
    // short key is padded with zeros; equal prefixes fall back to the whole keys, which also
    // tells "A" from "A\0".
    struct Prefixed {
      std::uint64_t high, low;
      std::uint32_t id;
    };
    std::vector<Prefixed> prefixed(distinct.size());
    for (std::size_t d = 0; d < distinct.size(); ++d) {
      std::uint64_t part[2] = {0, 0};
      for (std::size_t u = 0; u < 8; ++u) {
        const std::uint64_t unit = u < keys[d].size() ? keys[d][u] : 0u;
        part[u / 4] |= unit << (48 - 16 * (u % 4));
      }
      prefixed[d] = {part[0], part[1], static_cast<std::uint32_t>(d)};
    }
    std::sort(prefixed.begin(), prefixed.end(), [&](const Prefixed& x, const Prefixed& y) {
      if (x.high != y.high) return x.high < y.high;
      if (x.low != y.low) return x.low < y.low;
      return CompareKeys(keys[x.id], keys[y.id]) < 0;
    });
    std::vector<std::uint32_t> by_key(distinct.size());
    for (std::size_t k = 0; k < by_key.size(); ++k) by_key[k] = prefixed[k].id;
    // Texts that compare equal ("JPG", "jpg") share a rank, so the sort keeps their order.
    std::vector<std::uint32_t> rank(distinct.size());
    for (std::size_t k = 0; k < by_key.size(); ++k) {
      rank[by_key[k]] = k > 0 && CompareKeys(keys[by_key[k]], keys[by_key[k - 1]]) == 0
                            ? rank[by_key[k - 1]]
                            : static_cast<std::uint32_t>(k);
    }
    std::vector<std::uint32_t> rank_of_row(n);
    for (std::size_t i = 0; i < n; ++i) rank_of_row[i] = rank[id_of_record[record_of(i)]];
    OrderByRank(rank_of_row, static_cast<std::uint32_t>(distinct.size()), descending, &order_of);
  } else if (column == kModified) {
    std::vector<platform::FileTime> by_record(records.size());
    for (std::size_t r = 0; r < records.size(); ++r) by_record[r] = records[r].Modified;
    std::vector<std::vector<std::uint64_t>> keys(2, std::vector<std::uint64_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      const platform::FileTime t = by_record[record_of(i)];
      keys[0][i] = static_cast<std::uint64_t>(t.nanoseconds);
      keys[1][i] = Unsigned(t.seconds);
    }
    RadixOrder(keys, descending, &order_of);
  } else {
    std::vector<std::uint64_t> by_record(records.size());
    for (std::size_t r = 0; r < records.size(); ++r)
      by_record[r] = Unsigned(column == kSize ? records[r].Size : records[r].Group);
    std::vector<std::vector<std::uint64_t>> keys(1, std::vector<std::uint64_t>(n));
    for (std::size_t i = 0; i < n; ++i) keys[0][i] = by_record[record_of(i)];
    RadixOrder(keys, descending, &order_of);
  }
  std::vector<Row> sorted(n);
  std::vector<int> new_position(n);
  for (std::size_t i = 0; i < n; ++i) {
    sorted[i] = rows_[order_of[i]];
    new_position[order_of[i]] = static_cast<int>(i);
  }
  rows_.swap(sorted);
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& i : before) {
    after.append(index(new_position[static_cast<std::size_t>(i.row())], i.column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString ResultModel::ModifiedText(QDate date, QTime time) const {
  QString text = locale_.toString(date, QLocale::ShortFormat);
  if (time != QTime(0, 0)) text += QLatin1Char(' ') + locale_.toString(time, time_format_);
  return text;
}

QString ResultModel::WidestModifiedText() const {
  // Two-digit days, months and hours, and eights, which are as wide as any digit.
  return ModifiedText(QDate(2028, 12, 28), QTime(20, 58, 58));
}

QString TimeFormatWithoutZone(const QLocale& locale) {
  // The locale's time to the second; a zone name says nothing here, every time is local.
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString out;
  bool quoted = false;
  for (QChar c : format) {
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u't') continue;
    out += c;
  }
  return out.simplified();
}

QString ResultModel::CellText(int row, int column) const {
  const engine::DuplicateFile& r = Record(row);
  switch (column) {
    case kFileName:
      return Text(r.FileName);
    case kExt:
      return r.Ext.empty() ? QString() : Text(r.Ext).mid(1).toUpper();
    case kFolder:
      return Text(r.Folder);
    case kSize:
      return QString::number(r.Size);
    case kModified: {
      const auto [date, time] = LocalDateAndTime(r.Modified);
      return ModifiedText(date, time);
    }
    case kGroup:
      return QString::number(r.Group);
    default:
      return {};
  }
}

int ResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

// lupdate cannot parse the enum base of ValidationCode and loses this class in its members:
// their texts name the context themselves.
QVariant ResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& r = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      // Quiet for the usual single name; several names share one copy of the data.
      if (index.column() == kFileName && Record(index.row()).Links > 1) {
        return CellText(index.row(), kFileName) +
               QCoreApplication::translate("twinsift::results::ResultModel", "  (%1 links)")
                   .arg(Record(index.row()).Links);
      }
      return CellText(index.row(), index.column());
    case Qt::CheckStateRole:
      if (index.column() == kFileName) return r.checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == kExt) return int(Qt::AlignCenter);
      if (index.column() >= kSize) return int(Qt::AlignRight | Qt::AlignVCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
      if (Record(index.row()).Group % 2 == 0) return colours_.band;
      return {};
    case Qt::ToolTipRole: {
      const engine::DuplicateFile& rec = Record(index.row());
      QStringList notes;
      if (rec.Reference)
        notes << QCoreApplication::translate("twinsift::results::ResultModel",
                                             "In a reference folder: never marked or changed");
      if (rec.Links > 1) notes << LinksNote(rec.Links);
      if (notes.isEmpty()) return {};
      return notes.join(QLatin1Char('\n'));
    }
    case Qt::ForegroundRole:
      if (r.code == kNotValidated && Record(index.row()).Reference) {
        return colours_.reference_folder;
      }
      switch (r.code) {
        case kDiffers:
          return colours_.differs;
        case kReference:
          return colours_.validated;
        case kIdentical:
          return colours_.identical;
        default:
          if (Record(index.row()).Group % 2 == 0 && colours_.band_text != colours_.text) {
            return colours_.band_text;
          }
          return {};
      }
    default:
      return {};
  }
}

bool ResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != kFileName) return false;
  const auto state = static_cast<Qt::CheckState>(value.toInt());
  // A mixed state leaves the mark as it was.
  if (state == Qt::PartiallyChecked) return false;
  SetChecked(index.row(), state == Qt::Checked);
  return true;
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == kFileName && !rows_[static_cast<std::size_t>(index.row())].reference) {
    f |= Qt::ItemIsUserCheckable;
  }
  return f;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) {
    static const char* const kCaptions[] = {
        QT_TRANSLATE_NOOP("twinsift::results::ResultModel", "Filename"),
        QT_TRANSLATE_NOOP("twinsift::results::ResultModel", "Ext."),
        QT_TRANSLATE_NOOP("twinsift::results::ResultModel", "In Folder"),
        QT_TRANSLATE_NOOP("twinsift::results::ResultModel", "Size"),
        QT_TRANSLATE_NOOP("twinsift::results::ResultModel", "Date Modified"),
        QT_TRANSLATE_NOOP("twinsift::results::ResultModel", "Group")};
    return QCoreApplication::translate("twinsift::results::ResultModel", kCaptions[section]);
  }
  if (role == Qt::TextAlignmentRole) {
    if (section == kExt) return int(Qt::AlignCenter);
    if (section >= kSize) return int(Qt::AlignRight | Qt::AlignVCenter);
    return int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

void ResultModel::SetColoursFrom(const QPalette& palette) {
  colours_ = RowColoursFor(palette);
  if (!rows_.empty()) {
    emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, kColumnCount - 1),
                     {Qt::ForegroundRole, Qt::BackgroundRole});
  }
}

QString LinksNote(std::uint64_t links) {
  if (links <= 1) return {};
  return SummaryTexts::tr("%1 links: deleting it frees no space").arg(links);
}

ResultCounts CountsOf(const std::vector<engine::DuplicateFile>& records) {
  ResultCounts counts;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const bool first = i == 0 || records[i - 1].Group != records[i].Group;
    counts.groups += first;
    ++counts.dup_files;
    counts.dup_bytes += records[i].Size;
    if (!first) {
      ++counts.extra_files;
      counts.extra_bytes += records[i].Size;
    }
  }
  return counts;
}

QString StatisticsText(const MarkStatistics& stats, const QLocale& locale) {
  const fs::NumberLocale numbers = NumberFormatOf(locale);
  const std::string size = fs::SizeText(stats.bytes, numbers);
  const QString marked = QString::number(stats.marked);
  const QString total = QString::number(stats.total);
  if (size != "N") {
    return SummaryTexts::tr("%1 selected of %2 total files (%3)")
        .arg(marked, total, QString::fromStdString(size));
  }
  return SummaryTexts::tr("%1 selected of %2 total files (%3 bytes)")
      .arg(marked, total, QString::fromStdString(fs::FormatGrouped(stats.bytes, numbers)));
}

QString SummaryStatusText(std::int64_t extra_files, std::int64_t extra_bytes,
                          const QLocale& locale) {
  const fs::NumberLocale numbers = NumberFormatOf(locale);
  const std::string size = fs::SizeText(extra_bytes, numbers);
  const QString files = QString::number(extra_files);
  if (size != "N") {
    return SummaryTexts::tr("Duplicate Files: %1  Size: %2")
        .arg(files, QString::fromStdString(size));
  }
  return SummaryTexts::tr("Duplicate Files: %1  Size: %2 bytes")
      .arg(files, QString::fromStdString(fs::FormatGrouped(extra_bytes, numbers)));
}

QString SummaryFilesText(std::int64_t dup_files, std::int64_t dup_bytes, const QLocale& locale) {
  const fs::NumberLocale numbers = NumberFormatOf(locale);
  const std::string size = fs::SizeText(dup_bytes, numbers);
  const QString grouped = QString::fromStdString(fs::FormatGrouped(dup_bytes, numbers));
  if (size != "N") {
    return SummaryTexts::tr("%1 Total files were found with %2 (%3 bytes) in size.")
        .arg(QString::number(dup_files), QString::fromStdString(size), grouped);
  }
  return SummaryTexts::tr("%1 Total files were found with %2 bytes in size.")
      .arg(QString::number(dup_files), grouped);
}

QString SummaryGroupsText(std::int64_t dup_files, std::int64_t group_count) {
  return SummaryTexts::tr("%1 Total files in %2 groups.")
      .arg(QString::number(dup_files), QString::number(group_count));
}

}  // namespace twinsift::results
