// The window's texts are read whole where they matter: the status bar while a big search runs
// and when it is done, and the result list's short columns. Run at the window's default width
// and again on a 1400 x 1000 screen at 200 % (see tests/CMakeLists.txt).
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "find_child.h"
#include "scripted_prompts.h"
#include "shell/main_window.h"
#include "shell/search_controller.h"
#include "temp_tree.h"

using twinsift::shell::MainWindow;
using twinsift::shell::StatusField;

namespace {

bool Scaled() {
  return QGuiApplication::primaryScreen()->devicePixelRatio() > 1.5;
}

// What keeps a field's text from the frame's edge: a framed label indents by half an "x".
int TextRoom(const QLabel& field) {
  return field.contentsRect().width() - field.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
}

// Empty when the field shows `piece` whole inside the window; otherwise what is wrong.
QString Whole(const QWidget& window, const QLabel& field, const QString& piece) {
  if (!field.isVisible()) return field.objectName() + QStringLiteral(" is hidden");
  const QRect on_window(field.mapTo(&window, QPoint(0, 0)), field.size());
  if (!window.rect().contains(on_window)) {
    return field.objectName() + QStringLiteral(" reaches out of the window");
  }
  const auto* fitted = qobject_cast<const StatusField*>(&field);
  const QString shown = fitted != nullptr ? fitted->ShownText() : field.text();
  if (!shown.contains(piece)) return QStringLiteral("\"%1\" lacks \"%2\"").arg(shown, piece);
  const int needed = field.fontMetrics().horizontalAdvance(shown);
  if (needed > TextRoom(field)) {
    return QStringLiteral("\"%1\" needs %2 px, %3 has %4")
        .arg(shown)
        .arg(needed)
        .arg(field.objectName())
        .arg(TextRoom(field));
  }
  return {};
}

}  // namespace

class WindowFitTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<twinsift::testing::TempTree> tree_;
  std::unique_ptr<MainWindow> w_;

  QLabel* Field(const char* name) { return twinsift::testing::FindChild<QLabel>(*w_, name); }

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
    twinsift::testing::Scripted(*w_).runDialog = [](QDialog&) {};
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

  void doneTimeIsWhole() {
    QVERIFY(w_->StatusText(2).startsWith(QStringLiteral("Done in ")));
    QTRY_VERIFY2(Whole(*w_, *Field("elapsedPanel"), w_->StatusText(2)).isEmpty(),
                 qPrintable(Whole(*w_, *Field("elapsedPanel"), w_->StatusText(2))));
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

  // The progress of a big search: the counts give way, the percentage, the bytes read and the
  // time left do not.
  void bigSearchProgressIsWhole() {
    // The time left needs two seconds of reading to go by.
    QTest::qWait(2100);
    twinsift::engine::ProgressValues values;
    values.phase = twinsift::engine::SearchPhase::kComparing;
    values.done = 47145;
    values.total = 300000;
    values.last_group = twinsift::engine::GroupProgress{47145, 300000, 15.7f, 30};
    values.bytes_done = 523LL * 1024 * 1024;
    values.bytes_total = 46766LL * 1024 * 1024;
    auto* search = w_->findChild<twinsift::shell::SearchController*>();
    QVERIFY(search != nullptr);
    emit search->progressed(values);
    QVERIFY(w_->StatusText(0).endsWith(QStringLiteral("(15.7%)")));
    QVERIFY2(w_->StatusText(3).startsWith(QStringLiteral("523.00MB of 45.67GB read, about ")) &&
                 w_->StatusText(3).endsWith(QStringLiteral(" left")),
             qPrintable(w_->StatusText(3)));
    const struct {
      const char* field;
      QString piece;
    } pieces[] = {{"messagePanel", QStringLiteral("(15.7%)")},
                  {"readPanel", w_->StatusText(3)},
                  {"elapsedPanel", w_->StatusText(2)}};
    for (const auto& p : pieces) {
      QTRY_VERIFY2(Whole(*w_, *Field(p.field), p.piece).isEmpty(),
                   qPrintable(Whole(*w_, *Field(p.field), p.piece)));
    }
    // The window made no room for them by growing past the small screen.
    if (Scaled()) QVERIFY(w_->screen()->availableGeometry().contains(w_->frameGeometry()));
    // The counts show as much as there is room for, from both ends.
    const QString counts =
        twinsift::testing::FindChild<StatusField>(*w_, "messagePanel")->ShownText();
    QVERIFY2(counts.startsWith(QStringLiteral("Sea")) && counts.contains(QChar(0x2026)),
             qPrintable(counts));
  }

  void cleanupTestCase() { w_.reset(); }
};

QTEST_MAIN(WindowFitTest)
#include "window_fit_test.moc"
