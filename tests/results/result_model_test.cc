// The result list model: cell texts and colours, marks, removal, sorting and the summary texts.
#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "fileops/actions.h"
#include "results/result_model.h"
#include "run_helpers.h"
#include "temp_tree.h"
#include "test_mounts.h"

using twinsift::engine::DuplicateFile;
using namespace twinsift::results;

// Checks the result list model and the texts around it. Most tests hand a vector of records to a
// ResultModel through Borrowed(), sort it so that row numbers and record numbers part, act on
// rows, and then compare what the rows show with what Marks() holds per record. Expected sort
// orders come either from written-out lists or from a stable sort over CompareRecords(), which has
// its own table of cases. The last part covers the summary and statistics texts, and the counts
// after files were linked on disk. The metatype declaration lets a DuplicateFile be a value in a
// test table.
Q_DECLARE_METATYPE(DuplicateFile)

namespace {

// The caller keeps the records for as long as the model shows them; the model shares without
// owning.
std::shared_ptr<std::vector<DuplicateFile>> Borrowed(std::vector<DuplicateFile>& records) {
  // The aliasing constructor over an empty pointer gives a shared_ptr with no control block: get()
  // returns the caller's vector, use_count() is 0, and nothing is deleted when the last copy goes.
  // The vector must therefore stay alive and in place while the model reads it.
  return std::shared_ptr<std::vector<DuplicateFile>>(std::shared_ptr<void>(), &records);
}

// The two locales are fixed so that expected texts do not depend on the machine's settings. They
// swap the decimal and grouping signs, so a text built with the wrong locale shows up.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// A file time at a local date and wall-clock time, plus some nanoseconds.
twinsift::platform::FileTime Stamp(QDate date, QTime time, std::int32_t nanoseconds = 0) {
  // The conversion uses the process's current time zone, so a test that changes the zone must do
  // so before it calls this. The nanoseconds are stored beside the seconds and take no part in the
  // conversion.
  return {QDateTime(date, time, Qt::LocalTime).toSecsSinceEpoch(), nanoseconds};
}

// A file time some days (and fraction of a day) after 2023-03-15 00:00 UTC.
twinsift::platform::FileTime Days(double days, std::int32_t nanoseconds = 0) {
  // The cast cuts any fraction of a second. Days(0.5) is 1678838400 + 43200 = 1678881600 seconds;
  // finer differences between two stamps have to go through the nanoseconds argument.
  return {1678838400 + static_cast<std::int64_t>(days * 86400), nanoseconds};
}

// Builds a record with defaults for whatever a test does not care about, so records made without a
// size, folder or time tie in those columns.
DuplicateFile Rec(std::int64_t group, std::string name, std::int64_t size = 100,
                  std::string folder = "/data/",
                  twinsift::platform::FileTime modified = Days(0.5)) {
  DuplicateFile r;
  r.group = group;
  const auto dot = name.rfind('.');
  // The extension keeps its dot: "f.txt" gives ".txt", and a name without a dot, such as "readme",
  // gives an empty string. Only the last dot counts.
  r.extension = dot == std::string::npos ? std::string() : name.substr(dot);
  // The name is moved from only now, after the extension was cut out of it; the other way round
  // the extension would be read from an emptied string.
  r.name = std::move(name);
  r.folder = std::move(folder);
  r.size = size;
  r.modified = modified;
  return r;
}

// Six records whose name order is the reverse of their record order, so rows and records differ
// after sorting by name.
std::vector<DuplicateFile> SixFiles() {
  // Sizes fall from 600 to 100 with the record number and groups come in pairs. After an ascending
  // sort by name, row r shows record 5 - r, which several tests use as a formula.
  return {Rec(1, "f.txt", 600), Rec(1, "e.txt", 500), Rec(2, "d.txt", 400),
          Rec(2, "c.txt", 300), Rec(3, "b.txt", 200), Rec(3, "a.txt", 100)};
}

// Lists the record number behind each row from top to bottom. Comparing this list checks a whole
// sort or removal at once.
std::vector<std::int64_t> RowRecords(const ResultModel& model) {
  std::vector<std::int64_t> out;
  for (int row = 0; row < model.rowCount(); ++row) out.push_back(model.RecordIndex(row));
  return out;
}

// Converts to qint64 because std::int64_t can be a different type of the same width (long against
// long long), and QCOMPARE wants both sides to have one type.
QList<qint64> ToList(const std::vector<std::int64_t>& v) {
  return QList<qint64>(v.begin(), v.end());
}

// A model may answer a colour role with a brush or with a plain colour, and views accept both, so
// the tests do too.
QColor ColorOf(const QVariant& v) {
  if (v.metaType() == QMetaType::fromType<QBrush>()) return v.value<QBrush>().color();
  return v.value<QColor>();
}

// Reduces the different forms an alignment can take in a QVariant to one flag value, so the tests
// do not depend on which form the model returns.
Qt::Alignment HorizontalAlignment(const QVariant& v) {
  Qt::Alignment a;
  if (!v.isValid())
    a = Qt::AlignLeft;  // what a view uses when the model says nothing
  else if (v.metaType() == QMetaType::fromType<Qt::Alignment>())
    a = v.value<Qt::Alignment>();
  else if (v.metaType() == QMetaType::fromType<Qt::AlignmentFlag>())
    a = v.value<Qt::AlignmentFlag>();
  else
    a = Qt::Alignment::fromInt(v.toInt());
  // The vertical part is dropped, so that AlignRight together with AlignVCenter still equals plain
  // AlignRight.
  return a & Qt::AlignHorizontal_Mask;
}

// A three-way comparison need only get its sign right, so results are cut to -1, 0 or 1 before
// they are compared.
int Sign(int v) {
  return (v > 0) - (v < 0);
}

}  // namespace

// Qt Test runs the private slots as tests, and calls a slot ending in _data first to fill the
// table for its namesake, which then runs once per table row. Models and records are local to each
// slot, so no state passes from one test to the next.
class ResultModelTest : public QObject {
  Q_OBJECT

 private slots:
  void headers_data() {
    // A table value must have exactly the type of its column, which is why the alignment flags are
    // cast to int on the way in and turned back into flags in the test.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("alignment");
    QTest::newRow("name") << 0 << QStringLiteral("Filename") << int(Qt::AlignLeft);
    QTest::newRow("ext") << 1 << QStringLiteral("Ext.") << int(Qt::AlignHCenter);
    QTest::newRow("folder") << 2 << QStringLiteral("In Folder") << int(Qt::AlignLeft);
    QTest::newRow("size") << 3 << QStringLiteral("Size") << int(Qt::AlignRight);
    QTest::newRow("modified") << 4 << QStringLiteral("Date Modified") << int(Qt::AlignRight);
    QTest::newRow("group") << 5 << QStringLiteral("Group") << int(Qt::AlignRight);
  }
  void headers() {
    QFETCH(int, column);
    QFETCH(QString, caption);
    QFETCH(int, alignment);
    std::vector<DuplicateFile> records = {Rec(1, "a.txt"), Rec(2, "b.txt")};
    ResultModel model;
    model.SetRecords(Borrowed(records));
    // Six is also the loop bound written into other tests here, so a new column has to be followed
    // up in those loops as well.
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), caption);
    for (int row = 0; row < 2; ++row) {
      QCOMPARE(HorizontalAlignment(model.data(model.index(row, column), Qt::TextAlignmentRole)),
               Qt::Alignment::fromInt(alignment));
    }
  }

  void cellTexts_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<DuplicateFile>("record");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // The size would show separators if it were grouped (1,234,567 or 1.234.567), and the name
    // holds letters outside ASCII, so one record can serve most of the columns.
    const DuplicateFile base = Rec(7, "Grüße 1.jpg", 1234567, "/home/ann/Bilder/",
                                   Stamp(QDate(2023, 7, 15), QTime(13, 45, 30)));
    // Copies the base record and changes it in one place, so that a failing row points to a single
    // field.
    auto with = [&](auto change) {
      DuplicateFile r = base;
      change(r);
      return r;
    };
    QTest::newRow("name, not Latin-1") << kEnglish << base << 0 << QStringLiteral("Grüße 1.jpg");
    QTest::newRow("ext upper-cased without dot") << kEnglish << base << 1 << QStringLiteral("JPG");
    // The stored extension keeps its case and its dot; the cell drops the dot and upper-cases the
    // rest, so ".Jpeg" becomes "JPEG".
    QTest::newRow("mixed-case ext") << kEnglish << with([](DuplicateFile& r) { r.extension = ".Jpeg"; })
                                    << 1 << QStringLiteral("JPEG");
    // The name still ends in ".jpg" here. The empty cell shows that the column reads the extension
    // field and does not work it out from the name again.
    QTest::newRow("no ext") << kEnglish << with([](DuplicateFile& r) { r.extension.clear(); }) << 1
                            << QString();
    QTest::newRow("folder") << kEnglish << base << 2 << QStringLiteral("/home/ann/Bilder/");
    QTest::newRow("size without separators") << kEnglish << base << 3 << QStringLiteral("1234567");
    QTest::newRow("size, German locale") << kGerman << base << 3 << QStringLiteral("1234567");
    // 5000000000 does not fit in 32 bits; cut to its low 32 bits it would read 705032704.
    QTest::newRow("size over 4 GB")
        << kEnglish << with([](DuplicateFile& r) { r.size = 5000000000LL; }) << 3
        << QStringLiteral("5000000000");
    QTest::newRow("size 0") << kEnglish << with([](DuplicateFile& r) { r.size = 0; }) << 3
                            << QStringLiteral("0");
    // The time to the second, with no zone name: every time shown is local.
    const struct {
      const char* name;
      QLocale locale;
      QDate date;
      QTime time;
      // Only the time is written out by hand. The date part is taken from QLocale further down,
      // because its short form comes from Qt's locale data.
      const char* time_text;
    } stamps[] = {
        {"afternoon", kEnglish, QDate(2023, 7, 15), QTime(13, 45, 30), "1:45:30 PM"},
        {"afternoon, German", kGerman, QDate(2023, 7, 15), QTime(13, 45, 30), "13:45:30"},
        {"one second after midnight", kEnglish, QDate(2021, 1, 2), QTime(0, 0, 1), "12:00:01 AM"},
        {"last even second of a day", kEnglish, QDate(2019, 12, 31), QTime(23, 59, 58),
         "11:59:58 PM"},
        {"morning, odd fraction", kEnglish, QDate(2024, 3, 9), QTime(7, 3, 14), "7:03:14 AM"},
    };
    // Date and time are joined by one space. One second after midnight counts as a time worth
    // showing, so that row expects "12:00:01 AM" and not the bare date.
    for (const auto& s : stamps) {
      QTest::newRow(s.name) << s.locale
                            << with([&](DuplicateFile& r) { r.modified = Stamp(s.date, s.time); })
                            << 4
                            << s.locale.toString(s.date, QLocale::ShortFormat) + QLatin1Char(' ') +
                                   QString::fromUtf8(s.time_text);
    }
    // At exactly 00:00:00 local time the cell holds the date alone, with no time and no trailing
    // space.
    QTest::newRow("midnight: date only") << kEnglish << with([](DuplicateFile& r) {
      r.modified = Stamp(QDate(2024, 2, 29), QTime(0, 0));
    }) << 4 << kEnglish.toString(QDate(2024, 2, 29), QLocale::ShortFormat);
    // The time is shown to the second, so a fraction of a second after midnight is midnight.
    QTest::newRow("midnight to the second: date only") << kEnglish << with([](DuplicateFile& r) {
      // 400'000'000 nanoseconds are 0.4 seconds, so the stored stamp is not midnight itself, but
      // its whole seconds are. Testing the full stamp against midnight would wrongly add "12:00:00
      // AM".
      r.modified = Stamp(QDate(2022, 5, 1), QTime(0, 0), 400'000'000);
    }) << 4 << kEnglish.toString(QDate(2022, 5, 1), QLocale::ShortFormat);
    QTest::newRow("group") << kEnglish << base << 5 << QStringLiteral("7");
    // A group is a label, not an amount, so the German locale must not turn it into "123.456".
    QTest::newRow("large group, German")
        << kGerman << with([](DuplicateFile& r) { r.group = 123456; }) << 5
        << QStringLiteral("123456");
  }
  void cellTexts() {
    QFETCH(QLocale, locale);
    QFETCH(DuplicateFile, record);
    QFETCH(int, column);
    QFETCH(QString, text);
    // The record under test is the second one, so a model that read the first record for every row
    // would fail.
    std::vector<DuplicateFile> records = {Rec(1, "other.bin"), record};
    ResultModel model;
    model.SetLocale(locale);
    model.SetRecords(Borrowed(records));
    // The text is asked for both directly and through data(), since the two ways must agree: one
    // is for callers in the program, the other is what a view draws.
    QCOMPARE(model.CellText(1, column), text);
    QCOMPARE(model.data(model.index(1, column)).toString(), text);
  }

  // The stored value is the local wall-clock time; a day on which the clocks change must not
  // shift or lose it.
  void modifiedOnClockChangeDays_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::newRow("summer day") << QByteArray("Europe/Berlin") << QDate(2023, 7, 15)
                                << QTime(13, 45, 30);
    // In Berlin the clocks jump from 02:00 to 03:00 on this day, so 13:45:30 is only 12 hours, 45
    // minutes and 30 seconds after midnight. Code that added the elapsed time to midnight would be
    // an hour off.
    QTest::newRow("clocks go forward")
        << QByteArray("Europe/Berlin") << QDate(2023, 3, 26) << QTime(13, 45, 30);
    // This day has 25 hours, so 13:45:30 comes 14 hours, 45 minutes and 30 seconds after midnight,
    // the opposite error to the row above.
    QTest::newRow("clocks go back")
        << QByteArray("Europe/Berlin") << QDate(2023, 10, 29) << QTime(13, 45, 30);
    // In Sao Paulo the clocks went from 23:59:59 straight to 01:00 on this date. Any step that
    // goes through local midnight meets a time that does not exist.
    QTest::newRow("day without a midnight")
        << QByteArray("America/Sao_Paulo") << QDate(2018, 11, 4) << QTime(10, 0, 0);
  }
  void modifiedOnClockChangeDays() {
    QFETCH(QByteArray, zone);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    // The zone has to be in force before Stamp() turns the wall-clock time into seconds, and still
    // be so when the model turns them back. That is why the guard comes first and lives to the end
    // of the test.
    twinsift::testing::ScopedTimeZone guard(zone.constData());
    std::vector<DuplicateFile> records = {Rec(1, "a.txt", 1, "/", Stamp(date, time))};
    ResultModel model;
    model.SetLocale(kEnglish);
    model.SetRecords(Borrowed(records));
    QCOMPARE(model.CellText(0, ResultModel::kModified),
             kEnglish.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
                 kEnglish.toString(time, QStringLiteral("h:mm:ss AP")));
  }

  // Two independent things are tested together: the background follows the group number (even
  // groups shaded, odd ones plain), and the text colour follows the compare code.
  void rowColours_data() {
    QTest::addColumn<qint64>("group");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("shaded");
    QTest::addColumn<QColor>("text");  // invalid: no colour
    const QColor none;
    // The model starts with the application's palette.
    const RowColours palette = RowColoursFor(QPalette());
    // Codes 2, 3 and 4 have a text colour; 0, 1 and 5 have none. The expected colours come from
    // RowColoursFor(), so the rows test which colour is chosen and not its exact shade.
    QTest::newRow("group 1") << qint64(1) << 0 << false << none;
    QTest::newRow("group 2") << qint64(2) << 0 << true << none;
    QTest::newRow("group 3, differs") << qint64(3) << 2 << false << palette.differs;
    QTest::newRow("group 4, reference") << qint64(4) << 3 << true << palette.validated;
    QTest::newRow("group 10, identical") << qint64(10) << 4 << true << palette.identical;
    QTest::newRow("odd large group, code 1") << qint64(1000001) << 1 << false << none;
    QTest::newRow("code 5") << qint64(6) << 5 << true << none;
  }
  void rowColours() {
    QFETCH(qint64, group);
    QFETCH(int, code);
    QFETCH(bool, shaded);
    QFETCH(QColor, text);
    // Both records are in the same group but only row 1 gets a code. This separates the shading,
    // which belongs to the group, from the text colour, which belongs to a single row.
    std::vector<DuplicateFile> records = {Rec(group, "a.txt"), Rec(group, "b.txt")};
    ResultModel model;
    model.SetRecords(Borrowed(records));
    model.SetCode(1, static_cast<std::uint8_t>(code));
    QCOMPARE(int(model.Code(1)), code);
    for (int column = 0; column < 6; ++column) {
      const QVariant back = model.data(model.index(1, column), Qt::BackgroundRole);
      // An unshaded row must return an invalid value, not a white brush, so that the view's own
      // background shows through.
      QCOMPARE(back.isValid(), shaded);
      if (shaded) QCOMPARE(ColorOf(back), RowColoursFor(QPalette()).band);
      const QVariant fore = model.data(model.index(1, column), Qt::ForegroundRole);
      // The text colour works the same way: no value at all means the view's normal text colour.
      QCOMPARE(fore.isValid(), text.isValid());
      if (text.isValid()) QCOMPARE(ColorOf(fore), text);
      // The other row of the group keeps no colour.
      QVERIFY(!model.data(model.index(0, column), Qt::ForegroundRole).isValid());
    }
  }

  void onlyTheNameColumnIsCheckable() {
    std::vector<DuplicateFile> records = SixFiles();
    ResultModel model;
    model.SetRecords(Borrowed(records));
    // Row 2 is marked, so the missing check state in its other columns cannot come from the row
    // being unmarked.
    model.SetChecked(2, true);
    // The view needs both flags: without ItemIsEnabled the box would be drawn but could not be
    // toggled.
    QVERIFY(model.flags(model.index(2, 0)).testFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled));
    QCOMPARE(model.data(model.index(2, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(model.data(model.index(3, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    for (int column = 1; column < 6; ++column) {
      QVERIFY(!model.flags(model.index(2, column)).testFlag(Qt::ItemIsUserCheckable));
      // A value here would draw a check box in that column.
      QVERIFY(!model.data(model.index(2, column), Qt::CheckStateRole).isValid());
    }
  }

  // A model can be filled again at any time. The first list leaves marks, a code and a changed row
  // order behind, and none of the marks or the order may reach the second list.
  void setRecordsBindsEveryRecordUnchecked() {
    std::vector<DuplicateFile> first = SixFiles();
    ResultModel model;
    model.SetRecords(Borrowed(first));
    model.MarkAll();
    model.SetCode(0, kDiffers);
    model.sort(ResultModel::kFileName);

    // The new list is shorter than the old one, so marks or a row order kept at the old size of
    // six would show as well.
    std::vector<DuplicateFile> second = {Rec(4, "x.dat"), Rec(4, "y.dat"), Rec(5, "z.dat")};
    model.SetRecords(Borrowed(second));
    QCOMPARE(model.rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
      QCOMPARE(qint64(model.RecordIndex(row)), qint64(row));
      // The addresses are compared, not the values: the model refers to the caller's records and
      // does not copy them.
      QCOMPARE(&model.Record(row), &second[static_cast<std::size_t>(row)]);
      QVERIFY(!model.IsChecked(row));
      QVERIFY(!model.Marks()[static_cast<std::size_t>(row)]);
    }
    QCOMPARE(model.CellText(2, 0), QStringLiteral("z.dat"));
    QCOMPARE(qint64(model.Statistics().marked), qint64(0));

    std::vector<DuplicateFile> none;
    // An empty list is a valid input and leaves a model with no rows.
    model.SetRecords(Borrowed(none));
    QCOMPARE(model.rowCount(), 0);
  }

  void checkEventMirrorsIntoTheRecord_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("setData int") << QStringLiteral("setData int");
    QTest::newRow("setData CheckState") << QStringLiteral("setData CheckState");
    QTest::newRow("SetChecked") << QStringLiteral("SetChecked");
  }
  void checkEventMirrorsIntoTheRecord() {
    QFETCH(QString, how);
    std::vector<DuplicateFile> records = SixFiles();
    ResultModel model;
    model.SetRecords(Borrowed(records));
    // Without this sort, row 1 would also be record 1, and a model that stored the mark under the
    // row number would pass unnoticed.
    model.sort(ResultModel::kFileName);  // row 1 now shows record 4
    QCOMPARE(qint64(model.RecordIndex(1)), qint64(4));
    QSignalSpy marks(&model, &ResultModel::marksChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Hides the three ways of setting a mark behind one call, so that the steps below are the same
    // for each. SetChecked() gives no result to test here, hence the fixed true.
    auto set = [&](bool on) {
      if (how == QStringLiteral("SetChecked")) {
        model.SetChecked(1, on);
        return true;
      }
      const Qt::CheckState state = on ? Qt::Checked : Qt::Unchecked;
      // A check state can arrive as a plain int or as a Qt::CheckState value, and setData() has to
      // understand both.
      const QVariant value =
          how == QStringLiteral("setData int") ? QVariant(int(state)) : QVariant::fromValue(state);
      return model.setData(model.index(1, 0), value, Qt::CheckStateRole);
    };

    QVERIFY(set(true));
    QVERIFY(model.IsChecked(1));
    // The whole list is checked and not just entry 4, so a mark that also landed on another
    // record, say number 1 after the row, is caught.
    for (std::size_t i = 0; i < records.size(); ++i)
      QCOMPARE(bool(model.Marks()[i]), i == 4);
    QCOMPARE(marks.count(), 1);
    QVERIFY(!changed.isEmpty());
    const auto topLeft = changed.last().at(0).value<QModelIndex>();
    const auto bottomRight = changed.last().at(1).value<QModelIndex>();
    // The announced range may be wider than the one row, but it must cover row 1 and start at the
    // name column, where the box is drawn.
    QVERIFY(topLeft.row() <= 1 && bottomRight.row() >= 1 && topLeft.column() == 0);

    set(true);  // no change, no event
    // Setting a mark to the value it already has must stay silent; listeners to marksChanged can
    // count on something having changed when a single mark is set.
    QCOMPARE(marks.count(), 1);
    QVERIFY(model.Marks()[4]);

    set(false);
    QVERIFY(!model.IsChecked(1));
    QVERIFY(!model.Marks()[4]);
    QCOMPARE(marks.count(), 2);
    set(false);
    QCOMPARE(marks.count(), 2);
  }

  // Goes the way a user does: the key press reaches the view's delegate, which reads the flags and
  // the check state and then calls setData(). A fault in any of these shows here, even if direct
  // calls work.
  void spaceInAViewTogglesTheCheck() {
    std::vector<DuplicateFile> records = SixFiles();
    ResultModel model;
    model.SetRecords(Borrowed(records));
    QTreeView view;
    view.setModel(&model);
    view.resize(600, 300);
    view.show();
    // The window must be on screen before it is sent a key.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The space key acts on the current index, which must be in the name column because no other
    // column can be checked.
    view.setCurrentIndex(model.index(3, 0));
    QTest::keyClick(view.viewport(), Qt::Key_Space);
    QVERIFY(model.IsChecked(3));
    QVERIFY(model.Marks()[3]);
  }

  // The numbers in all three lists are rows as shown, not records. An empty rows list stands for
  // commands that take none.
  void markingCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("rows");  // for MarkRows
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("MarkAll from none") << QStringLiteral("MarkAll") << QList<int>{} << QList<int>{}
                                       << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("MarkAll from some") << QStringLiteral("MarkAll") << QList<int>{1, 4}
                                       << QList<int>{} << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("MarkRows keeps other marks")
        << QStringLiteral("MarkRows") << QList<int>{0} << QList<int>{1, 3} << QList<int>{0, 1, 3};
    // The rows come unsorted and row 5 is marked already: MarkRows() must cope with any order and
    // must set marks, not toggle them.
    QTest::newRow("MarkRows unordered, one already on")
        << QStringLiteral("MarkRows") << QList<int>{5} << QList<int>{5, 4, 0}
        << QList<int>{0, 4, 5};
    // With rows 0 and 2 marked out of six, inverting leaves 1, 3, 4 and 5.
    QTest::newRow("InvertMarks") << QStringLiteral("InvertMarks") << QList<int>{0, 2}
                                 << QList<int>{} << QList<int>{1, 3, 4, 5};
    QTest::newRow("InvertMarks from none") << QStringLiteral("InvertMarks") << QList<int>{}
                                           << QList<int>{} << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("ClearMarks") << QStringLiteral("ClearMarks") << QList<int>{1, 2, 5}
                                << QList<int>{} << QList<int>{};
  }
  void markingCommands() {
    QFETCH(QString, command);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, after);
    std::vector<DuplicateFile> records = SixFiles();
    ResultModel model;
    model.SetRecords(Borrowed(records));
    model.sort(ResultModel::kFileName);  // row r shows record 5 - r
    for (int row : before) model.SetChecked(row, true);

    // The spies are made after the marks in "before" were set, so they count only the signals of
    // the command itself.
    QSignalSpy marks(&model, &ResultModel::marksChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    if (command == QStringLiteral("MarkAll"))
      model.MarkAll();
    else if (command == QStringLiteral("MarkRows"))
      model.MarkRows(std::vector<int>(rows.begin(), rows.end()));
    else if (command == QStringLiteral("InvertMarks"))
      model.InvertMarks();
    else if (command == QStringLiteral("ClearMarks"))
      model.ClearMarks();
    // One command gives one marksChanged however many rows it touches. A signal per row would make
    // listeners redo their totals once for each row.
    QCOMPARE(marks.count(), 1);

    for (int row = 0; row < model.rowCount(); ++row) {
      const bool on = after.contains(row);
      QCOMPARE(model.IsChecked(row), on);
      QCOMPARE(model.data(model.index(row, 0), Qt::CheckStateRole).toInt(),
               int(on ? Qt::Checked : Qt::Unchecked));
      // Marks() is indexed by record, and the sort by name put record 5 - r into row r. A mark on
      // row 1 must be found at entry 4.
      QCOMPARE(bool(model.Marks()[static_cast<std::size_t>(5 - row)]), on);
      // Rows that keep their state need no signal, though a range that covers them is accepted.
      if (on != before.contains(row)) {
        // A view repaints only what it is told about.
        const bool told =
            std::any_of(changed.begin(), changed.end(), [&](const QList<QVariant>& s) {
              // A model may send one wide range or several narrow ones; a row counts as announced
              // if any of them contains it.
              const auto tl = s.at(0).value<QModelIndex>(), br = s.at(1).value<QModelIndex>();
              return tl.row() <= row && row <= br.row() && tl.column() == 0;
            });
        QVERIFY2(told, qPrintable(QStringLiteral("no dataChanged for row %1").arg(row)));
      }
    }
  }

  void invertTwiceRestores() {
    std::vector<DuplicateFile> records = SixFiles();
    ResultModel model;
    model.SetRecords(Borrowed(records));
    // Rows 0, 3 and 4 become 1, 2 and 5 and then 0, 3 and 4 again. The list is unsorted here, so
    // rows and records have the same numbers.
    model.MarkRows({0, 3, 4});
    model.InvertMarks();
    model.InvertMarks();
    for (int row = 0; row < 6; ++row) {
      const bool on = row == 0 || row == 3 || row == 4;
      QCOMPARE(model.IsChecked(row), on);
      QCOMPARE(bool(model.Marks()[static_cast<std::size_t>(row)]), on);
    }
  }

  void statistics_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QList<qint64>>("sizes");
    // These are record numbers, not rows: the test sorts by size first and then looks for the rows
    // that show these records.
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    const QList<qint64> tenK(10, 1000);
    // 10000 / 1024 is 9.7656, shown with two decimals as 9.77 KB.
    QTest::newRow("all ten of 1000 bytes")
        << kEnglish << tenK << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << qint64(10000)
        << QStringLiteral("10 marked of 10 total files (9.77 KB)");
    QTest::newRow("one of 500 bytes")
        << kEnglish << (QList<qint64>{500} + QList<qint64>(9, 1000)) << QList<int>{0} << qint64(500)
        << QStringLiteral("1 marked of 10 total files (500 bytes)");
    QTest::newRow("empty list") << kEnglish << QList<qint64>{} << QList<int>{} << qint64(0)
                                << QStringLiteral("0 marked of 0 total files (0 bytes)");
    QTest::newRow("none checked") << kEnglish << QList<qint64>{5000, 5000, 7} << QList<int>{}
                                  << qint64(0)
                                  << QStringLiteral("0 marked of 3 total files (0 bytes)");
    // 1000 + 23 is one byte short of a kilobyte, the largest total still given in bytes. The
    // amount is grouped by locale, unlike the file counts in the same text.
    QTest::newRow("1023 bytes grouped")
        << kEnglish << QList<qint64>{1000, 23, 4000} << QList<int>{0, 1} << qint64(1023)
        << QStringLiteral("2 marked of 3 total files (1,023 bytes)");
    QTest::newRow("1023 bytes, German")
        << kGerman << QList<qint64>{1000, 23, 4000} << QList<int>{0, 1} << qint64(1023)
        << QStringLiteral("2 marked of 3 total files (1.023 bytes)");
    // At exactly 1024 bytes the text changes from bytes to KB, so the limit belongs to the larger
    // unit.
    QTest::newRow("exactly 1 KB") << kEnglish << QList<qint64>{1024, 1024} << QList<int>{1}
                                  << qint64(1024)
                                  << QStringLiteral("1 marked of 2 total files (1.00 KB)");
    // 2 * 768000 = 1536000 bytes, and divided by 1048576 that is 1.4648, written 1,46 with the
    // German decimal sign.
    QTest::newRow("MB, German") << kGerman << QList<qint64>{768000, 768000, 1} << QList<int>{0, 1}
                                << qint64(1536000)
                                << QStringLiteral("2 marked of 3 total files (1,46 MB)");
    // Selects all of the records 0 to 1199 for the next row, whose counts have four digits and
    // must stay without a separator.
    QList<int> all1200(1200);
    std::iota(all1200.begin(), all1200.end(), 0);
    QTest::newRow("counts without separators")
        << kEnglish << QList<qint64>(1200, 1) << all1200 << qint64(1200)
        << QStringLiteral("1200 marked of 1200 total files (1.17 KB)");
    // 3 GB per file is already above the signed 32-bit range, and three of them make 9663676416
    // bytes, so both the sizes and their sum need 64 bits.
    const qint64 g3 = 3LL << 30;
    QTest::newRow("over 4 GB in total")
        << kEnglish << QList<qint64>{g3, g3, g3, 5} << QList<int>{0, 1, 2} << 3 * g3
        << QStringLiteral("3 marked of 4 total files (9.00 GB)");
  }
  void statistics() {
    QFETCH(QLocale, locale);
    QFETCH(QList<qint64>, sizes);
    QFETCH(QList<int>, checked);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    std::vector<DuplicateFile> records;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
      records.push_back(Rec(i / 2 + 1, "f" + std::to_string(i), sizes[i]));
    }
    ResultModel model;
    model.SetRecords(Borrowed(records));
    // Sorted so that, wherever the sizes differ enough to move rows, the totals must be taken
    // through the row's record and not through its row number.
    model.sort(ResultModel::kSize, Qt::DescendingOrder);
    // Check the rows that show the listed records.
    for (int row = 0; row < model.rowCount(); ++row) {
      // SetChecked() takes a row while the table names records, so each row is asked for its
      // record first.
      if (checked.contains(int(model.RecordIndex(row)))) model.SetChecked(row, true);
    }
    const MarkStatistics stats = model.Statistics();
    QCOMPARE(qint64(stats.marked), qint64(checked.size()));
    QCOMPARE(qint64(stats.total), qint64(sizes.size()));
    QCOMPARE(qint64(stats.bytes), bytes);
    QCOMPARE(StatisticsText(stats, locale), text);
  }

  void removeChecked_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("checked");
    // Record numbers in the order the rows should show them afterwards: what is left closes up and
    // keeps its order.
    QTest::addColumn<QList<qint64>>("remaining");
    QTest::newRow("2nd and 3rd of five") << 5 << QList<int>{1, 2} << QList<qint64>{0, 3, 4};
    QTest::newRow("first and last") << 5 << QList<int>{0, 4} << QList<qint64>{1, 2, 3};
    QTest::newRow("every other of six") << 6 << QList<int>{0, 2, 4} << QList<qint64>{1, 3, 5};
    QTest::newRow("all") << 4 << QList<int>{0, 1, 2, 3} << QList<qint64>{};
    QTest::newRow("none") << 3 << QList<int>{} << QList<qint64>{0, 1, 2};
  }
  void removeChecked() {
    QFETCH(int, count);
    QFETCH(QList<int>, checked);
    QFETCH(QList<qint64>, remaining);
    std::vector<DuplicateFile> records;
    for (int i = 0; i < count; ++i) {
      // Name and size are both worked out from the record number, so that each remaining row can
      // be checked for showing its own record: record 3 is "file3.txt" with 40 bytes.
      records.push_back(Rec(i / 2 + 1, "file" + std::to_string(i) + ".txt", 10 * (i + 1)));
    }
    ResultModel model;
    model.SetRecords(Borrowed(records));
    for (int row : checked) model.SetChecked(row, true);
    QSignalSpy marks(&model, &ResultModel::marksChanged);

    // The return value is the number of rows removed, 0 when nothing was marked.
    QCOMPARE(qint64(model.RemoveChecked()), qint64(checked.size()));
    // Removal takes rows out of the list but leaves the caller's vector alone, so record numbers
    // stay valid and Marks() can still be indexed by them.
    QCOMPARE(records.size(), std::size_t(count));
    QCOMPARE(ToList(RowRecords(model)), remaining);
    for (int row = 0; row < model.rowCount(); ++row) {
      const auto i = static_cast<int>(remaining[row]);
      QCOMPARE(model.CellText(row, 0), QStringLiteral("file%1.txt").arg(i));
      QCOMPARE(model.CellText(row, 3), QString::number(10 * (i + 1)));
      QVERIFY(!model.IsChecked(row));
    }
    // The removed records lose their marks, or they would still count as marked although no row
    // shows them.
    for (int i : checked) QVERIFY(!model.Marks()[static_cast<std::size_t>(i)]);
    QCOMPARE(qint64(model.Statistics().total), qint64(remaining.size()));
    // With nothing marked the test leaves open whether a signal is sent.
    if (!checked.isEmpty()) QVERIFY(marks.count() >= 1);
  }

  // Mixes sorting, coding, marking and removal in one run, because each step works on the row
  // order the one before it left behind.
  void rowsStayBoundThroughSortsAndRemovals() {
    std::vector<DuplicateFile> records;
    for (int i = 0; i < 12; ++i) {
      // 7 and 5 have no factor in common with 12, so all twelve names and all twelve sizes are
      // different while their orders are well mixed. The folders repeat every four records and
      // give ties.
      records.push_back(Rec(i / 3 + 1, "n" + std::to_string(100 + (i * 7) % 12) + ".dat",
                            1000 + (i * 5) % 12, "/dir" + std::to_string(i % 4) + "/"));
    }
    ResultModel model;
    model.SetRecords(Borrowed(records));
    model.sort(ResultModel::kSize, Qt::DescendingOrder);
    model.SetCode(0, kReference);
    // Remembers the record and not the row, since the row will move. The largest size is 1011,
    // from i = 7 (35 % 12 = 11), so the code belongs to record 7.
    const std::int64_t coded = model.RecordIndex(0);
    // Marks rows 1, 4, 7 and 10, which leaves 8 of the 12 rows. Row 0 with the code is spared.
    for (int row = 1; row < 12; row += 3) model.SetChecked(row, true);
    model.RemoveChecked();
    model.sort(ResultModel::kFolder);
    QCOMPARE(model.rowCount(), 8);
    for (int row = 0; row < model.rowCount(); ++row) {
      const DuplicateFile& r = records[static_cast<std::size_t>(model.RecordIndex(row))];
      QCOMPARE(&model.Record(row), &r);
      QCOMPARE(model.CellText(row, 0), QString::fromStdString(r.name));
      QCOMPARE(model.CellText(row, 2), QString::fromStdString(r.folder));
      QCOMPARE(model.CellText(row, 3), QString::number(r.size));
      QCOMPARE(model.CellText(row, 5), QString::number(r.group));
      // The code must still be on its own record after the removal and the second sort, and on no
      // other.
      QCOMPARE(int(model.Code(row)), model.RecordIndex(row) == coded ? int(kReference) : 0);
    }
  }

  void compareRecords_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<DuplicateFile>("a");
    QTest::addColumn<DuplicateFile>("b");
    // The sign expected for a against b; the test derives the opposite direction from it.
    QTest::addColumn<int>("sign");
    auto name = [](const char* n) { return Rec(1, n); };
    // Sets the extension field directly, because Rec() would take it from the name.
    auto ext = [](const char* e) {
      DuplicateFile r = Rec(1, "x");
      r.extension = e;
      return r;
    };
    auto folder = [](const char* f) { return Rec(1, "x", 1, f); };
    auto size = [](std::int64_t s) { return Rec(1, "x", s); };
    auto stamp = [](twinsift::platform::FileTime m) { return Rec(1, "x", 1, "/", m); };
    auto group = [](std::int64_t g) { return Rec(g, "x"); };
    QTest::newRow("ext case folded") << 1 << ext(".JPG") << ext(".jpg") << 0;
    QTest::newRow("no ext first") << 1 << ext("") << ext(".a") << -1;
    // Folding covers the ASCII letters but not umlauts, so these two differ and are ordered by
    // code unit: U+00C4 before U+00E4.
    QTest::newRow("umlauts not folded") << 0 << name("Ä") << name("ä") << -1;
    // The texts agree after folding until the shorter one ends, and then the shorter one comes
    // first.
    QTest::newRow("shorter prefix first") << 0 << name("abc") << name("ABCD") << -1;
    // Folding to capitals or to small letters gives different orders for the signs between Z and
    // a. As "A" (0x41) the letter comes before "_" (0x5F); as "a" (0x61) it would come after it.
    QTest::newRow("folded to upper: a before _") << 0 << name("a") << name("_") << -1;
    QTest::newRow("folded: a before Z") << 0 << name("a") << name("Z") << -1;
    QTest::newRow("code units, not collation") << 0 << name("é") << name("f") << 1;
    QTest::newRow("B before ä") << 0 << name("B") << name("ä") << -1;
    // Digits are compared as characters, so "1" against "9" decides and file10 comes first.
    QTest::newRow("digits as text") << 0 << name("file10") << name("file9") << -1;
    // U+1F600 is the UTF-16 pair D83D DE00, and D83D is less than FF21. In UTF-8 the lead bytes F0
    // and EF give the opposite order, so comparing raw bytes would fail here.
    QTest::newRow("UTF-16 units: surrogate before U+FF21")
        << 0 << name("\U0001F600") << name("\uFF21") << -1;
    QTest::newRow("folder case folded") << 2 << folder("/a/b/") << folder("/A/B/") << 0;
    QTest::newRow("folder prefix first") << 2 << folder("/a/b/") << folder("/a/b/c/") << -1;
    QTest::newRow("size 9 < 10") << 3 << size(9) << size(10) << -1;
    // One step across the signed 32-bit limit; cut to 32 bits, the larger size would turn negative
    // and sort first.
    QTest::newRow("size 2^31") << 3 << size(2147483648LL) << size(2147483647LL) << 1;
    // 5000000000 - 4294967296 = 705032704, so a comparison of the low 32 bits would call these two
    // equal.
    QTest::newRow("size 5e9 vs its low 32 bits")
        << 3 << size(5000000000LL) << size(705032704LL) << 1;
    QTest::newRow("size equal") << 3 << size(4294967297LL) << size(4294967297LL) << 0;
    QTest::newRow("dates equal to the nanosecond")
        << 4 << stamp(Days(0.5, 7)) << stamp(Days(0.5, 7)) << 0;
    QTest::newRow("a nanosecond later") << 4 << stamp(Days(0.5)) << stamp(Days(0.5, 1)) << -1;
    // Seconds are compared first and nanoseconds only break a tie: 999'999'999 nanoseconds in one
    // second are still earlier than 0 in the next.
    QTest::newRow("next second beats nanoseconds")
        << 4 << stamp(Days(0.5, 999'999'999)) << stamp({Days(0.5).seconds + 1, 0}) << -1;
    // Times before 1970 have negative seconds and must be compared as signed numbers.
    QTest::newRow("before 1970") << 4 << stamp({-86400, 0}) << stamp({0, 0}) << -1;
    QTest::newRow("date later") << 4 << stamp(Days(1)) << stamp(Days(0.99)) << 1;
    QTest::newRow("group numbers") << 5 << group(2) << group(10) << -1;
    QTest::newRow("group equal") << 5 << group(3) << group(3) << 0;
    // A column outside 0 to 5 compares any two records as equal, here in spite of different names,
    // sizes and groups. A stable sort by such a column therefore changes nothing.
    QTest::newRow("column 6") << 6 << Rec(1, "a", 1) << Rec(2, "b", 2) << 0;
    QTest::newRow("column -1") << -1 << Rec(1, "a", 1) << Rec(2, "b", 2) << 0;
  }
  void compareRecords() {
    QFETCH(int, column);
    QFETCH(DuplicateFile, a);
    QFETCH(DuplicateFile, b);
    QFETCH(int, sign);
    QCOMPARE(Sign(ResultModel::CompareRecords(a, b, column)), sign);
    // The swapped call must give the opposite sign. A comparison without this property would make
    // sort results unpredictable.
    QCOMPARE(Sign(ResultModel::CompareRecords(b, a, column)), -sign);
  }

  // Five records chosen so that every column has ties and traps (see compareRecords).
  void sortOrders_data() {
    QTest::addColumn<int>("before");  // column sorted ascending first, -1 for none
    QTest::addColumn<int>("beforeOrder");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<qint64>>("records");
    const int asc = Qt::AscendingOrder, desc = Qt::DescendingOrder;
    // Folded, the names are B.JPG, A, A.PNG, B.JPG and _X.BMP. That gives record 1, then 2, then
    // the tie of 0 and 3 in their old order, then 4.
    QTest::newRow("name asc") << -1 << asc << 0 << asc << QList<qint64>{1, 2, 0, 3, 4};
    // Descending is not ascending read backwards: reversed, the list would be 4, 3, 0, 2, 1.
    // Records 0 and 3 tie and keep their earlier order in both directions.
    QTest::newRow("name desc, ties keep order")
        << -1 << asc << 0 << desc << QList<qint64>{4, 0, 3, 2, 1};
    QTest::newRow("ext asc") << -1 << asc << 1 << asc << QList<qint64>{1, 4, 0, 3, 2};
    QTest::newRow("ext desc") << -1 << asc << 1 << desc << QList<qint64>{2, 0, 3, 4, 1};
    QTest::newRow("folder asc") << -1 << asc << 2 << asc << QList<qint64>{3, 1, 2, 4, 0};
    QTest::newRow("folder desc") << -1 << asc << 2 << desc << QList<qint64>{0, 4, 1, 2, 3};
    // Record 2 has a size of 2^32, whose low 32 bits are 0, so a sort on 32 bits would put it
    // first and not last.
    QTest::newRow("size asc") << -1 << asc << 3 << asc << QList<qint64>{1, 4, 0, 3, 2};
    QTest::newRow("size desc") << -1 << asc << 3 << desc << QList<qint64>{2, 3, 0, 1, 4};
    QTest::newRow("date asc") << -1 << asc << 4 << asc << QList<qint64>{1, 4, 0, 2, 3};
    QTest::newRow("date desc") << -1 << asc << 4 << desc << QList<qint64>{3, 0, 2, 1, 4};
    QTest::newRow("group asc") << -1 << asc << 5 << asc << QList<qint64>{1, 3, 0, 2, 4};
    QTest::newRow("group desc") << -1 << asc << 5 << desc << QList<qint64>{4, 0, 2, 1, 3};
    // Sorting by name gives 1, 2, 0, 3, 4. Sorting that by group keeps the order inside each
    // group: 1 and 3 for group 1, 2 and 0 for group 2, then 4. Users can thus sort by two columns
    // one after the other.
    QTest::newRow("group asc after name: members in name order")
        << 0 << asc << 5 << asc << QList<qint64>{1, 3, 2, 0, 4};
    QTest::newRow("group desc after name: members in name order")
        << 0 << asc << 5 << desc << QList<qint64>{4, 2, 0, 1, 3};
    QTest::newRow("ext asc after size desc")
        << 3 << desc << 1 << asc << QList<qint64>{1, 4, 3, 0, 2};
    QTest::newRow("ext desc after size desc")
        << 3 << desc << 1 << desc << QList<qint64>{2, 3, 0, 4, 1};
    QTest::newRow("date desc after folder asc")
        << 2 << asc << 4 << desc << QList<qint64>{3, 2, 0, 1, 4};
    // The order left by the first sort stays as it was, since nothing compares as different in a
    // column that does not exist.
    QTest::newRow("no such column keeps order")
        << 3 << desc << 6 << asc << QList<qint64>{2, 3, 0, 1, 4};
  }
  void sortOrders() {
    QFETCH(int, before);
    QFETCH(int, beforeOrder);
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QList<qint64>, records);
    std::vector<DuplicateFile> files = {
        Rec(2, "b.jpg", 10, "/p/b/", Days(0.5)),           Rec(1, "A", 9, "/p/a/", Days(0.25)),
        Rec(2, "a.PNG", 4294967296LL, "/P/A/", Days(0.5)), Rec(1, "B.JPG", 100, "/p/", Days(1)),
        Rec(3, "_x.bmp", 9, "/p/a/b/", Days(0.25)),
    };
    ResultModel model;
    model.SetRecords(Borrowed(files));
    // With -1 the rows start in record order, as SetRecords() left them.
    if (before >= 0) model.sort(before, Qt::SortOrder(beforeOrder));
    model.sort(column, Qt::SortOrder(order));
    QCOMPARE(ToList(RowRecords(model)), records);
  }

  // Many ties: the result must equal a stable sort of the previous row order by CompareRecords,
  // with checks, codes and persistent indexes moving along.
  void sortIsStableAndCarriesRowState_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    // Six columns in two directions give twelve runs, each named after its column number and
    // direction.
    for (int column = 0; column < 6; ++column) {
      for (int order : {int(Qt::AscendingOrder), int(Qt::DescendingOrder)}) {
        const QByteArray name =
            QByteArray::number(column) + (order == Qt::AscendingOrder ? " asc" : " desc");
        QTest::newRow(name.constData()) << column << order;
      }
    }
  }
  void sortIsStableAndCarriesRowState() {
    QFETCH(int, column);
    QFETCH(int, order);
    // Names longer than eight letters that agree in their first eight, too.
    const char* names[] = {"a.txt",
                           "A.TXT",
                           "b.jpg",
                           "Ä.jpg",
                           "ä.jpg",
                           "readme",
                           "_x.txt",
                           "file10.txt",
                           "file9.txt",
                           "Screenshot 10.png",
                           "screenshot 9.png",
                           "SCREENSHOT 10.PNG"};
    const char* folders[] = {"/a/", "/A/", "/a/b/", "/"};
    // 9 is listed twice to make ties more frequent. The two sizes above 4 GB have the low halves 0
    // and 1 and would fall among the small ones if cut to 32 bits.
    const std::int64_t sizes[] = {0, 9, 10, 4294967296LL, 4294967297LL, 9};
    const twinsift::platform::FileTime stamps[] = {Days(0.5), Days(0.5, 1), Days(0.25), Days(1)};
    std::vector<DuplicateFile> records;
    // A fixed seed and a small generator of its own keep the data the same from run to run, so
    // that a failure can be repeated. The unsigned arithmetic wraps by definition.
    std::uint32_t seed = 12345;
    auto next = [&](std::uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      // Takes the upper half of the state, because the low bits of such a generator repeat after
      // short cycles.
      return (seed >> 16) % n;
    };
    for (int i = 0; i < 90; ++i) {
      // The compiler may evaluate these arguments in any order, so another one may build other
      // records. That does no harm, as the expected order is worked out from the records
      // themselves.
      records.push_back(
          Rec(next(9) + 1, names[next(12)], sizes[next(6)], folders[next(4)], stamps[next(4)]));
    }
    ResultModel model;
    model.SetRecords(Borrowed(records));
    // Watches the model's signals from here on and fails the test if a sort breaks the rules of
    // the item model interface.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A previous order that is neither record order nor the target order.
    model.sort((column + 2) % 6, Qt::DescendingOrder);
    for (int row = 0; row < model.rowCount(); ++row) {
      const std::int64_t r = model.RecordIndex(row);
      // Mark and code are computed from the record number, so after the sort the right values can
      // be worked out again from whatever record a row shows.
      if (r % 3 == 0) model.SetChecked(row, true);
      model.SetCode(row, static_cast<std::uint8_t>(r % 5));
    }
    // Must be read after the first sort and before the second: the order of equal rows is defined
    // by what the list showed just before.
    std::vector<std::int64_t> expected = RowRecords(model);
    std::stable_sort(expected.begin(), expected.end(), [&](std::int64_t x, std::int64_t y) {
      const int c = ResultModel::CompareRecords(records[static_cast<std::size_t>(x)],
                                                records[static_cast<std::size_t>(y)], column);
      // Descending turns the comparison round instead of reversing the result, which would also
      // reverse the equal rows.
      return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // The first and the last row and two in between. With row % 6 they use columns 0, 1, 2 and 5,
    // so a sort that kept only the rows right and lost the column would fail.
    const QList<int> watched = {0, 7, 44, 89};
    QList<std::int64_t> watchedRecords;
    QList<QPersistentModelIndex> persistent;
    for (int row : watched) {
      watchedRecords << model.RecordIndex(row);
      persistent << QPersistentModelIndex(model.index(row, row % 6));
    }

    model.sort(column, Qt::SortOrder(order));

    QCOMPARE(ToList(RowRecords(model)), ToList(expected));
    for (int row = 0; row < model.rowCount(); ++row) {
      const std::int64_t r = model.RecordIndex(row);
      QCOMPARE(model.IsChecked(row), r % 3 == 0);
      QCOMPARE(bool(model.Marks()[static_cast<std::size_t>(r)]), r % 3 == 0);
      QCOMPARE(int(model.Code(row)), int(r % 5));
    }
    for (qsizetype k = 0; k < watched.size(); ++k) {
      QVERIFY(persistent[k].isValid());
      // A persistent index must follow its record to the new row, which is how a view keeps its
      // selection and current item through a sort.
      QCOMPARE(qint64(model.RecordIndex(persistent[k].row())), qint64(watchedRecords[k]));
      QCOMPARE(persistent[k].column(), watched[k] % 6);
    }
  }

  // Texts whose bytes order otherwise than CompareRecords: folded letters against the signs
  // between Z and a, characters beyond U+FFFF against U+E000 to U+FFFF (UTF-16 puts them first,
  // UTF-8 last), bytes that are not UTF-8, a byte-order mark, NULs, texts that end where others
  // go on (at every length around seven and eight bytes) and long shared beginnings. Enough
  // records for every way the sort has of ordering a run (by insertion, by counting a few keys,
  // by radix passes over many); the rows must come out as a stable sort of their previous order
  // by CompareRecords, for every column and both directions.
  void sortMatchesTheComparison_data() {
    QTest::addColumn<int>("count");
    for (int count : {40, 3000, 70000})
      QTest::newRow(QByteArray::number(count).constData()) << count;
  }
  void sortMatchesTheComparison() {
    QFETCH(int, count);
    using namespace std::string_literals;
    // Literals with the suffix s keep their NULs, where a plain literal would end at the first
    // one. "a\377b" is written in octal and the last "a" as \x61 because a hex escape goes on over
    // any following letter from a to f and would swallow them.
    const std::vector<std::string> traps = {
        // Letters folded to capitals, against the signs between Z and a, and digits.
        "a", "A", "b", "B", "z", "Z", "_", "[", "`", "{", "~", "0", " ", "",
        // Two- and three-byte characters, U+E000 to U+FFFF among them.
        "\xC3\xA9", "\xC3\x89", "\xC3\xBF", "\xC4\x80", "\xEE\x80\x80", "\xEF\xBC\xA1",
        "\xEF\xBF\xBD", "\xEF\xBF\xBF", "\xEF\xB7\x90",
        // Beyond U+FFFF: two UTF-16 units that order before U+E000.
        "\xF0\x9F\x98\x80", "\xF0\x9D\x92\x9C",
        // Not UTF-8 (a lone byte, a cut sequence, overlong, a surrogate), a byte-order mark.
        "\xFF", "\xC3", "a\377b", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80", "\xEF\xBB\xBF\x61",
        // NULs, and texts ending around the seventh and eighth byte.
        "a\0"s, "a\0\0"s, "\0"s, "abcdef", "abcdefg", "ABCDEFG", "abcdefgh", "abcdefg\0"s,
        "abcdefgz", "abcdefg_", "abcdefghijklmn", "abcdefghijklmno", "ABCDEFGHIJKLMN_",
        // Long shared beginnings.
        "Screenshot from 2023-05-12 14-33-01.png", "screenshot from 2023-05-12 14-33-01 (1).png",
        "SCREENSHOT FROM 2023-05-12 14-33-010.png",
        "Screenshot from 2023-05-12 14-33-01.png\xF0\x9F\x98\x80",
        "Screenshot from 2023-05-12 14-33-01.png\xEE\x80\x80"};
    std::uint64_t seed = 42;
    auto next = [&](std::uint64_t n) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      // Dropping the low 33 bits leaves the 31 upper ones, which vary best. The remainder puts
      // them into the range 0 to n - 1.
      return (seed >> 33) % n;
    };
    // Names and folders are traps, or traps around a number; extensions are traps only, so that
    // they hold few distinct keys.
    auto text = [&] {
      // About one text in three stays a bare trap, which gives many exact ties. The others become
      // something like "abcdefg12z", which moves the difficult characters to other positions.
      std::string t = traps[next(traps.size())];
      if (next(3) != 0) t += std::to_string(next(2000)) + traps[next(traps.size())];
      return t;
    };
    // Contains a negative size and the largest 64-bit value, so that a sort by number has to
    // handle the sign and the full width.
    const std::int64_t sizes[] = {
        0, 1, 9, 10, 4294967296LL, -5, std::numeric_limits<std::int64_t>::max()};
    // A day before 1970, two neighbouring seconds and a value far above 32 bits.
    const std::int64_t seconds[] = {0, -86400, 1678838400, 1678838401, 1LL << 40};
    std::vector<DuplicateFile> records;
    for (int i = 0; i < count; ++i) {
      // Groups run from -10 to 39, so negative numbers are included. The nanoseconds are 0,
      // 499'999'999 or 999'999'998 and so stay below a full second.
      DuplicateFile r =
          Rec(static_cast<std::int64_t>(next(50)) - 10, text(), sizes[next(7)], text(),
              {seconds[next(5)], static_cast<std::int32_t>(next(3) * 499'999'999)});
      // Replaces the extension that Rec() cut from the name, which would often contain random
      // digits and be nearly unique.
      r.extension = traps[next(traps.size())];
      records.push_back(std::move(r));
    }
    ResultModel model;
    model.SetRecords(Borrowed(records));
    for (int column = 0; column < 6; ++column) {
      // Equal texts share a rank: CompareRecords orders the distinct texts once.
      auto field = [column](const DuplicateFile& r) -> const std::string& {
        return column == 0 ? r.name : column == 1 ? r.extension : r.folder;
      };
      // For the text columns the expected order is built on ranks, so the stable sorts below
      // compare two ints rather than two long texts at each step.
      std::vector<int> rank(records.size());
      if (column <= 2) {
        // Groups the records by their exact bytes. One record can then stand for all that share a
        // text, as the comparison must treat them alike.
        std::map<std::string, std::vector<int>> by_text;
        for (std::size_t i = 0; i < records.size(); ++i)
          by_text[field(records[i])].push_back(int(i));
        std::vector<const std::vector<int>*> distinct;
        for (const auto& entry : by_text) distinct.push_back(&entry.second);
        std::sort(distinct.begin(), distinct.end(), [&](auto* x, auto* y) {
          return ResultModel::CompareRecords(records[std::size_t(x->front())],
                                             records[std::size_t(y->front())], column) < 0;
        });
        int r = 0;
        for (std::size_t d = 0; d < distinct.size(); ++d) {
          // Texts with different bytes can still compare as equal, such as "a" and "A". They are
          // neighbours after the sort and must share a rank, or the expected order would separate
          // rows that the model treats as tied.
          if (d > 0 && ResultModel::CompareRecords(records[std::size_t(distinct[d - 1]->front())],
                                                   records[std::size_t(distinct[d]->front())],
                                                   column) != 0) {
            ++r;
          }
          for (int i : *distinct[d]) rank[std::size_t(i)] = r;
        }
      }
      for (int order : {int(Qt::AscendingOrder), int(Qt::DescendingOrder)}) {
        // A previous order that is neither record order nor the target order.
        model.sort((column + 3) % 6, Qt::DescendingOrder);
        // Taken after the preparing sort, as the order of equal rows in the result depends on it.
        std::vector<std::int64_t> expected = RowRecords(model);
        std::stable_sort(expected.begin(), expected.end(), [&](std::int64_t x, std::int64_t y) {
          const DuplicateFile& a = records[std::size_t(x)];
          const DuplicateFile& b = records[std::size_t(y)];
          // Ranks are never negative and stay below the number of records, so the difference
          // cannot overflow. The number columns are compared directly.
          const int c = column <= 2 ? rank[std::size_t(x)] - rank[std::size_t(y)]
                                    : ResultModel::CompareRecords(a, b, column);
          return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        model.sort(column, Qt::SortOrder(order));
        const std::vector<std::int64_t> got = RowRecords(model);
        // Looks for the first wrong row itself, to name the column, the order and both records.
        // The search needs no end condition as long as a sort keeps the number of rows, because
        // the lists are then equally long and differ somewhere.
        if (got != expected) {
          std::size_t k = 0;
          while (got[k] == expected[k]) ++k;
          QFAIL(qPrintable(QStringLiteral("column %1 order %2: row %3 shows record %4, expected %5")
                               .arg(column)
                               .arg(order)
                               .arg(k)
                               .arg(got[k])
                               .arg(expected[k])));
        }
      }
    }
  }

  void summaryTexts_data() {
    QTest::addColumn<QLocale>("locale");
    // The text functions only format what they are given, so the numbers in a row need not fit
    // together: "exactly 1024" has the same byte count for two extra files and for four in total.
    QTest::addColumn<qint64>("extraFiles");
    QTest::addColumn<qint64>("extraBytes");
    QTest::addColumn<qint64>("dupFiles");
    QTest::addColumn<qint64>("dupBytes");
    QTest::addColumn<qint64>("groups");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("files");
    QTest::addColumn<QString>("groupLine");
    // Of two equal files one is extra, hence 1 file and 600 bytes against 2 files and 1200 bytes.
    // 1200 / 1024 is 1.17, and the exact count follows in brackets. The word "groups" stays plural
    // for one group too.
    QTest::newRow("two 600-byte copies")
        << kEnglish << qint64(1) << qint64(600) << qint64(2) << qint64(1200) << qint64(1)
        << QStringLiteral("Duplicate Files: 1  Size: 600 bytes")
        << QStringLiteral("2 Total files were found with 1.17 KB (1,200 bytes) in size.")
        << QStringLiteral("2 Total files in 1 groups.");
    QTest::newRow("exactly 1024")
        << kEnglish << qint64(2) << qint64(1024) << qint64(4) << qint64(1024) << qint64(2)
        << QStringLiteral("Duplicate Files: 2  Size: 1.00 KB")
        << QStringLiteral("4 Total files were found with 1.00 KB (1,024 bytes) in size.")
        << QStringLiteral("4 Total files in 2 groups.");
    // Below 1024 the amount is in bytes already, so the bracket with the exact count is left out.
    QTest::newRow("1023") << kEnglish << qint64(3) << qint64(1023) << qint64(6) << qint64(1023)
                          << qint64(3) << QStringLiteral("Duplicate Files: 3  Size: 1,023 bytes")
                          << QStringLiteral("6 Total files were found with 1,023 bytes in size.")
                          << QStringLiteral("6 Total files in 3 groups.");
    QTest::newRow("nothing found")
        << kEnglish << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0)
        << QStringLiteral("Duplicate Files: 0  Size: 0 bytes")
        << QStringLiteral("0 Total files were found with 0 bytes in size.")
        << QStringLiteral("0 Total files in 0 groups.");
    // 5368709120 is 5 * 2^30, hence 5,00 GB. The amounts follow the locale while the counts 1500
    // and 3000 stay without separators.
    QTest::newRow("German")
        << kGerman << qint64(1500) << qint64(1536000) << qint64(3000) << qint64(5368709120LL)
        << qint64(1500) << QStringLiteral("Duplicate Files: 1500  Size: 1,46 MB")
        << QStringLiteral("3000 Total files were found with 5,00 GB (5.368.709.120 bytes) in size.")
        << QStringLiteral("3000 Total files in 1500 groups.");
    QTest::newRow("German below 1 KB")
        << kGerman << qint64(1) << qint64(1000) << qint64(2) << qint64(1000) << qint64(1)
        << QStringLiteral("Duplicate Files: 1  Size: 1.000 bytes")
        << QStringLiteral("2 Total files were found with 1.000 bytes in size.")
        << QStringLiteral("2 Total files in 1 groups.");
    QTest::newRow("large counts ungrouped")
        << kEnglish << qint64(123456) << qint64(3LL << 30) << qint64(234567) << qint64(6LL << 30)
        << qint64(111111) << QStringLiteral("Duplicate Files: 123456  Size: 3.00 GB")
        << QStringLiteral(
               "234567 Total files were found with 6.00 GB (6,442,450,944 bytes) in size.")
        << QStringLiteral("234567 Total files in 111111 groups.");
  }
  void summaryTexts() {
    QFETCH(QLocale, locale);
    QFETCH(qint64, extraFiles);
    QFETCH(qint64, extraBytes);
    QFETCH(qint64, dupFiles);
    QFETCH(qint64, dupBytes);
    QFETCH(qint64, groups);
    QFETCH(QString, status);
    QFETCH(QString, files);
    QFETCH(QString, groupLine);
    QCOMPARE(SummaryStatusText(extraFiles, extraBytes, locale), status);
    QCOMPARE(SummaryFilesText(dupFiles, dupBytes, locale), files);
    // This line takes no locale, because it holds nothing but plain counts.
    QCOMPARE(SummaryGroupsText(dupFiles, groups), groupLine);
  }

  // A copy replaced by a hard link to its kept twin, or by a reflink of it, frees nothing more
  // when it goes: after the action the status bar's space to gain leaves it out. Real actions
  // on a real tree; reflinks on an XFS image.
  void linkedCopiesAreNoSpaceToGain_data() {
    QTest::addColumn<int>("action");
    // Paths relative to the root of the tree, which has a different place on each run.
    QTest::addColumn<QStringList>("linked");
    QTest::addColumn<qint64>("extraFiles");
    QTest::addColumn<qint64>("extraBytes");
    const int link = static_cast<int>(twinsift::fileops::ActionKind::kLink);
    const int reflink = static_cast<int>(twinsift::fileops::ActionKind::kReflink);
    const QStringList all = {QStringLiteral("two/a2"), QStringLiteral("two/a3"),
                             QStringLiteral("two/b2")};
    // The tree holds three copies of a 20000-byte file and two of a 50000-byte file. Once all
    // three extra copies share storage with the kept ones, nothing is left to gain.
    QTest::newRow("hard links, every copy") << link << all << qint64(0) << qint64(0);
    // Only two/a2 is linked, so two/a3 with 20000 bytes and two/b2 with 50000 bytes remain as
    // extra copies: 2 files and 70000 bytes.
    QTest::newRow("hard link, one copy of two")
        << link << QStringList{QStringLiteral("two/a2")} << qint64(2) << qint64(20000 + 50000);
    QTest::newRow("reflinks, every copy") << reflink << all << qint64(0) << qint64(0);
    QTest::newRow("reflink, one copy of two")
        << reflink << QStringList{QStringLiteral("two/a2")} << qint64(2) << qint64(20000 + 50000);
  }
  // Follows the whole path of an action: write files, search, mark copies, plan and execute, bring
  // the records in line with the disk, and count again. The counts before and after come from the
  // same CountsOf().
  void linkedCopiesAreNoSpaceToGain() {
    QFETCH(int, action);
    QFETCH(QStringList, linked);
    QFETCH(qint64, extraFiles);
    QFETCH(qint64, extraBytes);
    const auto kind = static_cast<twinsift::fileops::ActionKind>(action);
    twinsift::testing::TempTree tree;
    // Filled only for the reflink rows. It is declared after the tree it is given, so it is
    // destroyed before the tree's folder goes.
    std::optional<twinsift::testing::XfsMount> xfs;
    std::string root = tree.root();
    if (kind == twinsift::fileops::ActionKind::kReflink) {
      xfs.emplace(tree.root());
      // Where no such file system can be mounted, the row is skipped with the reason and does not
      // fail. The hard link rows do not depend on this.
      if (!xfs->mounted()) QSKIP(xfs->why().c_str());
      root = xfs->dir();
    }
    const std::string a = twinsift::testing::Bytes(20000, 1),
                      b = twinsift::testing::Bytes(50000, 2);
    for (const char* folder : {"/one", "/two"}) std::filesystem::create_directories(root + folder);
    for (const auto& [name, bytes] : std::map<std::string, std::string>{
             {"one/a1", a}, {"two/a2", a}, {"two/a3", a}, {"one/b1", b}, {"two/b2", b}}) {
      // The stream is a temporary and closes at the end of the statement, so each file is complete
      // on disk before the search starts.
      std::ofstream(root + "/" + name, std::ios::binary) << bytes;
    }
    twinsift::engine::Search run;
    const std::optional<twinsift::engine::SearchResult> result =
        twinsift::testing::RunToEnd(run, {twinsift::testing::Row(root)});
    // Ends the test here when the search gave no result, before the next line reads from it.
    QVERIFY(result);
    std::vector<DuplicateFile> records = result->files.ToVector();
    const ResultCounts before = CountsOf(records);
    QCOMPARE(qint64(before.extra_files), qint64(3));
    // Two extra copies of 20000 bytes and one of 50000 make 90000 bytes. This confirms the
    // starting point, without which the figures after the action would prove little.
    QCOMPARE(qint64(before.extra_bytes), qint64(2 * 20000 + 50000));

    std::vector<twinsift::fileops::Group> groups = twinsift::fileops::GroupsOf(records);
    for (twinsift::fileops::Group& g : groups) {
      for (twinsift::fileops::GroupFile& f : g.files) {
        // Cuts the root and the slash after it from the full path, leaving a form like "two/a2"
        // that matches the table.
        f.marked = linked.contains(QString::fromStdString(f.path.substr(root.size() + 1)));
      }
    }
    twinsift::fileops::ActionUi ui;
    const twinsift::fileops::ActionReport report =
        twinsift::fileops::Execute(groups, twinsift::fileops::MakePlan(groups, kind), {}, ui);
    // Every marked file must really have been replaced. Otherwise a failed action could be
    // mistaken for a wrong count further down.
    QCOMPARE(qint64(report.DoneFiles()), qint64(linked.size()));
    twinsift::fileops::Marks marks;
    // The action changed the disk but not the records read earlier. This step carries its report
    // over into them, and the new counts depend on it.
    twinsift::fileops::FollowDisk(records, marks, groups, report);
    QCOMPARE(records.size(), std::size_t{5});  // every file is still there
    const ResultCounts after = CountsOf(records);
    QCOMPARE(qint64(after.extra_files), extraFiles);
    QCOMPARE(qint64(after.extra_bytes), extraBytes);
    // Linked files stay in the list and in their groups; just the part that could still be gained
    // gets smaller.
    QCOMPARE(qint64(after.dup_files), qint64(before.dup_files));
    QCOMPARE(qint64(after.groups), qint64(2));
  }

  // The signs come as std::string, and the two locales use them the opposite way round, so mixing
  // up the two fields would fail.
  void numberFormatOfLocale() {
    const auto en = NumberFormatOf(kEnglish);
    QCOMPARE(QString::fromStdString(en.decimal_point), QStringLiteral("."));
    QCOMPARE(QString::fromStdString(en.group_separator), QStringLiteral(","));
    const auto de = NumberFormatOf(kGerman);
    QCOMPARE(QString::fromStdString(de.decimal_point), QStringLiteral(","));
    QCOMPARE(QString::fromStdString(de.group_separator), QStringLiteral("."));
  }

  void passesTheModelTesterThroughEveryChange() {
    std::vector<DuplicateFile> records = SixFiles();
    ResultModel model;
    model.SetLocale(kEnglish);
    // Attached while the model is still empty, so the first SetRecords() is checked as well.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetRecords(Borrowed(records));
    for (int column = 0; column < 6; ++column) {
      model.sort(column, Qt::DescendingOrder);
      // Sorting the same column again the other way covers the case where the rows are already
      // ordered, in reverse apart from ties.
      model.sort(column, Qt::AscendingOrder);
    }
    model.MarkAll();
    model.InvertMarks();
    model.MarkRows({1, 4});
    model.setData(model.index(2, 0), int(Qt::Checked), Qt::CheckStateRole);
    model.SetCode(3, kIdentical);
    // MarkAll() and InvertMarks() together leave nothing marked; then rows 1 and 4 are marked, and
    // row 2 through setData(), which makes three.
    QCOMPARE(model.RemoveChecked(), 3);
    model.ClearMarks();
    model.sort(ResultModel::kGroup, Qt::DescendingOrder);
    model.MarkAll();
    // Removes the last three rows, so that emptying the list by removal is checked too, besides
    // Clear() below.
    QCOMPARE(model.RemoveChecked(), 3);
    QCOMPARE(model.rowCount(), 0);
    // The same vector fills all six rows again, since the removals never touched it.
    model.SetRecords(Borrowed(records));
    QCOMPARE(model.rowCount(), 6);
    model.Clear();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(qint64(model.Statistics().total), qint64(0));
  }
};

// Supplies main() with the application object that the tree view and the palettes need. The moc
// file is included after it because the test class is defined in a source file and not in a
// header.
QTEST_MAIN(ResultModelTest)
#include "result_model_test.moc"
