// The rows of the result list. A row holds only the index of its record, its check state and its
// validation code; every text is read from the record when it is shown, so a change to a record
// (a rename) shows at the next repaint.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QLocale>
#include <QPalette>
#include <QTime>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/search_result.h"
#include "fileops/actions.h"
#include "fs/size_text.h"
#include "platform/large_allocation.h"
#include "results/row_colours.h"

namespace twinsift::results {

// Validation codes of a row, shown as its text colour.
enum ValidationCode : std::uint8_t {
  kNotValidated = 0,
  kDiffers = 2,    // red
  kReference = 3,  // blue
  kIdentical = 4,  // fuchsia (each a shade that reads on the palette)
};

struct MarkStatistics {
  std::int64_t marked = 0;
  std::int64_t total = 0;
  std::int64_t bytes = 0;
};

// The locale's long time format without its time-zone part.
QString TimeFormatWithoutZone(const QLocale& locale);

class ResultModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kFileName = 0, kExt, kFolder, kSize, kModified, kGroup, kColumnCount };

  explicit ResultModel(QObject* parent = nullptr);

  // The records are shared, not borrowed: whoever else holds them (an action, a validation)
  // keeps them alive past a new search.
  using Records = std::shared_ptr<std::vector<engine::DuplicateFile>>;

  // Binds row i to record i for every record, all unchecked.
  void SetRecords(Records records);
  // Binds row i to record i like SetRecords, each row checked as marks says of its record
  // (never a reference file): after an action the marks of the files still there and not acted
  // on survive.
  void RebindRecords(Records records, const fileops::Marks& marks);
  void Clear();
  // The records the rows are bound to; never null (empty without a result).
  const Records& SharedRecords() const { return records_; }

  // The record a row is bound to.
  const engine::DuplicateFile& Record(int row) const;
  std::int64_t RecordIndex(int row) const { return rows_[static_cast<std::size_t>(row)].index; }
  // The row bound to the record, or -1 when the list no longer shows it.
  int RowOfRecord(std::int64_t index) const;
  bool IsChecked(int row) const { return rows_[static_cast<std::size_t>(row)].checked; }
  // The check event, raised for real changes only. A reference file is never checked.
  void SetChecked(int row, bool checked);
  std::uint8_t Code(int row) const { return rows_[static_cast<std::size_t>(row)].code; }
  void SetCode(int row, std::uint8_t code);
  // The row shows in the "differs" colour with why in its tooltip, until the rows are bound
  // again.
  void SetDiffers(int row, const QString& reason);

  // The marking commands: one change notice for the whole list, no per-row check events. Each
  // passes over reference files.
  void MarkAll();
  void MarkRows(const std::vector<int>& rows);
  void InvertMarks();
  void ClearMarks();
  // Removes the checked rows; their records stay, unmarked. Returns how many went.
  int RemoveChecked();
  // The marks by record: a record is marked when its row is listed and checked.
  fileops::Marks Marks() const;
  bool AnyMarked() const;

  MarkStatistics Statistics() const;

  // Stable; descending reverses the comparison, not the order of equal rows.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // The comparison of two records by a column: negative, zero or positive.
  static int CompareRecords(const engine::DuplicateFile& a, const engine::DuplicateFile& b,
                            int column);

  // Texts and colours follow this locale (tests fix it; the window passes the user's).
  void SetLocale(const QLocale& locale) {
    locale_ = locale;
    time_format_ = TimeFormatWithoutZone(locale);
  }
  QString CellText(int row, int column) const;
  // "Date Modified" as shown: the short date, and the time unless it is midnight.
  QString ModifiedText(QDate date, QTime time) const;
  // A date and time as wide as any the column shows in this locale, to size the column by.
  QString WidestModifiedText() const;
  // The band, validation and reference colours for this palette (see RowColoursFor).
  void SetColoursFrom(const QPalette& palette);
  const RowColours& Colours() const { return colours_; }

  // The view asks every row's index after a reset or sort: no virtual calls for its bounds.
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 signals:
  // After any change of marks (the check event, a marking command, a removal).
  void marksChanged();

 private:
  // Row i to record i, each row checked as marks says (never a reference file). One pass over
  // the records.
  void Bind(Records records, const fileops::Marks& marks);

  // Eight bytes: the view looks at every row after a reset or sort.
  struct Row {
    std::uint32_t index = 0;
    bool checked = false;
    std::uint8_t code = kNotValidated;
    // Beside the row, not only in its record: the view asks every row's flags after a sort,
    // and reading a million records in a sorted order misses the cache at every one.
    bool reference = false;
  };
  void NotifyAllChecks();

  // Why a row differs, by record index: few rows ever have one.
  std::unordered_map<std::uint32_t, QString> differs_reasons_;
  Records records_ = std::make_shared<std::vector<engine::DuplicateFile>>();
  platform::LargeVector<Row> rows_;
  QLocale locale_ = QLocale::system();
  QString time_format_ = TimeFormatWithoutZone(QLocale::system());
  RowColours colours_ = RowColoursFor(QPalette());
};

// "3 links: deleting it frees no space" for a file with more than one name; empty otherwise.
QString LinksNote(std::uint64_t links);

// What the records of a result hold: the summary's numbers, recounted after an action.
struct ResultCounts {
  std::int64_t groups = 0;
  std::int64_t dup_files = 0;
  std::int64_t dup_bytes = 0;
  // Every file of a group but its first, less those that share their data with another of the
  // group (a hard link, a reflink): removing them frees nothing.
  std::int64_t extra_files = 0;
  std::int64_t extra_bytes = 0;
};
ResultCounts CountsOf(const std::vector<engine::DuplicateFile>& records);

// "%d marked of %d total files (%s)" or "... (%s bytes)" below 1 KiB.
QString StatisticsText(const MarkStatistics& stats, const QLocale& locale);
// The status-bar summary and the two lines of the summary dialog of a completed search.
QString SummaryStatusText(std::int64_t extra_files, std::int64_t extra_bytes,
                          const QLocale& locale);
QString SummaryFilesText(std::int64_t dup_files, std::int64_t dup_bytes, const QLocale& locale);
QString SummaryGroupsText(std::int64_t dup_files, std::int64_t group_count);
// The number format of a locale, for the size texts.
fs::NumberLocale NumberFormatOf(const QLocale& locale);

}  // namespace twinsift::results
