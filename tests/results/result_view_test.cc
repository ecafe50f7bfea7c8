// The result list's view: a change to every row of a long list (a marking command, new colours)
// repaints the rows on screen, wherever the list is scrolled to.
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
};

QTEST_MAIN(ResultViewTest)
#include "result_view_test.moc"
