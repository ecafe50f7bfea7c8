/*
 * Checks a fixed-size notice dialog from outside, through child widgets looked up by object name
 * and through its public openUrl hook. Each test builds its own dialog, so no state passes from
 * one to the next. The shared fixture points the hook at a list, so a click on the e-mail button
 * leaves an address to inspect and starts no mail program. Closing is tested inside a real modal
 * loop, and placement against a visible parent.
 */
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "find_child.h"
#include "shell/am_form.h"
#include "shell/product_info.h"

namespace twinsift::shell {
namespace {

// A dialog whose URL requests are collected instead of opened.
struct Fixture {
  TAmForm dialog;
  QList<QUrl> opened;

  Fixture() {
    // The lambda holds this, which stays valid because the dialog member, a QObject, keeps the
    // fixture from being copied or moved.
    dialog.openUrl = [this](const QUrl& url) { opened << url; };
  }

  template <typename T>
  T* get(const char* name) {
    return twinsift::testing::FindChild<T>(dialog, name);
  }
};

}  // namespace

class AmFormTest : public QObject {
  Q_OBJECT

 private slots:
  void layout() {
    Fixture f;
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Powerful Marker"));
    QCOMPARE(f.dialog.size(), QSize(511, 417));
    // Equal minimum and maximum sizes are what stop a resize; the size check alone would also pass
    // on a resizable dialog.
    QCOMPARE(f.dialog.minimumSize(), QSize(511, 417));
    QCOMPARE(f.dialog.maximumSize(), QSize(511, 417));

    const Qt::WindowFlags flags = f.dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    // CustomizeWindowHint turns off Qt's default title-bar hints, so it is checked along with the
    // absence of each button.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // Top to bottom, each inside the client area, none overlapping the next.
    const QList<QWidget*> order = {f.get<QLabel>("NoticeLabel"), f.get<QLabel>("PromoLabel"),
                                   f.get<QPushButton>("EmailButton"),
                                   f.get<QPushButton>("CloseButton")};
    for (int i = 0; i < order.size(); ++i) {
      // geometry() is relative to a widget's parent, so this comparison relies on the four widgets
      // being direct children of the dialog.
      QVERIFY2(f.dialog.rect().contains(order[i]->geometry()), qPrintable(order[i]->objectName()));
      // bottom() is top + height - 1: a label at 10 with height 120 ends at 129, and the next
      // widget may start at 130.
      if (i > 0) QVERIFY(order[i]->geometry().top() > order[i - 1]->geometry().bottom());
    }
    for (const char* name : {"NoticeLabel", "PromoLabel"}) {
      auto* label = f.get<QLabel>(name);
      QCOMPARE(label->size(), QSize(470, 120));
      QVERIFY(label->wordWrap());
      QVERIFY(!label->text().trimmed().isEmpty());
      // The wrapped text must fit in the label's box.
      QVERIFY2(label->heightForWidth(label->width()) <= label->height(), name);
    }
    QCOMPARE(f.get<QPushButton>("EmailButton")->text(),
             QStringLiteral("Ask for the Offer by E-mail"));
    QCOMPARE(f.get<QPushButton>("CloseButton")->text(), QStringLiteral("Close"));
  }

  void noticeNamesWhatTheMarkerDoes_data() {
    QTest::addColumn<QString>("word");
    QTest::newRow("feature name") << QStringLiteral("Powerful Marker");
    QTest::newRow("date") << QStringLiteral("date");
    QTest::newRow("file-name pattern") << QStringLiteral("file-name pattern");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("combination") << QStringLiteral("combination");
  }
  void noticeNamesWhatTheMarkerDoes() {
    QFETCH(QString, word);
    Fixture f;
    const QString notice = f.get<QLabel>("NoticeLabel")->text();
    QVERIFY2(notice.contains(word, Qt::CaseInsensitive), qPrintable(notice));
  }

  void emailButtonOpensOfferMail() {
    Fixture f;
    f.dialog.show();
    QTest::mouseClick(f.get<QPushButton>("EmailButton"), Qt::LeftButton);
    QCOMPARE(f.opened.size(), 1);
    QCOMPARE(f.opened.front().toString(QUrl::FullyEncoded),
             QLatin1String(product::kOfferMailto));
    QCOMPARE(f.opened.front().scheme(), QStringLiteral("mailto"));
    // The path of a mailto address is the recipient alone; a subject or body sits in the query,
    // which the full comparison above covers.
    QCOMPARE(f.opened.front().path(), QStringLiteral("offers@corvane.example"));
    // Asking for the offer leaves the notice open.
    QVERIFY(f.dialog.isVisible());
  }

  void emailButtonWithoutOpenerIsFine() {
    Fixture f;
    f.dialog.openUrl = nullptr;
    QTest::mouseClick(f.get<QPushButton>("EmailButton"), Qt::LeftButton);
    QVERIFY(f.opened.isEmpty());
  }

  void closeButtonCloses() {
    Fixture f;
    // exec() blocks in its own event loop, so the click is queued first and fires once that loop
    // runs. Clicking after exec() would never be reached.
    QTimer::singleShot(0, &f.dialog, [&f] {
      QTest::mouseClick(f.get<QPushButton>("CloseButton"), Qt::LeftButton);
    });
    QCOMPARE(f.dialog.exec(), int(QDialog::Rejected));
    QVERIFY(!f.dialog.isVisible());
    QVERIFY(f.opened.isEmpty());
  }

  void centredOnParent() {
    QWidget parent;
    parent.setGeometry(40, 30, 700, 540);
    parent.show();
    TAmForm dialog(&parent);
    dialog.openUrl = nullptr;
    dialog.show();
    const QPoint offset = dialog.frameGeometry().center() - parent.frameGeometry().center();
    // The tolerance is on |dx| + |dy|, which leaves room for rounding: an offset of 1,1 passes,
    // 2,1 fails.
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("offset %1,%2").arg(offset.x()).arg(offset.y())));
  }
};

}  // namespace twinsift::shell

QTEST_MAIN(twinsift::shell::AmFormTest)
#include "am_form_test.moc"
