// The status texts, the column widths and the command states, without a window.
#include <QtTest>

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

  void columnWidthsFollowTheWindow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("dateWidth");  // what the longest date needs
    QTest::addColumn<QList<int>>("result");
    QTest::addColumn<int>("folder");
    QTest::newRow("980") << 980 << 0 << QList<int>{286, 40, 286, 81, 137, 66} << 300;
    QTest::newRow("1280") << 1280 << 0 << QList<int>{376, 53, 376, 107, 181, 87} << 600;
    // A date wider than its share takes the room from the two path columns.
    QTest::newRow("980, wide date") << 980 << 150 << QList<int>{280, 40, 279, 81, 150, 66} << 300;
    QTest::newRow("1280, date fits")
        << 1280 << 150 << QList<int>{376, 53, 376, 107, 181, 87} << 600;
    // Narrow windows keep a readable folder column; the list scrolls instead.
    QTest::newRow("700") << 700 << 120 << QList<int>{190, 28, 189, 57, 120, 46} << 240;
  }
  void columnWidthsFollowTheWindow() {
    QFETCH(int, width);
    QFETCH(int, dateWidth);
    QFETCH(QList<int>, result);
    QFETCH(int, folder);
    const auto widths = ResultColumnWidths(width, dateWidth);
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
