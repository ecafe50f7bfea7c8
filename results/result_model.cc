/*
 * Serves the duplicate files to a view as a table and words the counts shown about them. The model
 * keeps one small row per listed file, holding a record index, a mark and a validation code, while
 * the file data stays in a shared record list. Sorting and removal change the rows alone, so a
 * record index stays valid while a row number does not. Marks enter and leave the model by record
 * index, and reference files are never marked. The free functions at the end count groups and
 * reclaimable bytes and build the status and summary sentences.
 */
#include "results/result_model.h"

#include <QColor>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <set>
#include <utility>

#include "fs/path_utils.h"
#include "fs/size_text.h"
#include "results/row_order.h"

namespace twinsift::results {

namespace {

// The context of the status bar's and the summary's counts.
class SummaryTexts {
  Q_DECLARE_TR_FUNCTIONS(twinsift::results::SummaryTexts)
};

QString Text(const engine::PathString& bytes) {
  // Bytes that are not valid UTF-8 become replacement characters, so this text is for display and
  // sorting and cannot be turned back into the path.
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
  // The key is copied out because the pointer from utf16() is valid only while text lives.
  std::u16string key(reinterpret_cast<const char16_t*>(text.utf16()),
                     static_cast<std::size_t>(text.size()));
  for (char16_t& c : key) {
    // Folds upwards, 'a' (97) to 'A' (65), so characters between the two ranges, such as '_' (95),
    // sort after the letters.
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  return key;
}

int CompareKeys(const std::u16string& a, const std::u16string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Both code units are widened to int first, so the difference cannot wrap. Only its sign
    // matters to callers.
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  }
  // With an equal common part the shorter key comes first: "AB" sorts before "ABC".
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

template <typename T>
int Sign(T a, T b) {
  // Compares instead of subtracting, so 64-bit sizes can neither overflow nor lose bits on the way
  // to int.
  return a < b ? -1 : b < a ? 1 : 0;
}

int CompareTimes(platform::FileTime a, platform::FileTime b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

const engine::PathString& TextField(const engine::DuplicateFile& r, int column) {
  // Any column other than the name and the extension yields the folder, so callers must pass one
  // of the three text columns.
  return column == ResultModel::kFileName ? r.name
         : column == ResultModel::kExt    ? r.extension
                                          : r.folder;
}

}  // namespace

fs::NumberLocale NumberFormatOf(const QLocale& locale) {
  return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultModel::SetRecords(Records records) {
  // Empty marks leave every row unchecked. Unlike RebindRecords, this announces the change by the
  // model reset alone, without marksChanged.
  Bind(std::move(records), {});
}

void ResultModel::RebindRecords(Records records, const fileops::Marks& marks) {
  // The marks are indexed by record, as Marks() returns them. Bind makes a row for every record in
  // record order, so an earlier sort or removal does not carry over.
  Bind(std::move(records), marks);
  emit marksChanged();
}

void ResultModel::Bind(Records records, const fileops::Marks& marks) {
  beginResetModel();
  differs_reasons_.clear();
  // A null list is replaced by an empty one, so the code that dereferences records_ needs no null
  // check.
  records_ = records ? std::move(records) : std::make_shared<std::vector<engine::DuplicateFile>>();
  rows_.clear();
  rows_.resize(records_->size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const engine::DuplicateFile& r = (*records_)[i];
    rows_[i].index = static_cast<std::uint32_t>(i);
    rows_[i].reference = r.reference;
    // Marks may be shorter than the records: with two marks for three records the third row starts
    // unchecked. A mark on a reference file is dropped here, as it is in SetChecked.
    rows_[i].checked = i < marks.size() && marks[i] && !r.reference;
  }
  endResetModel();
}

fileops::Marks ResultModel::Marks() const {
  // Sized by the records, not by the rows, so records whose rows were removed read as unmarked. If
  // row 0 shows record 5 after a sort, its check mark sets marks[5].
  fileops::Marks marks(records_->size(), false);
  for (const Row& r : rows_) {
    if (r.checked) marks[r.index] = true;
  }
  return marks;
}

bool ResultModel::AnyMarked() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.checked; });
}

void ResultModel::Clear() {
  beginResetModel();
  differs_reasons_.clear();
  rows_.clear();
  // Clearing alone would keep the memory of a long list allocated.
  rows_.shrink_to_fit();
  // Gives up this model's share of the old records; they live on if another owner still holds
  // them.
  records_ = std::make_shared<std::vector<engine::DuplicateFile>>();
  endResetModel();
}

int ResultModel::RowOfRecord(std::int64_t index) const {
  // Sorting and removal break any fixed relation between rows and records, so the rows are
  // searched one by one. A record whose row was removed gives -1.
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if (static_cast<std::int64_t>(rows_[row].index) == index) return static_cast<int>(row);
  }
  return -1;
}

const engine::DuplicateFile& ResultModel::Record(int row) const {
  // Neither lookup is bounds-checked: the row must be a present one, which data() makes sure of
  // before it calls this.
  return (*records_)[static_cast<std::size_t>(rows_[static_cast<std::size_t>(row)].index)];
}

void ResultModel::SetChecked(int row, bool checked) {
  Row& r = rows_[static_cast<std::size_t>(row)];
  // The check box of a reference file is already disabled by flags(); this also stops marks set
  // from code. Unchecking is let through.
  if (checked && Record(row).reference) return;
  // An unchanged mark sends no signals, so listeners do not recount for nothing.
  if (r.checked == checked) return;
  r.checked = checked;
  const QModelIndex cell = index(row, kFileName);
  emit dataChanged(cell, cell, {Qt::CheckStateRole});
  emit marksChanged();
}

void ResultModel::SetCode(int row, std::uint8_t code) {
  rows_[static_cast<std::size_t>(row)].code = code;
  // The code affects only the text colour, but that colour applies to the whole row, so every
  // column is announced.
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1), {Qt::ForegroundRole});
}

void ResultModel::SetDiffers(int row, const QString& reason) {
  // Keyed by record index, so the reason stays with its file when rows are sorted. It lasts until
  // the next SetDiffers for that file, or until Bind or Clear empties the map.
  differs_reasons_[rows_[static_cast<std::size_t>(row)].index] = reason;
  SetCode(row, kDiffers);
}

void ResultModel::NotifyAllChecks() {
  // An empty list has no last row to form a range with. Listeners to marksChanged are told in
  // either case.
  if (!rows_.empty()) {
    emit dataChanged(index(0, kFileName), index(static_cast<int>(rows_.size()) - 1, kFileName),
                     {Qt::CheckStateRole});
  }
  emit marksChanged();
}

void ResultModel::MarkAll() {
  for (Row& r : rows_) {
    if (r.reference) continue;
    r.checked = true;
  }
  NotifyAllChecks();
}

void ResultModel::MarkRows(const std::vector<int>& rows) {
  // These are row numbers in the present order, not record indexes, and must be in range. Marks on
  // other rows stay as they are.
  for (int row : rows) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    if (r.reference) continue;
    r.checked = true;
  }
  NotifyAllChecks();
}

void ResultModel::InvertMarks() {
  for (Row& r : rows_) {
    if (r.reference) continue;
    r.checked = !r.checked;
  }
  NotifyAllChecks();
}

void ResultModel::ClearMarks() {
  for (Row& r : rows_) {
    // No test for reference files is needed, since clearing cannot mark one.
    r.checked = false;
  }
  NotifyAllChecks();
}

int ResultModel::RemoveChecked() {
  // Counted before the erase, because the marks leave together with their rows.
  const auto removed =
      std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.checked; });
  if (removed == 0) {
    emit marksChanged();
    return 0;
  }
  // One reset instead of a removal per row: scattered removals from a long list cost a pass
  // over the view each.
  beginResetModel();
  // The remaining rows keep their order. The records stay in place, so the indexes held by the
  // rows and the size of Marks() remain right.
  rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.checked; }),
              rows_.end());
  endResetModel();
  emit marksChanged();
  return static_cast<int>(removed);
}

MarkStatistics ResultModel::Statistics() const {
  MarkStatistics s;
  // Counts the rows still listed, so removed files no longer belong to the total.
  s.total = static_cast<std::int64_t>(rows_.size());
  for (const Row& r : rows_) {
    if (!r.checked) continue;
    ++s.marked;
    s.bytes += (*records_)[static_cast<std::size_t>(r.index)].size;
  }
  return s;
}

int ResultModel::CompareRecords(const engine::DuplicateFile& a, const engine::DuplicateFile& b,
                                int column) {
  switch (column) {
    case kFileName:
    case kExt:
    case kFolder:
      // Builds two new keys on each call, which adds up when it is called for every comparison of
      // a long sort.
      return CompareKeys(FoldedKey(TextField(a, column)), FoldedKey(TextField(b, column)));
    case kSize:
      return Sign(a.size, b.size);
    case kModified:
      return CompareTimes(a.modified, b.modified);
    case kGroup:
      return Sign(a.group, b.group);
    default:
      // An unknown column makes all records equal instead of failing.
      return 0;
  }
}

void ResultModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= kColumnCount || rows_.empty()) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const std::size_t n = rows_.size();
  platform::LargeVector<std::uint32_t> record_of_row(n);
  // RowOrder gets the record behind each present row, since after an earlier sort or removal row i
  // need not show record i.
  for (std::size_t i = 0; i < n; ++i) record_of_row[i] = rows_[i].index;
  const platform::LargeVector<std::uint32_t> order_of =
      RowOrder(*records_, record_of_row, column, order == Qt::DescendingOrder);
  platform::LargeVector<Row> sorted(n);
  // order_of gives the old row for each new position. Whole rows are copied, so marks and
  // validation codes travel with their files.
  for (std::size_t i = 0; i < n; ++i) sorted[i] = rows_[order_of[i]];
  rows_.swap(sorted);
  const QModelIndexList before = persistentIndexList();
  if (!before.isEmpty()) {
    platform::LargeVector<std::uint32_t> new_position(n);
    // Turns order_of round to find where an old row went: order_of {2, 0, 1} gives new_position
    // {1, 2, 0}, so a selection on old row 0 moves to row 1. This is skipped when no persistent
    // index needs it.
    for (std::size_t i = 0; i < n; ++i) new_position[order_of[i]] = static_cast<std::uint32_t>(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before) {
      after.append(
          index(static_cast<int>(new_position[static_cast<std::size_t>(i.row())]), i.column()));
    }
    changePersistentIndexList(before, after);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString ResultModel::ModifiedText(QDate date, QTime time) const {
  QString text = locale_.toString(date, QLocale::ShortFormat);
  // A time of exactly midnight is left out and the date stands alone. The comparison works because
  // LocalDateAndTime has already dropped fractions of a second.
  if (time != QTime(0, 0)) text += QLatin1Char(' ') + locale_.toString(time, time_format_);
  return text;
}

// Goes through ModifiedText so that the width matches what cells show. The sample time must not be
// midnight, or the time part would be missing.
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
    // Quoted parts of a format are literal text, so a t inside them stays; only an unquoted t
    // stands for the zone.
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u't') continue;
    out += c;
  }
  // Removes the space the zone leaves behind: "HH:mm:ss t" becomes "HH:mm:ss". Runs of white space
  // inside the format shrink to one space as well.
  return out.simplified();
}

QString ResultModel::CellText(int row, int column) const {
  const engine::DuplicateFile& r = Record(row);
  switch (column) {
    case kFileName:
      return Text(r.name);
    case kExt:
      // Skips the first character, so ".jpg" shows as "JPG". An empty extension gives an empty
      // cell.
      return r.extension.empty() ? QString() : Text(r.extension).mid(1).toUpper();
    case kFolder:
      return Text(r.folder);
    case kSize:
      return QString::number(r.size);
    case kModified: {
      const auto [date, time] = LocalDateAndTime(r.modified);
      return ModifiedText(date, time);
    }
    case kGroup:
      return QString::number(r.group);
    default:
      return {};
  }
}

QModelIndex ResultModel::index(int row, int column, const QModelIndex& parent) const {
  // Rows are compared as unsigned only after negative ones are ruled out; a negative row cast to
  // size_t would become a huge number.
  if (parent.isValid() || row < 0 || column < 0 || column >= kColumnCount ||
      static_cast<std::size_t>(row) >= rows_.size()) {
    return {};
  }
  return createIndex(row, column);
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
  // Guards the unchecked lookups in rows_ and Record below, for instance against an index kept
  // from before a removal.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& r = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      // Quiet for the usual single name; several names share one copy of the data.
      if (index.column() == kFileName && Record(index.row()).links > 1) {
        return CellText(index.row(), kFileName) +
               QCoreApplication::translate("twinsift::results::ResultModel", "  (%1 links)")
                   .arg(Record(index.row()).links);
      }
      return CellText(index.row(), index.column());
    case Qt::CheckStateRole:
      if (index.column() == kFileName) return r.checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == kExt) return int(Qt::AlignCenter);
      // Relies on the order of the columns: everything from kSize on is right-aligned, so a new
      // left-aligned column has to come before it.
      if (index.column() >= kSize) return int(Qt::AlignRight | Qt::AlignVCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
      // Shades every even group number, which sets neighbouring groups apart while the list is
      // ordered by group.
      if (Record(index.row()).group % 2 == 0) return colours_.band;
      return {};
    case Qt::ToolTipRole: {
      const engine::DuplicateFile& rec = Record(index.row());
      QStringList notes;
      if (rec.reference)
        notes << QCoreApplication::translate("twinsift::results::ResultModel",
                                             "In a reference folder: never marked or changed");
      if (rec.links > 1) notes << LinksNote(rec.links);
      if (const auto why = differs_reasons_.find(r.index); why != differs_reasons_.end())
        notes << why->second;
      if (notes.isEmpty()) return {};
      return notes.join(QLatin1Char('\n'));
    }
    case Qt::ForegroundRole:
      // The reference colour holds only until the row has a validation result; from then on the
      // code picks the colour.
      if (r.code == kNotValidated && Record(index.row()).reference) {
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
          // Even groups stand on the band background and may need their own text colour. When it
          // equals the normal one, an empty value leaves the choice to the view.
          if (Record(index.row()).group % 2 == 0 && colours_.band_text != colours_.text) {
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
  // Without this flag the view does not let the user toggle the box, though the check state is
  // still shown.
  if (index.column() == kFileName && !rows_[static_cast<std::size_t>(index.row())].reference) {
    f |= Qt::ItemIsUserCheckable;
  }
  return f;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) {
    // Indexed by section, so the captions must stay in the order of the columns. The macro only
    // marks them for translation; the lookup happens on each call and therefore follows a language
    // change.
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
    // Views ask for colours again only when told, so the whole table is announced for both colour
    // roles.
    emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, kColumnCount - 1),
                     {Qt::ForegroundRole, Qt::BackgroundRole});
  }
}

QString LinksNote(std::uint64_t links) {
  if (links <= 1) return {};
  return SummaryTexts::tr("%1 links: deleting it frees no space").arg(links);
}

ResultCounts CountsOf(const std::vector<engine::DuplicateFile>& records) {
  // Expects the records of a group next to each other; a group split in two would be counted
  // twice. Take three files of 100 bytes, the second a hard link to the first: dup_files is 3 and
  // dup_bytes 300, but extra_files is 1 and extra_bytes 100, since only the third holds further
  // data.
  ResultCounts counts;
  // The data of the group so far: a file that shares its data with one of them, as a hard link
  // or a reflink does, frees nothing more when it goes.
  std::set<platform::FileId> owners;
  bool owner_seen = false;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const engine::DuplicateFile& r = records[i];
    const bool first = i == 0 || records[i - 1].group != r.group;
    if (first) {
      // Sharing is judged within one group, so each group starts with no known owners.
      owners.clear();
      owner_seen = false;
    }
    counts.groups += first;
    ++counts.dup_files;
    counts.dup_bytes += r.size;
    // Records made up without an identity (all zero) are told apart by nothing.
    const bool known = r.id != platform::FileId{};
    // A shared file is counted above but skips the rest, so it neither adds to the extras nor
    // becomes the copy that is kept. The insert both tests and records the identity.
    if (r.shares_data || (known && !owners.insert(r.id).second)) continue;
    // The first file with data of its own stands for the copy that stays; only those after it
    // count as extra.
    if (owner_seen) {
      ++counts.extra_files;
      counts.extra_bytes += r.size;
    }
    owner_seen = true;
  }
  return counts;
}

QString StatisticsText(const MarkStatistics& stats, const QLocale& locale) {
  const fs::NumberLocale numbers = NumberFormatOf(locale);
  const std::string size = fs::SizeText(stats.bytes, numbers);
  const QString marked = QString::number(stats.marked);
  const QString total = QString::number(stats.total);
  // An "N" from SizeText means there is no short size to show, so the sentence gives the exact
  // byte count instead.
  if (size != "N") {
    return SummaryTexts::tr("%1 marked of %2 total files (%3)")
        .arg(marked, total, QString::fromStdString(size));
  }
  return SummaryTexts::tr("%1 marked of %2 total files (%3 bytes)")
      .arg(marked, total, QString::fromStdString(fs::FormatGrouped(stats.bytes, numbers)));
}

QString SummaryStatusText(std::int64_t extra_files, std::int64_t extra_bytes,
                          const QLocale& locale) {
  const fs::NumberLocale numbers = NumberFormatOf(locale);
  const std::string size = fs::SizeText(extra_bytes, numbers);
  const QString files = QString::number(extra_files);
  // Takes the same "N" fallback as StatisticsText, here for the files beyond the first copy.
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
  // Worked out before the test because both sentences show the exact byte count; the first one
  // adds the short size.
  const QString grouped = QString::fromStdString(fs::FormatGrouped(dup_bytes, numbers));
  if (size != "N") {
    return SummaryTexts::tr("%1 Total files were found with %2 (%3 bytes) in size.")
        .arg(QString::number(dup_files), QString::fromStdString(size), grouped);
  }
  return SummaryTexts::tr("%1 Total files were found with %2 bytes in size.")
      .arg(QString::number(dup_files), grouped);
}

QString SummaryGroupsText(std::int64_t dup_files, std::int64_t group_count) {
  // Both numbers are filled in by one arg call, and a translation may put them in either order.
  return SummaryTexts::tr("%1 Total files in %2 groups.")
      .arg(QString::number(dup_files), QString::number(group_count));
}

}  // namespace twinsift::results
