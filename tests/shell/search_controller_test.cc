#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "run_helpers.h"
#include "shell/search_controller.h"
#include "temp_tree.h"

using twinsift::engine::CriteriaRow;
using twinsift::engine::ProgressValues;
using twinsift::engine::SearchPhase;
using twinsift::shell::SearchController;
using twinsift::testing::Row;

// The controller is driven here without a window: what the window shows comes only from its
// signals.
class SearchControllerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The kept hash key goes to the test's own cache folder.
    QVERIFY(qEnvironmentVariableIsSet("XDG_CACHE_HOME"));
  }

  void runsToTheEndWithProgress() {
    twinsift::testing::TempTree tree;
    tree.Write("a/one", "same bytes");
    tree.Write("b/two", "same bytes");
    tree.Write("c/three", "other byte");
    const std::string slow = tree.Write("d/slow", "same bytes");
    twinsift::testing::FaultyFileSystem fs;
    // Long enough for at least one progress signal while the files are compared.
    fs.before_open[slow] = [] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); };
    SearchController controller(fs);
    QStringList events;
    QList<ProgressValues> progress;
    connect(&controller, &SearchController::listingEnded, this, [&] { events << "listed"; });
    connect(&controller, &SearchController::compareStarted, this, [&] { events << "compare"; });
    connect(&controller, &SearchController::progressed, this,
            [&](const ProgressValues& p) { progress << p; });
    connect(&controller, &SearchController::cancelled, this, [&] { events << "cancelled"; });
    connect(&controller, &SearchController::completed, this, [&] { events << "completed"; });

    QVERIFY(controller.Start({Row(tree.root())}, {}));
    QVERIFY(controller.Running());
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, 10000);
    QCOMPARE(events, (QStringList{"listed", "compare", "completed"}));
    QVERIFY(!controller.Running());
    QVERIFY(!progress.isEmpty());
    bool saw_compare = false;
    for (const ProgressValues& p : progress) {
      saw_compare |= p.phase == SearchPhase::kComparing && p.total == 4;
    }
    QVERIFY(saw_compare);

    QCOMPARE(controller.Result().group_count, 1);
    const std::vector<twinsift::engine::DuplicateFile> records = controller.TakeDuplicates();
    QCOMPARE(records.size(), std::size_t{3});
    // Handed over once: the run keeps nothing a later search could overwrite under a reader.
    QVERIFY(controller.TakeDuplicates().empty());

    // Nothing more arrives once the run is over: an absence, so a plain wait of one interval.
    const qsizetype heard = progress.size();
    QTest::qWait(SearchController::kProgressInterval + 100);
    QCOMPARE(progress.size(), heard);
    QCOMPARE(events.size(), 3);
  }

  // While one group of large files is read the line has bytes to show, before any group ends.
  void progressMovesWithinAGroup() {
    twinsift::testing::TempTree tree;
    const std::string content = twinsift::testing::Bytes(512 * 1024, 7);
    tree.Write("a", content);
    tree.Write("b", content);
    const std::string slow = tree.Write("c", content);
    twinsift::testing::FaultyFileSystem fs;
    std::atomic<bool> seen{false};
    // The first open is the quick check; the second, the whole read, stalls after its first
    // block until the test has seen the progress it waits for.
    fs.before_open[slow] = [&] {
      fs.before_open[slow] = [&] {
        fs.after_first_read[slow] = [&] {
          const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
          while (!seen && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
      };
    };
    SearchController controller(fs);
    ProgressValues mid;
    connect(&controller, &SearchController::progressed, this, [&](const ProgressValues& p) {
      if (!seen && p.bytes_done > 0 && p.bytes_done < p.bytes_total) {
        mid = p;
        seen = true;
      }
    });
    QSignalSpy completed(&controller, &SearchController::completed);
    QVERIFY(controller.Start({Row(tree.root())}, {}));
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() == 1, 10000);
    QVERIFY(seen);
    QCOMPARE(mid.bytes_total, 3 * 512 * 1024);
    QCOMPARE(mid.current_size, 512 * 1024);
    QVERIFY(!mid.last_group.has_value());
    QCOMPARE(controller.Result().group_count, 1);
  }

  void stopEndsWithoutAResult() {
    twinsift::testing::TempTree tree;
    for (int i = 0; i < 50; ++i) tree.Write("d/" + std::to_string(i), "same");
    SearchController controller;
    QSignalSpy cancelled(&controller, &SearchController::cancelled);
    QSignalSpy completed(&controller, &SearchController::completed);
    QVERIFY(controller.Start({Row(tree.root())}, {}));
    controller.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(cancelled.count(), 1, 10000);
    QCOMPARE(completed.count(), 0);
    QVERIFY(!controller.Running());
    QVERIFY(controller.TakeDuplicates().empty());
  }

  void noRowsStartNothingAndAbortIsSilent() {
    SearchController controller;
    QSignalSpy completed(&controller, &SearchController::completed);
    QSignalSpy cancelled(&controller, &SearchController::cancelled);
    QVERIFY(!controller.Start({}, {}));
    QVERIFY(!controller.Running());

    twinsift::testing::TempTree tree;
    tree.Write("a", "x");
    tree.Write("b", "x");
    QVERIFY(controller.Start({Row(tree.root())}, {}));
    controller.Abort();
    QVERIFY(!controller.Running());
    QCoreApplication::processEvents();
    QCOMPARE(completed.count() + cancelled.count(), 0);
    // The same controller starts again after an abort.
    QVERIFY(controller.Start({Row(tree.root())}, {}));
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 1, 10000);
    QCOMPARE(controller.TakeDuplicates().size(), std::size_t{2});
  }
};

QTEST_MAIN(SearchControllerTest)
#include "search_controller_test.moc"
