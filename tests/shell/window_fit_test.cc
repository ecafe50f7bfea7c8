// The window's texts are read whole where they matter: the result list's short columns. Run at
// the window's default width and again on a 1400 x 1000 screen at 200 % (see
// tests/CMakeLists.txt).
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "find_child.h"
#include "shell/main_window.h"
#include "temp_tree.h"

using twinsift::shell::MainWindow;

namespace {

bool Scaled() {
  return QGuiApplication::primaryScreen()->devicePixelRatio() > 1.5;
}

}  // namespace

class WindowFitTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<twinsift::testing::TempTree> tree_;
  std::unique_ptr<MainWindow> w_;

 private slots:
  // A search that finds pictures with a long extension and files of millions of bytes, in a
  // window as the user gets it: 980 pixels wide, or placed on the small screen at 200 %.
  void initTestCase() {
    tree_ = std::make_unique<twinsift::testing::TempTree>();
    tree_->Write("a/photo.JPEG", "same picture");
    tree_->Write("b/photo.JPEG", "same picture");
    tree_->Write("a/disk.img", std::string(12 * 1024 * 1024, 'd'));
    tree_->Write("b/disk.img", std::string(12 * 1024 * 1024, 'd'));
    w_ = std::make_unique<MainWindow>();
    w_->runDialog = [](QDialog&) {};
    if (!Scaled()) w_->resize(980, 650);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    if (Scaled()) {
      QVERIFY(w_->screen()->availableGeometry().contains(w_->frameGeometry()));
    } else {
      QCOMPARE(w_->width(), 980);
    }
    w_->UseFolders({tree_->root()});
    twinsift::testing::FindChild<QPushButton>(*w_, "startSearchButton")->click();
    QTRY_COMPARE(w_->StatusText(0), QStringLiteral("Search Completed."));
    QCOMPARE(w_->Records().size(), std::size_t{4});
  }

  // Extension, size and date with their captions fit, sorted by them or not.
  void shortColumnsFit() {
    auto* list = w_->ResultList();
    // What the widest of the column's cells asks for, through the view's own delegate.
    const QAbstractItemView& cells = *list;
    for (int column : {1, 3, 4}) {
      list->SortByColumn(column);  // the caption gets its sort arrow
      QTRY_VERIFY(list->horizontalHeader()->isSortIndicatorShown());
      const int width = list->columnWidth(column);
      QVERIFY2(width >= cells.sizeHintForColumn(column),
               qPrintable(QStringLiteral("column %1: %2 < %3 for its cells")
                              .arg(column)
                              .arg(width)
                              .arg(cells.sizeHintForColumn(column))));
      QVERIFY2(width >= list->horizontalHeader()->sectionSizeHint(column),
               qPrintable(QStringLiteral("column %1: %2 < %3 for its caption")
                              .arg(column)
                              .arg(width)
                              .arg(list->horizontalHeader()->sectionSizeHint(column))));
    }
    QStringList extensions;
    for (int row = 0; row < list->Model()->rowCount(); ++row)
      extensions << list->Model()->CellText(row, 1);
    QVERIFY(extensions.contains(QStringLiteral("JPEG")));
    // The paths still have room of their own.
    QVERIFY(list->columnWidth(0) >= 100 && list->columnWidth(2) >= 100);
  }

  void cleanupTestCase() { w_.reset(); }
};

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
