#include <QtTest>
#include <string>
#include <vector>

#include "criteria/criteria_rows.h"
#include "engine/scan_limits.h"

namespace twinsift::engine {
// Readable failure output for QCOMPARE on dates.
char* toString(const CivilDate& d) {
  return QTest::toString(QStringLiteral("%1-%2-%3").arg(d.year).arg(d.month).arg(d.day));
}
}  // namespace twinsift::engine

namespace twinsift::criteria {
namespace {

const QString kNone = QStringLiteral("(No Limit)");

engine::CivilDate Civil(QDate d) {
  return {d.year(), d.month(), d.day()};
}

int ThisYear() {
  return QDate::currentDate().year();
}

AddFolderFields SizeFields(bool all_sizes, const QString& min_size, const QString& max_size,
                           const QString& unit) {
  AddFolderFields fields;
  fields.allSizes = all_sizes;
  fields.minSize = min_size;
  fields.maxSize = max_size;
  fields.unit = unit;
  return fields;
}

}  // namespace

class CriteriaRowsTest : public QObject {
  Q_OBJECT

 private slots:
  void fixedColumns_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("subFolders");
    QTest::addColumn<QString>("expectedSubFolders");
    QTest::addColumn<bool>("reference");
    QTest::newRow("defaults") << QStringLiteral("/data") << true << QStringLiteral("Yes") << false;
    QTest::newRow("blanks kept, no sub-folders")
        << QStringLiteral("  /srv/a b \t") << false << QStringLiteral("No") << false;
    QTest::newRow("reference") << QStringLiteral("/keep") << true << QStringLiteral("Yes") << true;
  }
  void fixedColumns() {
    QFETCH(QString, folder);
    QFETCH(bool, subFolders);
    QFETCH(QString, expectedSubFolders);
    QFETCH(bool, reference);
    AddFolderFields fields;
    fields.folder = folder;
    fields.subFolders = subFolders;
    fields.reference = reference;
    const RowTexts row = BuildRowTexts(fields, QLocale::c());
    QCOMPARE(row.folder, folder);
    QCOMPARE(row.subFolders, expectedSubFolders);
    QCOMPARE(row.fileType, QStringLiteral("*.*"));
    QCOMPARE(row.minSize, kNone);
    QCOMPARE(row.maxSize, kNone);
    QCOMPARE(row.fromDate, kNone);
    QCOMPARE(row.toDate, kNone);
    QCOMPARE(row.reference, reference ? QStringLiteral("Yes") : QStringLiteral("No"));
    QCOMPARE(IsReferenceRow(row), reference);
  }

  void sizeTexts_data() {
    QTest::addColumn<bool>("allSizes");
    QTest::addColumn<QString>("minSize");
    QTest::addColumn<QString>("maxSize");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("expectedMin");
    QTest::addColumn<QString>("expectedMax");
    const QString kb = QStringLiteral("KB");
    QTest::newRow("all sizes ignores the edits")
        << true << QStringLiteral("100") << QStringLiteral("200") << QStringLiteral("MB") << kNone
        << kNone;
    QTest::newRow("lower only") << false << QStringLiteral("100") << QString()
                                << QStringLiteral("MB") << QStringLiteral("100MB") << kNone;
    QTest::newRow("blanks and leading zeros")
        << false << QStringLiteral(" 0042 ") << QStringLiteral("0") << kb << QStringLiteral("42KB")
        << kNone;
    QTest::newRow("blanks and controls only")
        << false << QStringLiteral("   ") << QStringLiteral("\t0\n") << kb << kNone << kNone;
    QTest::newRow("zero written otherwise") << false << QStringLiteral("00") << QStringLiteral("+0")
                                            << kb << QStringLiteral("0KB") << QStringLiteral("0KB");
    QTest::newRow("signs") << false << QStringLiteral("-5") << QStringLiteral("+007") << kb
                           << QStringLiteral("-5KB") << QStringLiteral("7KB");
    QTest::newRow("32-bit extremes")
        << false << QStringLiteral("-2147483648") << QStringLiteral("2147483647")
        << QStringLiteral("GB") << QStringLiteral("-2147483648GB")
        << QStringLiteral("2147483647GB");
    QTest::newRow("refused texts that slip through")
        << false << QStringLiteral("1.5") << QStringLiteral("2147483648") << kb << kNone << kNone;
  }
  void sizeTexts() {
    QFETCH(bool, allSizes);
    QFETCH(QString, minSize);
    QFETCH(QString, maxSize);
    QFETCH(QString, unit);
    QFETCH(QString, expectedMin);
    QFETCH(QString, expectedMax);
    const RowTexts row = BuildRowTexts(SizeFields(allSizes, minSize, maxSize, unit), QLocale::c());
    QCOMPARE(row.minSize, expectedMin);
    QCOMPARE(row.maxSize, expectedMax);

    // Every size text produced must be one the engine reads.
    const engine::CriteriaRow criteria = ToCriteriaRow(row);
    std::int64_t bytes = 0;
    std::string error;
    QVERIFY2(engine::SizeLimitFromText(criteria.MinSize, &bytes, &error), error.c_str());
    QVERIFY2(engine::SizeLimitFromText(criteria.MaxSize, &bytes, &error), error.c_str());
  }

  void sizeEntryAcceptable_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    const std::pair<const char*, bool> rows[] = {
        {"", true},
        {"   ", true},
        {"0", true},
        {" 0 ", true},
        {"42", true},
        {"+42", true},
        {"-42", true},
        {"00", true},
        {"2147483647", true},
        {"-2147483648", true},
        {"0002147483647", true},
        {"1.5", false},
        {"1,5", false},
        {"abc", false},
        {"12KB", false},
        {"1e3", false},
        {"0x10", false},
        {"1 2", false},
        {"+", false},
        {"-", false},
        {"2147483648", false},
        {"-2147483649", false},
        {"99999999999999999999", false},
    };
    for (const auto& [text, acceptable] : rows)
      QTest::addRow("\"%s\"", text) << QString::fromUtf8(text) << acceptable;
  }
  void sizeEntryAcceptable() {
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    QCOMPARE(SizeEntryAcceptable(text), acceptable);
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
    const Row rows[] = {
        {"lower above upper", false, "10", "9", "KB", true},
        {"compared as numbers, not texts", false, "9", "10", "KB", false},
        {"equal", false, "10", "10", "MB", false},
        {"blanks and signs around", false, " +20 ", "\t3", "KB", true},
        {"no upper limit", false, "10", "", "KB", false},
        {"upper 0 is no limit", false, "10", "0", "GB", false},
        {"lower 00 is no limit", false, "00", "5", "KB", false},
        {"no lower limit", false, "  ", "1", "KB", false},
        {"beyond 32 bits in bytes", false, "2147483647", "2147483646", "GB", true},
        {"both negative", false, "-5", "-10", "KB", true},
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

  void datesRoundTrip_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    const int y = ThisYear();
    const struct {
      const char* name;
      QLocale locale;
    } locales[] = {
        {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
        {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
        {"ja_JP", QLocale(QLocale::Japanese, QLocale::Japan)},
    };
    for (const auto& [name, locale] : locales) {
      QTest::addRow("%s two-digit window edges", name)
          << locale << QDate(y - 80, 1, 1) << QDate(y + 19, 12, 31);
      QTest::addRow("%s leap day of 2000", name)
          << locale << QDate(2000, 2, 29) << QDate(2000, 2, 29);
      QTest::addRow("%s turn of the century", name)
          << locale << QDate(1999, 12, 31) << QDate(2001, 1, 1);
    }
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("ja_JP four-digit years outside the window")
        << japanese << QDate(1900, 3, 1) << QDate(2100, 6, 15);
  }
  void datesRoundTrip() {
    QFETCH(QLocale, locale);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    AddFolderFields fields;
    fields.folder = QStringLiteral("/tmp");
    fields.allDates = false;
    fields.minDate = from;
    fields.maxDate = to;
    const RowTexts texts = BuildRowTexts(fields, locale);
    QCOMPARE(texts.fromDate, locale.toString(from, QLocale::ShortFormat));
    QCOMPARE(texts.toDate, locale.toString(to, QLocale::ShortFormat));

    std::vector<engine::CivilDate> read;
    const engine::DateReader reader = [&](std::string_view text) {
      std::optional<engine::CivilDate> date = ReadShortDate(locale, text);
      if (date) read.push_back(*date);
      return date;
    };
    engine::RunRow run;
    std::string error;
    QVERIFY2(engine::ConvertRow(ToCriteriaRow(texts), reader, &run, &error), error.c_str());
    QCOMPARE(read.size(), std::size_t{2});
    QCOMPARE(read[0], Civil(from));
    QCOMPARE(read[1], Civil(to));
    QCOMPARE(run.Limits.ModifiedFrom, engine::LocalMidnight(Civil(from)));
    QCOMPARE(run.Limits.ModifiedBefore, engine::LocalMidnight(Civil(to.addDays(1))));
  }

  // Dates just outside the hundred years a two-digit year covers come back a century off.
  void twoDigitYearWindow_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("written");
    QTest::addColumn<int>("expectedYear");
    const int y = ThisYear();
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                  QLocale(QLocale::German, QLocale::Germany)}) {
      const QByteArray name = locale.name().toLatin1();
      QTest::addRow("%s one year before", name.constData())
          << locale << QDate(y - 81, 6, 1) << y + 19;
      QTest::addRow("%s one year after", name.constData())
          << locale << QDate(y + 20, 6, 1) << y - 80;
    }
  }
  void twoDigitYearWindow() {
    QFETCH(QLocale, locale);
    QFETCH(QDate, written);
    QFETCH(int, expectedYear);
    const QByteArray text = locale.toString(written, QLocale::ShortFormat).toUtf8();
    const std::optional<engine::CivilDate> read = ReadShortDate(locale, text.toStdString());
    QVERIFY(read.has_value());
    QCOMPARE(*read, (engine::CivilDate{expectedYear, written.month(), written.day()}));
  }

  void unreadableDate_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("empty") << us << QString();
    QTest::newRow("no such month") << us << QStringLiteral("13/1/99");
    QTest::newRow("no leap day in 2001") << us << QStringLiteral("2/29/01");
    QTest::newRow("German text, US locale") << us << QStringLiteral("29.02.00");
    QTest::newRow("US text, German locale") << german << QStringLiteral("2/29/00");
    QTest::newRow("US text, Japanese locale") << japanese << QStringLiteral("12/31/99");
    QTest::newRow("trailing garbage") << japanese << QStringLiteral("2024/01/05x");
  }
  void unreadableDate() {
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QVERIFY(!ReadShortDate(locale, text.toUtf8().toStdString()).has_value());

    // Such a row is searched without date limits.
    engine::CriteriaRow row;
    row.Folder = "/tmp";
    row.FromDate = row.ToDate = text.toUtf8().toStdString();
    engine::RunRow run;
    std::string error;
    QVERIFY(engine::ConvertRow(
        row, [&](std::string_view t) { return ReadShortDate(locale, t); }, &run, &error));
    QVERIFY(!run.Limits.ModifiedFrom);
    QVERIFY(!run.Limits.ModifiedBefore);
  }

  void criteriaRowBytes() {
    RowTexts texts;
    texts.folder = QStringLiteral("/tmp/Grüße");
    texts.subFolders = QStringLiteral("No");
    texts.fileType = QStringLiteral("*.*");
    texts.minSize = QStringLiteral("1KB");
    texts.maxSize = kNone;
    texts.fromDate = QStringLiteral("5. Jänner");
    texts.toDate = kNone;
    const engine::CriteriaRow row = ToCriteriaRow(texts);
    QCOMPARE(row.Folder, std::string("/tmp/Gr\xC3\xBC\xC3\x9F"
                                     "e"));
    QCOMPARE(row.SubFolders, std::string("No"));
    QCOMPARE(row.FileType, std::string("*.*"));
    QCOMPARE(row.MinSize, std::string("1KB"));
    QCOMPARE(row.MaxSize, std::string("(No Limit)"));
    QCOMPARE(row.FromDate, std::string("5. J\xC3\xA4nner"));
    QCOMPARE(row.ToDate, std::string("(No Limit)"));
  }
};

}  // namespace twinsift::criteria

QTEST_MAIN(twinsift::criteria::CriteriaRowsTest)
#include "criteria_rows_test.moc"
