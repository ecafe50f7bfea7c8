// The list of folders and files a search could not check: its rows, its summary line, its sorting
// and copied text, and the dialog that shows it.
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <cerrno>

#include "find_child.h"
#include "results/not_checked_dialog.h"
#include "results/not_checked_list.h"

using namespace Qt::StringLiterals;
using twinsift::engine::NotChecked;
using twinsift::engine::NotCheckedReason;

namespace twinsift::results {
namespace {

NotCheckedRow Folder(const QString& path, const QString& reason = u"no such folder"_s) {
  return {path, reason, true};
}

NotCheckedRow File(const QString& path, const QString& reason = u"changed while read"_s) {
  return {path, reason, false};
}

QStringList Paths(const NotCheckedModel& model) {
  QStringList paths;
  for (int row = 0; row < model.rowCount(); ++row) paths << model.Row(row).path;
  return paths;
}

}  // namespace

class NotCheckedTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsFromTheRun() {
    const std::vector<NotChecked> items = {
        {"/srv/missing", NotCheckedReason::kFolderMissing, 0},
        {"/srv/locked", NotCheckedReason::kCannotList, EACCES},
        {"/srv/a\tb\nc", NotCheckedReason::kCannotOpen, EACCES},
        {"/srv/caf\xc3\xa9 \xff.txt", NotCheckedReason::kChangedWhileRead, 0},
    };
    const std::vector<NotCheckedRow> rows = NotCheckedRows(items);
    QCOMPARE(rows.size(), items.size());
    // In the run's order, each with the engine's words for its reason.
    QCOMPARE(rows[0].path, u"/srv/missing"_s);
    QCOMPARE(rows[0].reason, u"no such folder"_s);
    QVERIFY(rows[0].folder);
    QCOMPARE(rows[1].reason, u"cannot read folder: Permission denied"_s);
    QVERIFY(rows[1].folder);
    // A tab or line break in a name must not split its line.
    QCOMPARE(rows[2].path, u"/srv/a\uFFFDb\uFFFDc"_s);
    QCOMPARE(rows[2].reason, u"cannot open: Permission denied"_s);
    QVERIFY(!rows[2].folder);
    // Names are the system's bytes; a byte that is no UTF-8 shows as a replacement character.
    QCOMPARE(rows[3].path, u"/srv/caf\u00e9 \uFFFD.txt"_s);
    QCOMPARE(rows[3].reason, u"changed while read"_s);
    QVERIFY(NotCheckedRows({}).empty());
  }

  void summaryText_data() {
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << 0 << 0 << QString();
    QTest::newRow("one folder") << 1 << 0 << u"1 folder was not checked."_s;
    QTest::newRow("one file") << 0 << 1 << u"1 file was not checked."_s;
    QTest::newRow("folders") << 2 << 0 << u"2 folders were not checked."_s;
    QTest::newRow("files") << 0 << 12 << u"12 files were not checked."_s;
    QTest::newRow("one of each") << 1 << 1 << u"1 folder and 1 file were not checked."_s;
    QTest::newRow("both") << 3 << 1 << u"3 folders and 1 file were not checked."_s;
  }
  void summaryText() {
    QFETCH(int, folders);
    QFETCH(int, files);
    QFETCH(QString, text);
    std::vector<NotCheckedRow> rows;
    // Mixed, as a run reports them.
    for (int i = 0; i < std::max(folders, files); ++i) {
      if (i < files) rows.push_back(File(u"/f"_s + QString::number(i)));
      if (i < folders) rows.push_back(Folder(u"/d"_s + QString::number(i)));
    }
    QCOMPARE(NotCheckedSummaryText(rows), text);
  }

  void sortAndCopy_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("as the run found them")
        << -1 << Qt::AscendingOrder
        << QStringList{u"/b/x"_s, u"/A/y"_s, u"/a/z"_s, u"/c"_s, u"/a/y"_s};
    // Letter case only breaks ties, so "/A/y" and "/a/y" stay together.
    QTest::newRow("path") << 0 << Qt::AscendingOrder
                          << QStringList{u"/A/y"_s, u"/a/y"_s, u"/a/z"_s, u"/b/x"_s, u"/c"_s};
    QTest::newRow("path, descending")
        << 0 << Qt::DescendingOrder
        << QStringList{u"/c"_s, u"/b/x"_s, u"/a/z"_s, u"/a/y"_s, u"/A/y"_s};
    QTest::newRow("reason, then path")
        << 1 << Qt::AscendingOrder
        << QStringList{u"/a/y"_s, u"/a/z"_s, u"/A/y"_s, u"/c"_s, u"/b/x"_s};
  }
  void sortAndCopy() {
    QFETCH(int, column);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QStringList, paths);
    NotCheckedModel model({File(u"/b/x"_s, u"read error: Input/output error"_s),
                           File(u"/A/y"_s, u"changed while read"_s),
                           File(u"/a/z"_s, u"cannot open: Permission denied"_s),
                           Folder(u"/c"_s, u"no such folder"_s),
                           File(u"/a/y"_s, u"cannot open: Permission denied"_s)});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The row the user stands on stays on its item.
    const QPersistentModelIndex c_row = model.index(3, 0);
    if (column >= 0) model.sort(column, order);
    QCOMPARE(Paths(model), paths);
    QCOMPARE(c_row.data().toString(), u"/c"_s);
    QCOMPARE(c_row.row(), int(paths.indexOf(u"/c"_s)));

    // The copy is the list as it stands, one "path<TAB>reason" line per item.
    QString expected;
    for (int row = 0; row < model.rowCount(); ++row) {
      expected += model.index(row, 0).data().toString() + u'\t' +
                  model.index(row, 1).data().toString() + u'\n';
    }
    QCOMPARE(model.CopyText(), expected);
    QCOMPARE(model.CopyText().count(u'\n'), 5);
    QVERIFY(model.CopyText().startsWith(paths[0] + u'\t'));
  }

  void sortKeepsEqualRowsInOrder() {
    // Two reports of one path (a folder, then a file in the compare phase) keep the run's order.
    NotCheckedModel model({File(u"/x"_s, u"vanished since it was listed"_s),
                           Folder(u"/m"_s, u"no such folder"_s),
                           File(u"/x"_s, u"vanished since it was listed"_s)});
    model.sort(0, Qt::AscendingOrder);
    QVERIFY(model.Row(0).folder);
    model.sort(0, Qt::DescendingOrder);
    QCOMPARE(Paths(model), (QStringList{u"/x"_s, u"/x"_s, u"/m"_s}));
  }

  void dialogShowsTheList() {
    const QString protected_reason =
        u"inside a protected system folder: its sub-folders were not searched"_s;
    NotCheckedDialog dialog({File(u"/b/deep/"_s + QString(200, u'n') + u"/end.txt"_s),
                             Folder(u"/a"_s), File(u"/c"_s, u"cannot open: Permission denied"_s),
                             Folder(u"/usr/share/doc"_s, protected_reason)});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), u"Files not checked"_s);
    QCOMPARE(testing::FindChild<QLabel>(dialog, "summaryLabel")->text(),
             u"2 folders and 2 files were not checked."_s);
    auto* list = testing::FindChild<QTableView>(dialog, "notCheckedList");
    QCOMPARE(list->model()->rowCount(), 4);
    QCOMPARE(list->model()->columnCount(), 2);
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), u"Folder or file"_s);
    QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), u"Reason"_s);
    // Sorted by path at first; a click on a header sorts by that column.
    QVERIFY(list->isSortingEnabled());
    QCOMPARE(list->model()->index(0, 0).data().toString(), u"/a"_s);
    QHeaderView* header = list->horizontalHeader();
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Interactive);
    QVERIFY(header->sectionsClickable());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    QCOMPARE(list->model()->index(0, 1).data().toString(), u"cannot open: Permission denied"_s);
    // The whole path is in the tip.
    const QModelIndex long_row = list->model()->index(1, 0);
    QVERIFY(long_row.data(Qt::ToolTipRole).toString().endsWith(u"/end.txt"_s));
    // The reasons show whole; a long path does not widen its column past the window, it is
    // shortened instead.
    QVERIFY(header->sectionSize(1) > list->fontMetrics().horizontalAdvance(protected_reason));
    QVERIFY(header->sectionSize(0) >= list->viewport()->width() / 2);
    QVERIFY(header->sectionSize(0) + header->sectionSize(1) <= list->viewport()->width());

    QApplication::clipboard()->clear();
    testing::FindChild<QPushButton>(dialog, "copyButton")->click();
    const QString copied = QApplication::clipboard()->text();
    const QStringList lines = copied.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    // In the order shown: by reason now.
    QCOMPARE(lines[0], u"/c\tcannot open: Permission denied"_s);
    QVERIFY(lines[1].endsWith(u"/end.txt\tchanged while read"_s));
    QCOMPARE(lines[2], u"/usr/share/doc\t"_s + protected_reason);
    QCOMPARE(lines[3], u"/a\tno such folder"_s);

    testing::FindChild<QPushButton>(dialog, "closeButton")->click();
    QVERIFY(!dialog.isVisible());
  }
};

}  // namespace twinsift::results

QTEST_MAIN(twinsift::results::NotCheckedTest)
#include "not_checked_test.moc"
