// The result list's colours under light, dark and awkward palettes, and their following a
// palette change while the program runs.
#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>
#include <memory>

#include "results/result_page.h"
#include "results/row_colours.h"

using namespace twinsift::results;

namespace {

QPalette Palette(QColor base, QColor text, QColor highlight, QColor link) {
  QPalette p;
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::Window, base);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::Link, link);
  return p;
}

// The dark palette people commonly give Fusion.
QPalette DarkFusion() {
  return Palette(QColor(42, 42, 42), Qt::white, QColor(42, 130, 218), QColor(42, 130, 218));
}

// How far apart two colours look, roughly: the largest channel difference.
int Distance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue())});
}

}  // namespace

Q_DECLARE_METATYPE(QPalette)

class RowColoursTest : public QObject {
  Q_OBJECT

 private slots:
  void contrastFollowsTheWcagFormula() {
    QCOMPARE(ContrastRatio(Qt::black, Qt::white), 21.0);
    QCOMPARE(ContrastRatio(Qt::white, Qt::white), 1.0);
    // Pure red on white is the textbook case that fails 4.5:1.
    QVERIFY(qAbs(ContrastRatio(QColor(255, 0, 0), Qt::white) - 4.0) < 0.01);
    QVERIFY(qAbs(ContrastRatio(QColor(118, 118, 118), Qt::white) - 4.54) < 0.01);
  }

  void everyRowReads_data() {
    QTest::addColumn<QPalette>("palette");
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QTest::newRow("Fusion light") << fusion->standardPalette();
    QTest::newRow("Fusion dark") << DarkFusion();
    QTest::newRow("white") << Palette(Qt::white, Qt::black, QColor(0, 120, 215), Qt::blue);
    QTest::newRow("black, grey text")
        << Palette(Qt::black, QColor(200, 200, 200), QColor(0, 90, 160), QColor(80, 160, 255));
    QTest::newRow("high contrast") << Palette(Qt::black, Qt::yellow, Qt::cyan, Qt::green);
    QTest::newRow("solarized light") << Palette(QColor(253, 246, 227), QColor(88, 110, 117),
                                                QColor(38, 139, 210), QColor(38, 139, 210));
    QTest::newRow("solarized dark") << Palette(QColor(0, 43, 54), QColor(147, 161, 161),
                                               QColor(38, 139, 210), QColor(38, 139, 210));
    // A selection colour equal to the base cannot make a band by itself.
    QTest::newRow("flat selection")
        << Palette(QColor(240, 240, 240), Qt::black, QColor(240, 240, 240), QColor(0, 0, 238));
  }
  void everyRowReads() {
    QFETCH(QPalette, palette);
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    const RowColours c = RowColoursFor(palette);

    // Plain rows sit on the base or on the band; on the band the text may be a stronger shade.
    QVERIFY2(ContrastRatio(c.band_text, c.band) >= kMinimumContrast,
             qPrintable(QString::number(ContrastRatio(c.band_text, c.band))));
    QCOMPARE(c.text, text);
    if (ContrastRatio(text, c.band) >= kMinimumContrast) QCOMPARE(c.band_text, text);
    QVERIFY2(ContrastRatio(c.band, base) >= 1.2,
             qPrintable(QString::number(ContrastRatio(c.band, base))));
    const QColor coloured[] = {c.differs, c.validated, c.identical, c.reference_folder};
    for (const QColor& colour : coloured) {
      for (const QColor& ground : {base, c.band}) {
        QVERIFY2(ContrastRatio(colour, ground) >= kMinimumContrast,
                 qPrintable(colour.name() + QStringLiteral(" on ") + ground.name()));
      }
    }
    // A validated row must not pass for a plain one, nor one verdict for another.
    for (const QColor& verdict : {c.differs, c.validated, c.identical}) {
      QVERIFY2(Distance(verdict, text) >= 60, qPrintable(verdict.name()));
    }
    QVERIFY(Distance(c.differs, c.validated) >= 60);
    QVERIFY(Distance(c.differs, c.identical) >= 60);
    QVERIFY(Distance(c.validated, c.identical) >= 60);
  }

  void aReadableColourIsKeptAsItIs() {
    // Blue on white already reads: nothing to mend.
    const RowColours c =
        RowColoursFor(Palette(Qt::white, Qt::black, QColor(0, 120, 215), Qt::blue));
    QCOMPARE(c.validated, QColor(0, 0, 255));
    // Pure red does not (4:1) and becomes a darker red.
    QVERIFY(c.differs != QColor(255, 0, 0));
    QVERIFY(c.differs.red() > 150 && c.differs.green() < 40 && c.differs.blue() < 40);
  }

  void theListFollowsAPaletteChange() {
    const QPalette before = QApplication::palette();
    QApplication::setPalette(Palette(Qt::white, Qt::black, QColor(0, 120, 215), Qt::blue));
    ResultPage page;
    page.show();
    const QColor light_band = page.Model()->Colours().band;
    QCOMPARE(light_band, RowColoursFor(page.palette()).band);

    QApplication::setPalette(DarkFusion());
    QTRY_COMPARE_WITH_TIMEOUT(page.Model()->Colours().band, RowColoursFor(DarkFusion()).band, 1000);
    QVERIFY(page.Model()->Colours().band != light_band);
    QApplication::setPalette(before);
  }
};

QTEST_MAIN(RowColoursTest)
#include "row_colours_test.moc"
