/*
 * Checks that what a user enters for a folder becomes the right engine row, and that the list
 * model shows this row as the right text. Most tests fill AddFolderFields, pass it to
 * RowFromFields, compare the row's values, then append the row to a fresh CriteriaModel and read
 * its cells. Two more check the verdicts on the size texts themselves. Qt Test calls the slot
 * ending in _data first, then runs the slot of the same name once per table row. No state passes
 * between tests, as each builds its own fields and model.
 */
#include <QtTest>
#include <string>
#include <vector>

#include "criteria/criteria_model.h"
#include "criteria/criteria_rows.h"
#include "engine/scan_limits.h"

namespace twinsift::criteria {
namespace {

using Bytes = std::optional<std::int64_t>;
// Each shift by 10 multiplies by 1024. The 64-bit type matters: the largest product below,
// 2147483647 * kGB, is 2^61 - 2^30, far beyond an int.
constexpr std::int64_t kKB = 1024, kMB = kKB << 10, kGB = kMB << 10;

// Fields not set here, such as dates and flags, keep the defaults of AddFolderFields, so a test
// built on this varies sizes alone.
AddFolderFields SizeFields(bool all_sizes, const QString& min_size, const QString& max_size,
                           const QString& unit) {
  AddFolderFields fields;
  fields.folder = QStringLiteral("/data");
  fields.allSizes = all_sizes;
  fields.minSize = min_size;
  fields.maxSize = max_size;
  fields.unit = unit;
  return fields;
}

// Asks data() for its default role, so what is compared is the text the list displays, not the
// value in the row.
QString Cell(const CriteriaModel& model, int row, int column) {
  return model.data(model.index(row, column)).toString();
}

}  // namespace

class CriteriaRowsTest : public QObject {
  Q_OBJECT

 private slots:
  void flagsAndFolder_data() {
    // Column names and types must match the QFETCH calls in the test slot, and each row must
    // stream its values in the order the columns are added.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("subFolders");
    QTest::addColumn<bool>("reference");
    QTest::newRow("defaults") << QStringLiteral("/data") << true << false;
    // The leading blanks and the trailing blank and tab must survive: they can be part of a real
    // folder name, and trimming would point the row at another folder.
    QTest::newRow("blanks kept, no sub-folders")
        << QStringLiteral("  /srv/a b \t") << false << false;
    QTest::newRow("reference") << QStringLiteral("/keep") << true << true;
    QTest::newRow("not ASCII") << QStringLiteral("/tmp/Grüße") << true << false;
  }
  void flagsAndFolder() {
    QFETCH(QString, folder);
    QFETCH(bool, subFolders);
    QFETCH(bool, reference);
    // Sizes, dates and mask are left alone on purpose, so the checks below also pin the defaults:
    // mask "*.*" and no limits.
    AddFolderFields fields;
    fields.folder = folder;
    fields.subFolders = subFolders;
    fields.reference = reference;
    const engine::CriteriaRow row = RowFromFields(fields);
    // Compares bytes rather than characters: each umlaut in the last table row must arrive as its
    // two UTF-8 bytes.
    QCOMPARE(QByteArray::fromStdString(row.folder.native()), folder.toUtf8());
    QCOMPARE(row.sub_folders, subFolders);
    QCOMPARE(row.reference, reference);
    QCOMPARE(row.mask, std::string("*.*"));
    QVERIFY(!row.min_size && !row.max_size && !row.from_date && !row.to_date);

    CriteriaModel model;
    model.Append(row);
    const QString yes = QStringLiteral("Yes"), no = QStringLiteral("No");
    const QString none = QStringLiteral("(No Limit)");
    // Indexed by column number, so the order must follow the model's columns and the list needs at
    // least kColumnCount entries. The four equal texts are the size and date limits.
    const QStringList expected = {
        folder, subFolders ? yes : no, QStringLiteral("*.*"), none, none, none,
        none,   reference ? yes : no};
    for (int c = 0; c < CriteriaModel::kColumnCount; ++c) QCOMPARE(Cell(model, 0, c), expected[c]);
  }

  // Every size the dialog lets through becomes bytes with the chosen unit; 0 and below limit
  // nothing, and so do texts the dialog refuses.
  void sizes_data() {
    QTest::addColumn<bool>("allSizes");
    QTest::addColumn<QString>("minSize");
    QTest::addColumn<QString>("maxSize");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<Bytes>("min");
    QTest::addColumn<Bytes>("max");
    QTest::addColumn<QString>("minText");
    const QString kb = QStringLiteral("KB");
    QTest::newRow("all sizes ignores the edits")
        << true << QStringLiteral("100") << QStringLiteral("200") << QStringLiteral("MB") << Bytes()
        << Bytes() << QStringLiteral("(No Limit)");
    QTest::newRow("lower only") << false << QStringLiteral("100") << QString()
                                << QStringLiteral("MB") << Bytes(100 * kMB) << Bytes()
                                << QStringLiteral("100MB");
    // The text is trimmed and read as decimal: 0042 gives 42 * 1024 = 43008 bytes, where an octal
    // reading would give 34 KB.
    QTest::newRow("blanks and leading zeros")
        << false << QStringLiteral(" 0042 ") << QStringLiteral("0") << kb << Bytes(42 * kKB)
        << Bytes() << QStringLiteral("42KB");
    QTest::newRow("blanks and controls only")
        << false << QStringLiteral("   ") << QStringLiteral("\t0\n") << kb << Bytes() << Bytes()
        << QStringLiteral("(No Limit)");
    QTest::newRow("zero written otherwise")
        << false << QStringLiteral("00") << QStringLiteral("+0") << kb << Bytes() << Bytes()
        << QStringLiteral("(No Limit)");
    QTest::newRow("signs are refused") << false << QStringLiteral("-5") << QStringLiteral("+007")
                                       << kb << Bytes() << Bytes() << QStringLiteral("(No Limit)");
    QTest::newRow("32-bit extremes")
        << false << QStringLiteral("-2147483648") << QStringLiteral("2147483647")
        << QStringLiteral("GB") << Bytes() << Bytes(2147483647 * kGB)
        << QStringLiteral("(No Limit)");
    // The row keeps bytes and not the unit entered, so the cell text is worked out anew: 1024 *
    // 1024 bytes shows as 1MB.
    QTest::newRow("1024 KB shows as the same size")
        << false << QStringLiteral("1024") << QString() << kb << Bytes(kMB) << Bytes()
        << QStringLiteral("1MB");
    // 2^31 KB is 2^41 bytes, and 2^41 / 2^30 = 2048, hence 2048GB.
    QTest::newRow("beyond 32 bits")
        << false << QStringLiteral("2147483648") << QString() << kb << Bytes(2147483648LL * kKB)
        << Bytes() << QStringLiteral("2048GB");
    // The upper text fits 64 bits as a number but not once multiplied by 1024. It must give no
    // limit, not a wrapped value.
    QTest::newRow("refused texts that slip through")
        << false << QStringLiteral("1.5") << QStringLiteral("9223372036854775807") << kb << Bytes()
        << Bytes() << QStringLiteral("(No Limit)");
    QTest::newRow("a unit typed in the edit wins over the box")
        << false << QStringLiteral("5MB") << QStringLiteral(" 2 gb ") << kb << Bytes(5 * kMB)
        << Bytes(2 * kGB) << QStringLiteral("5MB");
    QTest::newRow("a one-letter unit")
        << false << QStringLiteral("7k") << QString() << QStringLiteral("GB") << Bytes(7 * kKB)
        << Bytes() << QStringLiteral("7KB");
    // A terabyte can be typed though the box units used in these tests stop at GB, and it is shown
    // in GB: 1TB gives 1024GB.
    QTest::newRow("terabytes typed") << false << QStringLiteral("1TB") << QString() << kb
                                     << Bytes(1024 * kGB) << Bytes() << QStringLiteral("1024GB");
  }
  void sizes() {
    QFETCH(bool, allSizes);
    QFETCH(QString, minSize);
    QFETCH(QString, maxSize);
    QFETCH(QString, unit);
    QFETCH(Bytes, min);
    QFETCH(Bytes, max);
    QFETCH(QString, minText);
    const engine::CriteriaRow row = RowFromFields(SizeFields(allSizes, minSize, maxSize, unit));
    // Comparing optionals also compares presence, so a limit of 0 bytes would not pass for an
    // empty one.
    QCOMPARE(row.min_size, min);
    QCOMPARE(row.max_size, max);
    CriteriaModel model;
    model.Append(row);
    QCOMPARE(Cell(model, 0, CriteriaModel::kMinSize), minText);
  }

  void sizeEntryAcceptable_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    // Empty and blank texts pass because they mean no limit. The upper bound depends on bytes:
    // 2147483648 in GB is 2^61 and fits, while 9007199254740992 is 2^53, and times 1024 that is
    // 2^63, one past the largest signed 64-bit value.
    const std::pair<const char*, bool> rows[] = {
        {"", true},
        {"   ", true},
        {"0", true},
        {" 0 ", true},
        {"42", true},
        {"+42", false},  // a size has no sign
        {"-42", false},
        {"00", true},
        {"2147483647", true},
        {"-2147483648", false},
        {"0002147483647", true},
        {"1.5", false},
        {"1,5", false},
        {"abc", false},
        {"12KB", true},  // a unit of its own
        {"12 kb", true},
        {"3t", true},
        {"5XB", false},
        {"12B", false},
        {"1e3", false},
        {"0x10", false},
        {"1 2", false},
        {"+", false},
        {"-", false},
        {"2147483648", true},
        {"9007199254740992", false},  // past 64 bits with any unit of the box
        {"-2147483649", false},
        {"99999999999999999999", false},
        {"\xd9\xa3", false},  // an Arabic-Indic digit
    };
    // The quotes keep blank texts visible in the row names. Decoding as UTF-8 turns the two bytes
    // of the last entry into one digit character.
    for (const auto& [text, acceptable] : rows)
      QTest::addRow("\"%s\"", text) << QString::fromUtf8(text) << acceptable;
  }
  void sizeEntryAcceptable() {
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    // The verdict must be the same for each unit of the box, so one expected value per text is
    // enough.
    for (const char* unit : {"KB", "MB", "GB"}) {
      QCOMPARE(SizeEntryAcceptable(text, QString::fromLatin1(unit)), acceptable);
    }
  }

  void sizeLimitsCrossed_data() {
    QTest::addColumn<bool>("allSizes");
    QTest::addColumn<QString>("minSize");
    QTest::addColumn<QString>("maxSize");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("crossed");
    struct Row {
      const char* name;
      bool all_sizes;
      const char* min;
      const char* max;
      const char* unit;
      bool crossed;
    };
    // Limits cross only when both exist and the lower is greater in bytes: 1GB is 1024MB and so
    // lies above 1023MB. As texts, "9" would sort after "10". Zero, blank or refused texts set no
    // limit, so they cannot cross.
    const Row rows[] = {
        {"lower above upper", false, "10", "9", "KB", true},
        {"compared as numbers, not texts", false, "9", "10", "KB", false},
        {"equal", false, "10", "10", "MB", false},
        {"blanks around", false, " 20 ", "\t3", "KB", true},
        {"units of their own", false, "1GB", "1023MB", "KB", true},
        {"no upper limit", false, "10", "", "KB", false},
        {"upper 0 is no limit", false, "10", "0", "GB", false},
        {"lower 00 is no limit", false, "00", "5", "KB", false},
        {"no lower limit", false, "  ", "1", "KB", false},
        {"beyond 32 bits in bytes", false, "2147483647", "2147483646", "GB", true},
        {"negative limits limit nothing", false, "-5", "-10", "KB", false},
        {"negative lower", false, "-10", "5", "KB", false},
        {"a text that is no number is refused elsewhere", false, "abc", "1", "KB", false},
        {"all sizes", true, "10", "9", "KB", false},
    };
    for (const Row& r : rows) {
      QTest::newRow(r.name) << r.all_sizes << QString::fromUtf8(r.min) << QString::fromUtf8(r.max)
                            << QString::fromUtf8(r.unit) << r.crossed;
    }
  }
  void sizeLimitsCrossed() {
    QFETCH(bool, allSizes);
    QFETCH(QString, minSize);
    QFETCH(QString, maxSize);
    QFETCH(QString, unit);
    QFETCH(bool, crossed);
    QCOMPARE(SizeLimitsCrossed(SizeFields(allSizes, minSize, maxSize, unit)), crossed);
  }

  // Dates stay dates: whatever the locale writes, the row holds the day picked, and the list
  // shows it in the locale's short format.
  void dates_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    const struct {
      const char* name;
      QLocale locale;
    } locales[] = {
        {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
        {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
        {"ja_JP", QLocale(QLocale::Japanese, QLocale::Japan)},
    };
    // Each locale gets the same three date pairs, and its name goes into the row name so that a
    // failure shows which one broke.
    for (const auto& [name, locale] : locales) {
      // Two-digit years in the short format once made these a century off.
      QTest::addRow("%s far apart", name) << locale << QDate(1900, 3, 1) << QDate(2100, 6, 15);
      // Equal dates make a range of one day, which must be accepted. 2000 is a leap year because
      // it divides by 400.
      QTest::addRow("%s leap day of 2000", name)
          << locale << QDate(2000, 2, 29) << QDate(2000, 2, 29);
      QTest::addRow("%s turn of the century", name)
          << locale << QDate(1999, 12, 31) << QDate(2001, 1, 1);
    }
  }
  void dates() {
    QFETCH(QLocale, locale);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    AddFolderFields fields;
    fields.folder = QStringLiteral("/tmp");
    // With allDates off, the two picked days count as limits.
    fields.allDates = false;
    fields.minDate = from;
    fields.maxDate = to;
    const engine::CriteriaRow row = RowFromFields(fields);
    // Must come before the dates are read: a failed QVERIFY leaves the test, so an empty optional
    // is not dereferenced below.
    QVERIFY(row.from_date && row.to_date);
    // The day is checked on the row's numbers, since a short format may write 1900 and 2000 alike
    // as 00.
    QCOMPARE(QDate(row.from_date->year, row.from_date->month, row.from_date->day), from);
    QCOMPARE(QDate(row.to_date->year, row.to_date->month, row.to_date->day), to);
    // A value here would mean the engine objects to the row.
    QVERIFY(!engine::RowProblem(row));

    CriteriaModel model;
    model.SetLocale(locale);
    model.Append(row);
    QCOMPARE(Cell(model, 0, CriteriaModel::kFromDate), locale.toString(from, QLocale::ShortFormat));
    QCOMPARE(Cell(model, 0, CriteriaModel::kToDate), locale.toString(to, QLocale::ShortFormat));
  }

  // Only the folder is edited in place; the edit lands in the row as the system's bytes.
  void folderEditedInPlace() {
    CriteriaModel model;
    model.Append(
        RowFromFields(SizeFields(false, QStringLiteral("5"), QString(), QStringLiteral("MB"))));
    // Starts at 1 because column 0 is the folder. Both flags and setData are checked, as code can
    // call setData without asking for the flags first.
    for (int c = 1; c < CriteriaModel::kColumnCount; ++c) {
      QVERIFY(!(model.flags(model.index(0, c)) & Qt::ItemIsEditable));
      QVERIFY(!model.setData(model.index(0, c), QStringLiteral("x")));
    }
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("/srv/Ärger")));
    // Ä is the two bytes C3 84 in UTF-8. The r after \x84 is no hex digit, so it ends the escape.
    QCOMPARE(model.Rows()[0].folder.native(), std::string("/srv/\xC3\x84rger"));
    // Editing the folder must leave the rest of the row alone: the limit is still 5 * 1048576
    // bytes.
    QCOMPARE(model.Rows()[0].min_size, Bytes(5 * kMB));
    model.Remove(5);  // no such row: nothing happens
    QCOMPARE(model.rowCount(), 1);
    model.Remove(0);
    QCOMPARE(model.rowCount(), 0);
  }
};

}  // namespace twinsift::criteria

// Generates main(), which runs the slots. The moc output is included after it because the Q_OBJECT
// class is defined in this source file and must be complete by then.
QTEST_MAIN(twinsift::criteria::CriteriaRowsTest)
#include "criteria_rows_test.moc"
