// The result list's view: a change to every row of a long list (a marking command, new colours)
// repaints the rows on screen, wherever the list is scrolled to; every row stays laid out at the
// height its cells need.
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QVBoxLayout>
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
  // The union of all paint regions since the filter was installed. Nothing clears it, so a
  // recorder serves for one change only.
  QRegion painted;

 protected:
  // Returns false so that the viewport still gets the event and paints as usual; returning true
  // would swallow the paint.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
};

// Files named by the caller, two to a group, each with its size.
std::shared_ptr<std::vector<DuplicateFile>> Files(
    const std::vector<std::pair<std::string, std::int64_t>>& files) {
  auto records = std::make_shared<std::vector<DuplicateFile>>();
  for (const auto& [name, size] : files) {
    DuplicateFile r;
    // The size is read before the record is added, so records 0 and 1 get group 1, and 2 and 3 get
    // group 2. An odd count leaves the last group with one file.
    r.group = static_cast<std::int64_t>(records->size()) / 2 + 1;
    r.name = name;
    r.extension = ".txt";
    r.folder = "/data/";
    r.size = size;
    records->push_back(r);
  }
  return records;
}

// The list shown in a window with a field after it, for the focus to go to.
struct ShownList {
  // The layout makes the page and the field children of the window, which deletes them; the two
  // pointers only borrow. Showing the window does not wait for it to appear, so each test waits
  // before it touches the view.
  explicit ShownList(std::shared_ptr<std::vector<DuplicateFile>> records) {
    auto* layout = new QVBoxLayout(&window);
    page = new ResultPage;
    layout->addWidget(page);
    field = new QLineEdit;
    layout->addWidget(field);
    page->Model()->SetRecords(std::move(records));
    window.resize(700, 400);
    window.show();
  }
  ResultModel& model() { return *page->Model(); }
  ResultView& view() { return *page->View(); }

  // Reads column 0 in the model's present row order, so the result changes with the sort.
  QStringList Names() {
    QStringList names;
    for (int row = 0; row < model().rowCount(); ++row) names << model().CellText(row, 0);
    return names;
  }
  // The names are sorted because selectedRows() promises no order; compare them with a list in
  // alphabetical order.
  QStringList SelectedNames() {
    QStringList names;
    for (const QModelIndex& index : view().selectionModel()->selectedRows())
      names << model().CellText(index.row(), 0);
    names.sort();
    return names;
  }
  // Gives -1 for a name that is not in the list. Look the row up again after each sort, since rows
  // move.
  int RowOf(const QString& name) { return Names().indexOf(name); }

  QWidget window;
  ResultPage* page;
  QLineEdit* field;
};

}  // namespace

// QtTest carries data columns as meta types, so the function type has to be declared as one,
// outside any namespace and before its first use.
Q_DECLARE_METATYPE(std::function<void(ResultModel&)>)

class ResultViewTest : public QObject {
  Q_OBJECT

 private slots:
  void changesToEveryRowReachTheScreen_data() {
    QTest::addColumn<int>("topRow");
    QTest::addColumn<int>("column");  // the column whose cells must be repainted
    QTest::addColumn<std::function<void(ResultModel&)>>("change");
    // Spelled out as std::function because QtTest checks each value streamed into a row against
    // the column's declared type; a lambda's own type would not match.
    const std::function<void(ResultModel&)> mark_all = [](ResultModel& m) { m.MarkAll(); };
    const std::function<void(ResultModel&)> invert = [](ResultModel& m) { m.InvertMarks(); };
    const std::function<void(ResultModel&)> colours = [](ResultModel& m) {
      QPalette dark;
      dark.setColor(QPalette::Base, Qt::black);
      dark.setColor(QPalette::Text, Qt::white);
      m.SetColoursFrom(dark);
    };
    // The first two rows, the middle and nearly the end of 5000 rows. Near the end the list may
    // not be able to bring the row to the top, so the test asks the view which rows show and does
    // not rely on topRow.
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
      r.group = i / 2 + 1;
      r.name = "file" + std::to_string(i) + ".txt";
      r.folder = "/data/";
      r.size = 100;
      records->push_back(r);
    }
    ResultPage page;
    ResultModel& model = *page.Model();
    ResultView& view = *page.View();
    model.SetRecords(records);
    page.resize(700, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Scrolling repaints too. Its paint events are handled before the recorder goes in, or they
    // would cover up a change that repainted nothing.
    view.scrollTo(model.index(topRow, 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();

    PaintRecorder recorder;
    // The filter sits on the viewport, since that is the widget the cells are painted on. The
    // recorder is declared after the page, so it goes first and takes its filter with it.
    view.viewport()->installEventFilter(&recorder);
    change(model);
    // Waits for the first paint, then handles whatever is still queued, as one change may be
    // painted in several events.
    QTRY_VERIFY(!recorder.painted.isEmpty());
    QCoreApplication::processEvents();

    const QModelIndex first = view.indexAt(QPoint(0, 0));
    const QModelIndex last = view.indexAt(QPoint(0, view.viewport()->height() - 1));
    QVERIFY(first.isValid());
    // There is no index at the bottom edge when the rows end above it; the last row of the model
    // is then the last on screen.
    const int end = last.isValid() ? last.row() : model.rowCount() - 1;
    QVERIFY(end > first.row());
    for (int row = first.row(); row <= end; ++row) {
      // Cut to the viewport, because a row at the edge shows only in part and the column may lie
      // outside it. A cell with nothing on screen is skipped.
      const QRect cell = view.visualRect(model.index(row, column)) & view.viewport()->rect();
      if (cell.isEmpty()) continue;
      // Taking the painted region from the cell leaves nothing only if every pixel of the cell was
      // painted.
      QVERIFY2((QRegion(cell) - recorder.painted).isEmpty(),
               qPrintable(QStringLiteral("row %1 not repainted").arg(row)));
    }
  }

  // One direction for the whole header: every click flips it, whichever column is clicked. The
  // selected rows and the current row stay with their files, and a click on the header selects
  // no column.
  void headerClicksFlipOneDirection() {
    ShownList list(Files({{"d.txt", 300}, {"b.txt", 100}, {"a.txt", 400}, {"c.txt", 200}}));
    QVERIFY(QTest::qWaitForWindowExposed(&list.window));
    ResultView& view = list.view();
    // Select without Clear adds to the selection, so b.txt stays selected when c.txt becomes
    // current and is selected too.
    view.selectionModel()->select(list.model().index(list.RowOf(QStringLiteral("b.txt")), 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->setCurrentIndex(
        list.model().index(list.RowOf(QStringLiteral("c.txt")), 2),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QHeaderView* header = view.horizontalHeader();
    // Clicks the middle of the section, away from the edges where a drag would resize columns.
    const auto click = [header](int column) {
      QTest::mouseClick(
          header->viewport(), Qt::LeftButton, {},
          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                 header->height() / 2));
    };
    // The directions alternate although the column changes between clicks. Sizes are a 400, d 300,
    // c 200, b 100, so the first click, by size descending, gives a, d, c, b.
    const struct {
      int column;
      Qt::SortOrder order;
      QStringList names;
    } clicks[] = {
        {ResultModel::kSize, Qt::DescendingOrder, {"a.txt", "d.txt", "c.txt", "b.txt"}},
        {ResultModel::kFileName, Qt::AscendingOrder, {"a.txt", "b.txt", "c.txt", "d.txt"}},
        {ResultModel::kFileName, Qt::DescendingOrder, {"d.txt", "c.txt", "b.txt", "a.txt"}},
        {ResultModel::kSize, Qt::AscendingOrder, {"b.txt", "c.txt", "d.txt", "a.txt"}},
    };
    for (const auto& c : clicks) {
      click(c.column);
      QCOMPARE(view.SortColumn(), c.column);
      QCOMPARE(view.Direction(), c.order);
      QCOMPARE(header->sortIndicatorSection(), c.column);
      QCOMPARE(header->sortIndicatorOrder(), c.order);
      QCOMPARE(list.Names(), c.names);
      QCOMPARE(list.SelectedNames(), (QStringList{"b.txt", "c.txt"}));
      // The row number of c.txt changes with each sort, so it is looked up anew; the current
      // column must still be 2.
      QCOMPARE(view.currentIndex().row(), list.RowOf(QStringLiteral("c.txt")));
      QCOMPARE(view.currentIndex().column(), 2);
    }
  }

  // The keys move from row to row as in a list, keeping the column; left and right move no
  // cursor; Tab leaves the list; typing finds a name.
  void keysMoveFromRowToRow_data() {
    QTest::addColumn<int>("column");  // the current cell's column before the key
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("row");  // the current row after it, from row 5
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("focusStays");
    // The columns are declared int, so keys and modifiers are converted to int here and turned
    // back into Qt types when the key is sent.
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("down") << 2 << int(Qt::Key_Down) << none << 6 << QList<int>{6} << true;
    QTest::newRow("up") << 2 << int(Qt::Key_Up) << none << 4 << QList<int>{4} << true;
    QTest::newRow("home") << 2 << int(Qt::Key_Home) << none << 0 << QList<int>{0} << true;
    QTest::newRow("end") << 2 << int(Qt::Key_End) << none << 19 << QList<int>{19} << true;
    // With Ctrl only the current row moves; the selection stays on row 5, where the test put it.
    QTest::newRow("ctrl+home") << 2 << int(Qt::Key_Home) << ctrl << 0 << QList<int>{5} << true;
    QTest::newRow("ctrl+end") << 2 << int(Qt::Key_End) << ctrl << 19 << QList<int>{5} << true;
    QTest::newRow("left") << 2 << int(Qt::Key_Left) << none << 5 << QList<int>{5} << true;
    QTest::newRow("right") << 2 << int(Qt::Key_Right) << none << 5 << QList<int>{5} << true;
    QTest::newRow("shift+down") << 2 << int(Qt::Key_Down) << int(Qt::ShiftModifier) << 6
                                << QList<int>{5, 6} << true;
    QTest::newRow("tab") << 2 << int(Qt::Key_Tab) << none << 5 << QList<int>{5} << false;
    // Only needle.txt, at row 12, starts with n; the other names start with f. The current cell is
    // in column 0, which holds the names.
    QTest::newRow("typed name") << 0 << int(Qt::Key_N) << none << 12 << QList<int>{12} << true;
  }
  void keysMoveFromRowToRow() {
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, row);
    QFETCH(QList<int>, selected);
    QFETCH(bool, focusStays);
    std::vector<std::pair<std::string, std::int64_t>> files;
    for (int i = 0; i < 20; ++i)
      files.push_back({i == 12 ? "needle.txt" : "f" + std::to_string(i), 10});
    ShownList list(Files(files));
    // Active, not merely exposed: a widget has keyboard focus only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&list.window));
    ResultView& view = list.view();
    view.setFocus();
    QTRY_VERIFY(view.hasFocus());
    // Making the cell current also selects its row, which is why the cases that do not move the
    // selection expect row 5 in it.
    view.setCurrentIndex(list.model().index(5, column));

    QTest::keyClick(&view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(view.currentIndex().row(), row);
    QCOMPARE(view.currentIndex().column(), column);
    QList<int> rows;
    for (const QModelIndex& index : view.selectionModel()->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, selected);
    // Asks the window which of its widgets holds the focus, so the answer does not depend on the
    // window still being active.
    QCOMPARE(list.window.focusWidget() == &view, focusStays);
  }

  // Scrolled to its end, the list still shows whole rows from the top and the last row whole
  // below them, however the end was reached.
  void theEndShowsWholeRowsFromTheTop_data() {
    QTest::addColumn<QString>("how");
    for (const char* how : {"end key", "scroll bar", "sort", "removal", "resize"})
      QTest::newRow(how) << QString::fromLatin1(how);
  }
  void theEndShowsWholeRowsFromTheTop() {
    QFETCH(QString, how);
    std::vector<std::pair<std::string, std::int64_t>> files;
    // Sizes run from 10 to 20 (i = 0, 1, 2, 3 give 10, 14, 18, 11), so sorting by size really
    // moves rows, with many ties.
    for (int i = 0; i < 60; ++i) files.push_back({"f" + std::to_string(i), 10 + (i * 37) % 11});
    ShownList list(Files(files));
    QVERIFY(QTest::qWaitForWindowExposed(&list.window));
    ResultView& view = list.view();
    // The resize below aims for half a row left over. With rows of 20 and a viewport of 347, 7
    // pixels are left over; the window grows by 10 - 7 = 3, and 350 leaves 10.
    const int height = view.rowHeight(0);
    // A viewport that holds some rows and part of another.
    list.window.resize(700, 400 + (height / 2 - view.viewport()->height() % height));
    QTRY_VERIFY(view.viewport()->height() % height != 0);
    QScrollBar* bar = view.verticalScrollBar();
    view.setCurrentIndex(list.model().index(0, 0));
    if (how == u"end key") {
      QTest::keyClick(&view, Qt::Key_End);
    } else {
      // The other ways all start from the end of the list. After a sort or a resize the bar is not
      // set again, so the view itself must stay at the end.
      bar->setValue(bar->maximum());
      if (how == u"sort") {
        view.SortBy(ResultModel::kSize, Qt::DescendingOrder);
      } else if (how == u"removal") {
        list.model().SetChecked(list.model().rowCount() - 1, true);
        list.model().RemoveChecked();
        // With a row gone the maximum may have changed, so the bar is moved to the new one.
        bar->setValue(bar->maximum());
      } else if (how == u"resize") {
        list.window.resize(700, list.window.height() + height / 3);
      }
    }
    QCoreApplication::processEvents();
    QCOMPARE(bar->value(), bar->maximum());
    const QModelIndex top = view.indexAt(QPoint(1, 0));
    QVERIFY(top.isValid());
    QCOMPARE(view.visualRect(top).top(), 0);
    // The bar counts rows, not pixels: its value is the number of the top row.
    QCOMPARE(top.row(), bar->value());
    const QRect last = view.visualRect(list.model().index(list.model().rowCount() - 1, 0));
    // bottom() is the last pixel inside the rectangle, so it must be less than the height for the
    // row to show whole.
    QVERIFY2(last.bottom() < view.viewport()->height(),
             qPrintable(QStringLiteral("last row ends at %1 of %2")
                            .arg(last.bottom())
                            .arg(view.viewport()->height())));
  }

  // Every row has the one height the view works out from the font and style, not from the rows:
  // after a sort, new records of the same count sorted before the view has laid them out, a
  // removal, and a new font, every row must still show at the height its cells ask for.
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
        d.group = i / 2 + 1;
        // 7919 and 3000 share no factor, so each number below 3000 comes up once, in scrambled
        // order: with salt 0 the first two are f0 and f1919, with salt 1 f1 and f1920.
        d.name = "f" + std::to_string((i * 7919 + salt) % count) + ".txt";
        d.folder = "/data/";
        d.size = 100 + (i * 31) % 977;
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
    // Sorted and laid out once before the change, so that there is an earlier layout that could
    // wrongly be kept.
    view.SortBy(ResultModel::kSize, Qt::AscendingOrder);
    QCoreApplication::processEvents();

    int rows = kRows;
    if (before == QLatin1String("records") || before == QLatin1String("records+sort")) {
      model.SetRecords(records(kRows, 1));
    } else if (before == QLatin1String("remove")) {
      // Marks rows 0, 3, 6 and so on up to 2997. The count RemoveChecked() returns is then checked
      // against the model's own row count.
      for (int row = 0; row < kRows; row += 3) model.SetChecked(row, true);
      rows -= model.RemoveChecked();
    }
    const auto bigger_font = [&view] {
      QFont font = view.font();
      font.setPointSize(font.pointSize() * 2);
      view.setFont(font);
    };
    // The font changes before the last sort in one case and after it in the other, so both orders
    // are covered. New records alone are left unsorted.
    if (before == QLatin1String("font")) bigger_font();
    if (before != QLatin1String("records"))
      view.SortBy(ResultModel::kFileName, Qt::DescendingOrder);
    if (before == QLatin1String("sort+font")) bigger_font();
    QCoreApplication::processEvents();

    QCOMPARE(model.rowCount(), rows);
    // Called through the base class, where sizeHintForRow() is public; QTableView makes it
    // protected.
    const int height = static_cast<QAbstractItemView&>(view).sizeHintForRow(0);
    QVERIFY(height > 0);
    for (int row : {0, 1, rows / 2, rows - 2, rows - 1}) {
      view.scrollTo(model.index(row, 0));
      const QRect cell = view.visualRect(model.index(row, 0));
      QVERIFY2(cell.isValid() && view.viewport()->rect().intersects(cell),
               qPrintable(QStringLiteral("row %1 not on screen").arg(row)));
      QCOMPARE(cell.height(), height);
      QCOMPARE(view.indexAt(cell.center()).row(), row);
      // One row height below the middle of a row must lie the next row, which shows that rows
      // neither overlap nor leave gaps. The last row has none below it.
      if (row + 1 < rows) QCOMPARE(view.indexAt(cell.center() + QPoint(0, height)).row(), row + 1);
    }
  }
};

QTEST_MAIN(ResultViewTest)
#include "result_view_test.moc"
