// The status texts, the column widths and the command states, without a window.
#include <QtTest>
#include <algorithm>
#include <array>
#include <cstdlib>

#include "shell/column_widths.h"
#include "shell/command_states.h"
#include "shell/progress_display.h"

using namespace twinsift::shell;

class ProgressDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void spinnerTurnsAndResumes() {
    Spinner spinner;
    const QStringList glyphs = {QStringLiteral("--"), QStringLiteral("\\"), QStringLiteral("|"),
                                QStringLiteral("/")};
    // Three seconds of 250 ms ticks: every glyph three times, in order, starting with "--".
    for (int tick = 0; tick < 12; ++tick) {
      QCOMPARE(spinner.Tick(), QStringLiteral("Loading List of Files ... ") + glyphs[tick % 4]);
    }
    // A second run goes on where the first stopped.
    spinner.Tick();
    QCOMPARE(spinner.Step(), 1);
    QCOMPARE(spinner.Tick(), QStringLiteral("Loading List of Files ... \\"));
  }

  void elapsedTexts_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("elapsed");
    QTest::addColumn<QString>("done");
    QTest::newRow("83.456 s") << qint64(83456) << QStringLiteral("00:01:23.45 elapsed.")
                              << QStringLiteral("Done in 00:01:23.45.");
    QTest::newRow("3723.4 s") << qint64(3723400) << QStringLiteral("01:02:03.40 elapsed.")
                              << QStringLiteral("Done in 01:02:03.40.");
    QTest::newRow("hundredths cut, not rounded")
        << qint64(999) << QStringLiteral("00:00:00.99 elapsed.")
        << QStringLiteral("Done in 00:00:00.99.");
    QTest::newRow("25 h shows hours modulo 24")
        << qint64(25LL * 3600 * 1000 + 5000) << QStringLiteral("01:00:05.00 elapsed.")
        << QStringLiteral("Done in 01:00:05.00.");
  }
  void elapsedTexts() {
    QFETCH(qint64, ms);
    QFETCH(QString, elapsed);
    QFETCH(QString, done);
    QCOMPARE(ElapsedPanelText(ms), elapsed);
    QCOMPARE(DonePanelText(ms), done);
  }

  // Dragged shares come back as the widths they were dragged to, at any window width.
  void draggedColumnShares() {
    for (int window : {980, 1280, 2560}) {
      ColumnShares shares = kDefaultColumnShares;
      shares[2] = ColumnShare(123, window);
      QVERIFY(std::abs(ResultColumnWidths(window, shares)[2] - 123) <= 1);
    }
    QCOMPARE(ColumnShare(100, 35), 0);  // no room: no share, not a division by zero
  }

  void compareLine_data() {
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("bytesDone");
    QTest::addColumn<bool>("lastGroup");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("read");
    QTest::newRow("first group still read: live counts")
        << qint64(0) << qint64(1024 * 1024) << false << qint64(1000)
        << QStringLiteral("Searching of Files 0 in 10 of size 512.00KB (0.0%)")
        << QStringLiteral("1.00MB of 4.00MB read");
    QTest::newRow("after a group, with the time left")
        << qint64(4) << qint64(2 * 1024 * 1024) << true << qint64(10000)
        << QStringLiteral("Searching of Files 4 in 10 of size 1.95KB (40.0%)")
        << QStringLiteral("2.00MB of 4.00MB read, about 10 s left");
    QTest::newRow("nothing read yet")
        << qint64(3) << qint64(0) << true << qint64(10000)
        << QStringLiteral("Searching of Files 4 in 10 of size 1.95KB (40.0%)")
        << QStringLiteral("0.00KB of 4.00MB read");
  }
  void compareLine() {
    QFETCH(qint64, done);
    QFETCH(qint64, bytesDone);
    QFETCH(bool, lastGroup);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, count);
    QFETCH(QString, read);
    twinsift::engine::ProgressValues p;
    p.phase = twinsift::engine::SearchPhase::kComparing;
    p.done = done;
    p.total = 10;
    p.bytes_done = bytesDone;
    p.bytes_total = 4 * 1024 * 1024;
    p.current_size = 512 * 1024;
    if (lastGroup) p.last_group = twinsift::engine::GroupProgress{4, 10, 40.0f, 2000};
    const auto left =
        CompareTimeLeft(std::chrono::milliseconds(elapsedMs), p.bytes_done, p.bytes_total);
    QCOMPARE(CompareCountText(p, QLocale::c()), count);
    QCOMPARE(CompareReadText(p, QLocale::c(), left), read);
    p.total = 0;  // still sorting, before the walk
    if (!lastGroup) {
      QCOMPARE(CompareCountText(p, QLocale::c()), QString());
      QCOMPARE(CompareReadText(p, QLocale::c(), left), QString());
    }
  }

  // The percentage, or another closing bracket, stays whole while the rest gives way.
  void fittedStatusText() {
    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    const QFontMetrics metrics(font);
    const QString line = QStringLiteral("Searching of Files 47145 in 300000 of size 0.03KB (15.7%)");
    const int whole = metrics.horizontalAdvance(line);
    QCOMPARE(FittedStatusText(line, metrics, whole), line);
    const int tail = metrics.horizontalAdvance(QStringLiteral("(15.7%)"));
    for (int width : {whole - 1, whole / 2, tail + (whole - tail) / 4}) {
      const QString fitted = FittedStatusText(line, metrics, width);
      QVERIFY2(metrics.horizontalAdvance(fitted) <= width, qPrintable(fitted));
      QVERIFY2(fitted.endsWith(QStringLiteral("(15.7%)")), qPrintable(fitted));
      QVERIFY2(fitted.startsWith(QLatin1Char('S')), qPrintable(fitted));
      QVERIFY(fitted.contains(QChar(0x2026)));
    }
    // Without a closing bracket the middle goes; with no room even for the bracket, too.
    const QString done = QStringLiteral("Search Completed. Checksums were not remembered.");
    const QString cut = FittedStatusText(done, metrics, metrics.horizontalAdvance(done) / 2);
    QVERIFY2(cut.startsWith(QStringLiteral("Search")) && cut.endsWith(QStringLiteral("bered.")) &&
                 cut.contains(QChar(0x2026)),
             qPrintable(cut));
    QVERIFY(metrics.horizontalAdvance(FittedStatusText(line, metrics, tail / 2)) <= tail / 2);
  }

  void timeLeft() {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    // Too early, nothing read yet, or all read: no guess.
    QVERIFY(!CompareTimeLeft(milliseconds(1500), 10, 100));
    QVERIFY(!CompareTimeLeft(milliseconds(5000), 0, 100));
    QVERIFY(!CompareTimeLeft(milliseconds(5000), 100, 100));
    QCOMPARE(CompareTimeLeft(milliseconds(3000), 25, 100), std::optional<seconds>(seconds(9)));
    const struct {
      std::int64_t seconds;
      const char* text;
    } texts[] = {{0, "about 1 s left"},    {59, "about 59 s left"},
                 {89, "about 1 min left"}, {90, "about 2 min left"},
                 {3599, "about 1 h left"}, {7500, "about 2 h 5 min left"}};
    for (const auto& t : texts) QCOMPARE(TimeLeftText(seconds(t.seconds)), QLatin1String(t.text));
  }

  void columnWidthsFollowTheWindow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("least");  // what the widest texts need
    QTest::addColumn<QList<int>>("result");
    QTest::addColumn<int>("folder");
    const QList<int> none = {0, 0, 0, 0, 0, 0};
    QTest::newRow("980") << 980 << none << QList<int>{286, 40, 286, 81, 137, 66} << 300;
    QTest::newRow("1280") << 1280 << none << QList<int>{376, 53, 376, 107, 181, 87} << 600;
    // A date wider than its share takes the room from the two path columns.
    QTest::newRow("980, wide date")
        << 980 << QList<int>{0, 0, 0, 0, 150, 0} << QList<int>{280, 40, 279, 81, 150, 66} << 300;
    QTest::newRow("1280, date fits")
        << 1280 << QList<int>{0, 0, 0, 0, 150, 0} << QList<int>{376, 53, 376, 107, 181, 87}
        << 600;
    // Narrow windows keep a readable folder column; the list scrolls instead.
    QTest::newRow("700") << 700 << QList<int>{0, 0, 0, 0, 120, 0}
                         << QList<int>{190, 28, 189, 57, 120, 46} << 240;
    // A large font on a small screen: extension, size, date and group all take what they
    // need from the paths, whose own needs give nothing.
    QTest::newRow("700, large font") << 700 << QList<int>{400, 50, 400, 80, 120, 60}
                                     << QList<int>{160, 50, 160, 80, 120, 60} << 240;
  }
  void columnWidthsFollowTheWindow() {
    QFETCH(int, width);
    QFETCH(QList<int>, least);
    QFETCH(QList<int>, result);
    QFETCH(int, folder);
    std::array<int, 6> needs{};
    std::copy(least.begin(), least.end(), needs.begin());
    const auto widths = ResultColumnWidths(width, kDefaultColumnShares, needs);
    QCOMPARE(QList<int>(widths.begin(), widths.end()), result);
    QCOMPARE(FolderColumnWidth(width), folder);
  }

  void commandStatesThroughARun() {
    const CommandStates idle = CommandStates::Idle();
    QVERIFY(idle.criteria && idle.searchOptions && idle.newSearch && idle.options);
    QVERIFY(!idle.stop && !idle.fileCommands && !idle.resultMenus);

    const CommandStates searching = idle.Searching();
    QVERIFY(!searching.criteria && !searching.searchOptions && !searching.newSearch);
    QVERIFY(searching.stop && !searching.options && !searching.resultMenus);

    const CommandStates found = searching.Completed(2);
    QVERIFY(found.fileCommands && found.resultMenus && found.newSearch && !found.stop);
    QVERIFY(found.criteria);  // the same folders can be searched again at once
    QVERIFY(found.saveSession);
    // The list empties when the next search starts: nothing to save until it completes.
    QVERIFY(!found.Searching().saveSession);
    QVERIFY(!found.Searching().Completed(1).saveSession);

    const CommandStates none = searching.Completed(1);
    QVERIFY(!none.fileCommands && !none.resultMenus && none.newSearch && none.options);

    const CommandStates stopped = searching.Stopped();
    QVERIFY(stopped.options && stopped.searchOptions && stopped.newSearch && !stopped.stop);
    QVERIFY(!stopped.criteria);

    // New Search gives the criteria back and leaves the file commands as they were.
    const CommandStates fresh = found.NewSearch();
    QVERIFY(fresh.criteria && fresh.fileCommands && fresh.resultMenus && !fresh.saveSession);
  }
};

QTEST_MAIN(ProgressDisplayTest)
#include "progress_display_test.moc"
