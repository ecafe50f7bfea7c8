#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "find_child.h"
#include "results/result_summary_dialog.h"

namespace twinsift::results {
namespace {

const QString kText1 = QStringLiteral("12 groups of duplicate files were found, 37 files in all.");
const QString kText2 = QStringLiteral("The duplicates take up 1,204,882 bytes.");

template <typename T>
T* Child(QWidget& parent, const char* name) {
  return twinsift::testing::FindChild<T>(parent, name);
}

// Where a widget sits in the form, whatever it is nested in.
QRect InForm(const QWidget& form, const QWidget* widget) {
  return QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size());
}

}  // namespace

class ResultFormTest : public QObject {
  Q_OBJECT

 private slots:
  void layout() {
    ResultSummaryDialog form(kText1, kText2);
    QCOMPARE(form.windowTitle(), QStringLiteral("Twinsift Search Result"));
    QCOMPARE(form.size(), QSize(442, 186));
    QCOMPARE(form.minimumSize(), QSize(442, 186));
    QCOMPARE(form.maximumSize(), QSize(442, 186));

    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    auto* label1 = Child<QLabel>(form, "filesLabel");
    auto* label2 = Child<QLabel>(form, "groupsLabel");
    QCOMPARE(label1->text(), kText1);
    QCOMPARE(label2->text(), kText2);
    QCOMPARE(label1->pos(), QPoint(30, 42));
    QCOMPARE(label2->pos(), QPoint(30, 66));
    for (QLabel* label : {label1, label2}) {
      QVERIFY(label->geometry().right() < 442);
      QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    }
    // The labels must not overlap each other or the button.
    QVERIFY(!label1->geometry().intersects(label2->geometry()));

    // The button row is laid out when shown.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* button = Child<QPushButton>(form, "okButton");
    QCOMPARE(button->text(), QStringLiteral("OK"));
    QVERIFY(button->isDefault());
    const QRect placed = InForm(form, button);
    const int leftMargin = placed.left();
    const int rightMargin = form.width() - placed.right() - 1;
    QVERIFY(qAbs(leftMargin - rightMargin) <= 1);
    QVERIFY(placed.top() > label2->geometry().bottom());
    QVERIFY(form.rect().contains(placed));
    // Nothing about files not checked unless there were some.
    QVERIFY(form.findChild<QLabel*>(QStringLiteral("notCheckedLabel")) == nullptr);
    QVERIFY(form.findChild<QPushButton*>(QStringLiteral("notCheckedButton")) == nullptr);
  }

  // A third line when folders or files were not checked, and a button that asks for their list;
  // the first two lines keep their places and Enter still means OK.
  void notCheckedLine() {
    ResultSummaryDialog form(kText1, kText2);
    const QString text = QStringLiteral("3 folders and 9 files were not checked.");
    form.AddNotCheckedLine(text);
    QSignalSpy asked(&form, &ResultSummaryDialog::notCheckedRequested);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto* label1 = Child<QLabel>(form, "filesLabel");
    auto* label2 = Child<QLabel>(form, "groupsLabel");
    auto* line = Child<QLabel>(form, "notCheckedLabel");
    auto* list_button = Child<QPushButton>(form, "notCheckedButton");
    auto* ok = Child<QPushButton>(form, "okButton");
    QCOMPARE(label1->pos(), QPoint(30, 42));
    QCOMPARE(label2->pos(), QPoint(30, 66));
    QCOMPARE(line->text(), text);
    QCOMPARE(list_button->text(), QStringLiteral("Files not checked..."));
    QVERIFY(line->fontMetrics().horizontalAdvance(text) <= line->width());
    // Top to bottom, nothing overlapping, all inside the dialog.
    const QWidget* order[] = {label1, label2, line, list_button, ok};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
      QVERIFY(InForm(form, order[i]).bottom() < InForm(form, order[i + 1]).top());
    for (const QWidget* w : order) QVERIFY(form.rect().contains(InForm(form, w)));
    QVERIFY(list_button->width() >= list_button->sizeHint().width());
    QVERIFY(qAbs(InForm(form, ok).left() - (form.width() - InForm(form, ok).right() - 1)) <= 1);
    QCOMPARE(form.minimumSize(), form.maximumSize());

    list_button->click();
    QCOMPARE(asked.count(), 1);
    QVERIFY(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Return);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(asked.count(), 1);
  }

  // Lines too long for the dialog wrap instead of being cut; the dialog grows to hold them and
  // keeps its order top to bottom.
  void longLinesWrap() {
    const QString long_text = QStringLiteral(
        "1,234,567,890 duplicate files were found in 987,654,321 groups of "
        "identical files, taking up 123,456,789,012,345 bytes (112.28 TB) in all.");
    ResultSummaryDialog form(long_text, long_text);
    form.AddNotCheckedLine(long_text);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.width(), 442);
    const QWidget* order[] = {Child<QLabel>(form, "filesLabel"), Child<QLabel>(form, "groupsLabel"),
                              Child<QLabel>(form, "notCheckedLabel"),
                              Child<QPushButton>(form, "notCheckedButton"),
                              Child<QPushButton>(form, "okButton")};
    for (int i = 0; i < 3; ++i) {
      auto* label = static_cast<const QLabel*>(order[i]);
      QVERIFY(label->wordWrap());
      QVERIFY(label->fontMetrics().horizontalAdvance(long_text) > label->width());
      // Every wrapped line is there: the label is as tall as its text needs at its width.
      QVERIFY(label->height() >= label->heightForWidth(label->width()));
      QVERIFY(label->height() >= 2 * label->fontMetrics().lineSpacing());
    }
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
      QVERIFY(InForm(form, order[i]).bottom() < InForm(form, order[i + 1]).top());
    for (const QWidget* w : order) QVERIFY(form.rect().contains(InForm(form, w)));
  }

  void closesAccepted_data() {
    QTest::addColumn<bool>("useEnterKey");
    QTest::newRow("click OK") << false;
    QTest::newRow("Enter key") << true;
  }
  void closesAccepted() {
    QFETCH(bool, useEnterKey);
    ResultSummaryDialog form(kText1, kText2);
    form.show();
    QVERIFY(form.isVisible());
    if (useEnterKey)
      QTest::keyClick(&form, Qt::Key_Return);
    else
      QTest::mouseClick(Child<QPushButton>(form, "okButton"), Qt::LeftButton);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Accepted));
  }

  // The main window runs the dialog modally; OK must end exec() with Accepted.
  void execEndsWithOk() {
    ResultSummaryDialog form(kText1, kText2);
    int shows = 0;
    form.onShow = [&] { ++shows; };
    QTimer::singleShot(0, &form, [&form] {
      QTest::mouseClick(Child<QPushButton>(form, "okButton"), Qt::LeftButton);
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QCOMPARE(shows, 1);
  }

  void onShowOncePerShow_data() {
    QTest::addColumn<int>("shows");
    QTest::newRow("shown once") << 1;
    QTest::newRow("shown, hidden, shown again") << 2;
    QTest::newRow("three times") << 3;
  }
  void onShowOncePerShow() {
    QFETCH(int, shows);
    ResultSummaryDialog form(kText1, kText2);
    int calls = 0;
    bool nativeWindowVisibleDuringCall = false;
    form.onShow = [&] {
      ++calls;
      // Running from showEvent means the window system has not shown the window yet.
      QWindow* window = form.windowHandle();
      if (window && window->isVisible()) nativeWindowVisibleDuringCall = true;
    };
    QCOMPARE(calls, 0);
    for (int i = 0; i < shows; ++i) {
      form.show();
      form.show();  // showing a visible dialog is not another show
      QVERIFY(form.isVisible());
      QVERIFY(form.windowHandle()->isVisible());
      QCOMPARE(calls, i + 1);
      form.hide();
    }
    QCOMPARE(calls, shows);
    QVERIFY(!nativeWindowVisibleDuringCall);
  }

  // A window-system show (e.g. restoring from minimized) must not re-run onShow.
  void spontaneousShowDoesNotRunOnShow() {
    ResultSummaryDialog form(kText1, kText2);
    int calls = 0;
    form.onShow = [&] { ++calls; };
    form.show();
    QCOMPARE(calls, 1);
    QShowEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);  // QtTest's way to mark an event as system-sent
    // sendEvent() would clear the flag again, so deliver it the way the event loop does.
    qApp->notify(&form, &event);
    QCOMPARE(calls, 1);
  }

  void nullOnShowIsFine() {
    ResultSummaryDialog form(kText1, kText2);
    QVERIFY(!form.onShow);
    form.show();
    QVERIFY(form.isVisible());
    QTest::mouseClick(Child<QPushButton>(form, "okButton"), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));
  }

  void centredOnParent() {
    QWidget parent;
    parent.setGeometry(60, 50, 640, 480);
    parent.show();
    ResultSummaryDialog form(kText1, kText2, &parent);
    form.show();
    const QPoint offset = form.frameGeometry().center() - parent.frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("offset %1,%2").arg(offset.x()).arg(offset.y())));
  }
};

}  // namespace twinsift::results

QTEST_MAIN(twinsift::results::ResultFormTest)
#include "result_summary_dialog_test.moc"
