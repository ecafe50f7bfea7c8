// The result list's view: a change to every row of a long list (a marking command, new colours)
// repaints the rows on screen, wherever the list is scrolled to; a sort keeps every row laid out.
#include <QPaintEvent>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "results/result_page.h"

using twinsift::engine::DuplicateFile;
using namespace twinsift::results;

namespace {

// Every region the viewport paints.
class PaintRecorder : public QObject {
 public:
  QRegion painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

}  // namespace

Q_DECLARE_METATYPE(std::function<void(ResultModel&)>)

class ResultViewTest : public QObject {
  Q_OBJECT

 private slots:
  void changesToEveryRowReachTheScreen_data() {
    QTest::addColumn<int>("topRow");
    QTest::addColumn<int>("column");  // the column whose cells must be repainted
    QTest::addColumn<std::function<void(ResultModel&)>>("change");
    const std::function<void(ResultModel&)> mark_all = [](ResultModel& m) { m.MarkAll(); };
    const std::function<void(ResultModel&)> invert = [](ResultModel& m) { m.InvertMarks(); };
    const std::function<void(ResultModel&)> colours = [](ResultModel& m) {
      QPalette dark;
      dark.setColor(QPalette::Base, Qt::black);
      dark.setColor(QPalette::Text, Qt::white);
      m.SetColoursFrom(dark);
    };
    for (int top : {0, 1, 2500, 4990}) {
      const QByteArray at = " at row " + QByteArray::number(top);
      QTest::newRow(("mark all" + at).constData()) << top << 0 << mark_all;
      QTest::newRow(("invert" + at).constData()) << top << 0 << invert;
      QTest::newRow(("colours" + at).constData()) << top << 5 << colours;
    }
  }
  void changesToEveryRowReachTheScreen() {
    QFETCH(int, topRow);
    QFETCH(int, column);
    QFETCH(std::function<void(ResultModel&)>, change);
    auto records = std::make_shared<std::vector<DuplicateFile>>();
    for (int i = 0; i < 5000; ++i) {
      DuplicateFile r;
      r.Group = i / 2 + 1;
      r.FileName = "file" + std::to_string(i) + ".txt";
      r.Folder = "/data/";
      r.Size = 100;
      records->push_back(r);
    }
    ResultPage page;
    ResultModel& model = *page.Model();
    ResultView& view = *page.View();
    model.SetRecords(records);
    page.resize(700, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    view.scrollTo(model.index(topRow, 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();

    PaintRecorder recorder;
    view.viewport()->installEventFilter(&recorder);
    change(model);
    QTRY_VERIFY(!recorder.painted.isEmpty());
    QCoreApplication::processEvents();

    const QModelIndex first = view.indexAt(QPoint(0, 0));
    const QModelIndex last = view.indexAt(QPoint(0, view.viewport()->height() - 1));
    QVERIFY(first.isValid());
    const int end = last.isValid() ? last.row() : model.rowCount() - 1;
    QVERIFY(end > first.row());
    for (int row = first.row(); row <= end; ++row) {
      const QRect cell = view.visualRect(model.index(row, column)) & view.viewport()->rect();
      if (cell.isEmpty()) continue;
      QVERIFY2((QRegion(cell) - recorder.painted).isEmpty(),
               qPrintable(QStringLiteral("row %1 not repainted").arg(row)));
    }
  }

  // After a sort the view keeps its items for the rows instead of making a million again; after
  // anything else it makes them. New records of the same count sorted before the view has laid
  // them out, a removal, and a new font must all still show every row at its height.
  void sortingKeepsTheRowsLaidOut_data() {
    QTest::addColumn<QString>("before");
    QTest::newRow("sort") << QStringLiteral("sort");
    QTest::newRow("new records of the same count") << QStringLiteral("records");
    QTest::newRow("new records, then sorted") << QStringLiteral("records+sort");
    QTest::newRow("rows removed") << QStringLiteral("remove");
    QTest::newRow("bigger font") << QStringLiteral("font");
    QTest::newRow("sorted, then a bigger font") << QStringLiteral("sort+font");
  }
  void sortingKeepsTheRowsLaidOut() {
    QFETCH(QString, before);
    auto records = [](int count, int salt) {
      auto r = std::make_shared<std::vector<DuplicateFile>>();
      for (int i = 0; i < count; ++i) {
        DuplicateFile d;
        d.Group = i / 2 + 1;
        d.FileName = "f" + std::to_string((i * 7919 + salt) % count) + ".txt";
        d.Folder = "/data/";
        d.Size = 100 + (i * 31) % 977;
        r->push_back(d);
      }
      return r;
    };
    constexpr int kRows = 3000;
    ResultPage page;
    ResultModel& model = *page.Model();
    ResultView& view = *page.View();
    model.SetRecords(records(kRows, 0));
    page.resize(700, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    view.SortBy(ResultModel::kSize, Qt::AscendingOrder);
    QCoreApplication::processEvents();

    int rows = kRows;
    if (before == QLatin1String("records") || before == QLatin1String("records+sort")) {
      model.SetRecords(records(kRows, 1));
    } else if (before == QLatin1String("remove")) {
      for (int row = 0; row < kRows; row += 3) model.SetChecked(row, true);
      rows -= model.RemoveChecked();
    }
    const auto bigger_font = [&view] {
      QFont font = view.font();
      font.setPointSize(font.pointSize() * 2);
      view.setFont(font);
    };
    if (before == QLatin1String("font")) bigger_font();
    if (before != QLatin1String("records"))
      view.SortBy(ResultModel::kFileName, Qt::DescendingOrder);
    if (before == QLatin1String("sort+font")) bigger_font();
    QCoreApplication::processEvents();

    QCOMPARE(model.rowCount(), rows);
    const int height = view.sizeHintForRow(0);
    QVERIFY(height > 0);
    for (int row : {0, 1, rows / 2, rows - 2, rows - 1}) {
      view.scrollTo(model.index(row, 0));
      const QRect cell = view.visualRect(model.index(row, 0));
      QVERIFY2(cell.isValid() && view.viewport()->rect().intersects(cell),
               qPrintable(QStringLiteral("row %1 not on screen").arg(row)));
      QCOMPARE(cell.height(), height);
      QCOMPARE(view.indexAt(cell.center()).row(), row);
      if (row + 1 < rows) QCOMPARE(view.indexBelow(model.index(row, 0)).row(), row + 1);
    }
  }
};

QTEST_MAIN(ResultViewTest)
#include "result_view_test.moc"
