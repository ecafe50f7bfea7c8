/*
 * Checks three things in turn: the About dialog, the launcher that finds and shows the HTML
 * manual, and the manual's own text. Two fixtures replace the callbacks for opening URLs and
 * showing messages with lambdas that collect what they are given, so a test can count and compare
 * requests. The launcher tests put a small manual into a temporary folder, ask for it, and follow
 * the window through hiding, closing and deletion. The last group reads the manual from the source
 * tree, parses it with Qt's text classes and regular expressions, and finally opens a copy of it
 * through the launcher.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

#include "find_child.h"
#include "shell/about_dialog.h"
#include "shell/help_window.h"
#include "shell/product_info.h"

namespace twinsift::shell {
namespace {

// The source tree, for the manual that is installed beside the program.
QString SourceDir() {
#ifdef TWINSIFT_SOURCE_DIR
  // QStringLiteral accepts nothing but a string literal, so the macro must expand to a quoted
  // path.
  return QStringLiteral(TWINSIFT_SOURCE_DIR);
#else
  // This file lies in tests/shell of the source tree.
  return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../.."));
#endif
}

QString ManualInSources() {
  return SourceDir() + QStringLiteral("/resources/help/") + QLatin1String(product::kHelpFileName);
}

// A file that cannot be opened gives an empty string, the same result as an empty file. Callers
// notice this by checking the content.
QString ReadText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Existing content is replaced, and a short write counts as failure. The file is closed when the
// function returns, so a launcher can read it straight afterwards.
bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An About dialog whose URL requests are collected instead of opened.
struct AboutFixture {
  AboutDialog dialog;
  QList<QUrl> opened;

  // The lambda keeps a pointer to this fixture, so the fixture must stay where it was built while
  // the dialog can still call it.
  AboutFixture() {
    dialog.openUrl = [this](const QUrl& url) { opened << url; };
  }

  template <typename T>
  T* get(const char* name) {
    return twinsift::testing::FindChild<T>(dialog, name);
  }
};

// A launcher looking in a temporary folder, with its messages collected.
struct HelpFixture {
  // Members are built in the order declared, and the launcher's initializer reads folder.path(),
  // so the folder has to come first. Destruction runs backwards, so the launcher goes before the
  // folder and its files are removed.
  QTemporaryDir folder;
  // No installed folders: a manual installed on this machine must not answer for the test's.
  HelpLauncher launcher{nullptr, folder.path(), {}};
  QStringList messages;

  HelpFixture() {
    launcher.showMessage = [this](const QString& text) { messages << text; };
  }

  QString ManualPath() const {
    return folder.filePath(QLatin1String(product::kHelpFileName));
  }
  bool WriteManual(const QByteArray& html) const { return WriteFile(ManualPath(), html); }
};

// Counts across the whole process, not for one launcher, so a window left visible by an earlier
// test would show up here too. Hidden windows that still exist are not counted.
int VisibleHelpWindows() {
  int count = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<HelpWindow*>(w) != nullptr && w->isVisible()) ++count;
  }
  return count;
}

// Every row of every table in the document, as the trimmed texts of its cells.
QList<QStringList> TableRows(const QTextDocument& document) {
  QList<QStringList> rows;
  // A queue of frames still to be visited, starting at the root. Tables in a QTextDocument are
  // frames themselves, so walking the child frames reaches them at any depth.
  QList<QTextFrame*> frames = {document.rootFrame()};
  while (!frames.isEmpty()) {
    QTextFrame* frame = frames.takeFirst();
    // The children are queued before the table check below, so tables nested in plain frames and
    // in the cells of other tables are both found.
    frames << frame->childFrames();
    auto* table = qobject_cast<QTextTable*>(frame);
    if (table == nullptr) continue;
    for (int r = 0; r < table->rows(); ++r) {
      QStringList cells;
      for (int c = 0; c < table->columns(); ++c) {
        // A cell spanning several columns is returned for each grid position it covers, so its
        // text repeats in the row and every row has columns() entries.
        const QTextTableCell cell = table->cellAt(r, c);
        QTextCursor cursor = cell.firstCursorPosition();
        // Selects from the start to the end of the cell. selectedText() marks paragraph breaks
        // with a Unicode separator instead of a newline, and simplified() turns that into a plain
        // space.
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        cells << cursor.selectedText().simplified();
      }
      rows << cells;
    }
  }
  return rows;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name without the suffix. Tests build their own fixture or objects, so they do
// not depend on the order they run in.
class AboutHelpTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before the tests. If it fails, Qt Test runs none of them, so a wrong source folder is
  // reported once, with the path that was tried.
  void initTestCase() {
    QVERIFY2(QFileInfo(ManualInSources()).isFile(), qPrintable(ManualInSources()));
  }

  // ---- About ----

  void aboutLayout() {
    AboutFixture f;
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("About"));
    QCOMPARE(f.dialog.size(), QSize(363, 297));
    // Minimum and maximum equal to the size mean that the user cannot resize the dialog.
    QCOMPARE(f.dialog.minimumSize(), QSize(363, 297));
    QCOMPARE(f.dialog.maximumSize(), QSize(363, 297));

    const Qt::WindowFlags flags = f.dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));

    auto* picture = f.get<QLabel>("logoImage");
    QCOMPARE(picture->size(), QSize(64, 64));
    QVERIFY(!picture->pixmap().isNull());
    // The pixmap may hold more pixels on a dense screen: 128x128 at a device pixel ratio of 2
    // still counts as 64x64 here.
    QCOMPARE(picture->pixmap().deviceIndependentSize().toSize(), QSize(64, 64));

    // The texts stand beside the picture, top to bottom, none over the next.
    const QList<QWidget*> column = {f.get<QLabel>("ProductLabel"), f.get<QLabel>("EditionLabel"),
                                    f.get<QLabel>("YearLabel"), f.get<QLabel>("MakerLabel"),
                                    f.get<QLabel>("WebLabel")};
    for (int i = 0; i < column.size(); ++i) {
      // QRect::right() is left + width - 1, so the strict comparison lets neighbours touch but not
      // overlap. A picture at x = 10 with width 64 ends at 73, and a label starting at 74 passes.
      QVERIFY2(column[i]->geometry().left() > picture->geometry().right(),
               qPrintable(column[i]->objectName()));
      if (i > 0) QVERIFY(column[i]->geometry().top() > column[i - 1]->geometry().bottom());
    }
    // Below them the paragraph, then the two buttons; everything inside the client area.
    auto* promo = f.get<QLabel>("PromoLabel");
    QVERIFY(promo->geometry().top() > column.back()->geometry().bottom());
    // Checked as well as the last label, because either the picture or the column of texts may
    // reach further down.
    QVERIFY(promo->geometry().top() > picture->geometry().bottom());
    for (const char* name : {"emailButton", "OKButton"}) {
      auto* button = f.get<QPushButton>(name);
      QVERIFY2(button->geometry().top() > promo->geometry().bottom(), name);
    }
    QVERIFY(!f.get<QPushButton>("emailButton")
                 ->geometry()
                 .intersects(f.get<QPushButton>("OKButton")->geometry()));
    for (QWidget* w : f.dialog.findChildren<QWidget*>()) {
      QVERIFY2(f.dialog.rect().contains(w->geometry()), qPrintable(w->objectName()));
    }
  }

  // EditionLabel has two rows, so that one label must hold both the edition and the version text.
  void aboutTexts_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    auto row = [](const char* name, const char* label, const QString& expected) {
      QTest::newRow(name) << QString::fromLatin1(label) << expected;
    };
    row("product", "ProductLabel", QString::fromLatin1(product::kProductName));
    row("edition", "EditionLabel", QString::fromLatin1(product::kEditionLabel));
    row("version", "EditionLabel", QStringLiteral("Version ") + QLatin1String(build::kVersionText));
    row("year", "YearLabel", QString::fromLatin1(product::kReleaseYear));
    row("maker", "MakerLabel", QStringLiteral("Corvane"));
    row("web", "WebLabel", QString::fromLatin1(product::kWebAddress));
  }
  void aboutTexts() {
    QFETCH(QString, label);
    QFETCH(QString, expected);
    AboutFixture f;
    const QString text = twinsift::testing::FindChild<QLabel>(f.dialog, label)->text();
    // Tests for containment, not equality, so a label may carry more text around the expected
    // part.
    QVERIFY2(text.contains(expected), qPrintable(text));
  }

  void aboutFonts() {
    AboutFixture f;
    const QFont product = f.get<QLabel>("ProductLabel")->font();
    QCOMPARE(product.family(), QStringLiteral("Arial"));
    QCOMPARE(product.pixelSize(), 16);
    QVERIFY(product.bold());

    auto* web = f.get<QLabel>("WebLabel");
    const QFont link = web->font();
    QCOMPARE(link.family(), QStringLiteral("Times New Roman"));
    QCOMPARE(link.pixelSize(), 13);
    QVERIFY(link.italic());
    QVERIFY(link.underline());
    // Drawn in the theme's link colour, whatever the theme: the underline shows it.
    QPalette orange = web->palette();
    orange.setColor(QPalette::Link, QColor(255, 128, 0));
    web->setPalette(orange);
    // Looks for one pixel of exactly the chosen colour. Smoothed letter edges blend with the
    // background, while a solid underline gives the pure colour.
    const QImage drawn = web->grab().toImage();
    bool found = false;
    for (int y = 0; y < drawn.height() && !found; ++y) {
      for (int x = 0; x < drawn.width() && !found; ++x) {
        found = drawn.pixelColor(x, y) == QColor(255, 128, 0);
      }
    }
    QVERIFY(found);
  }

  void aboutPromotionFits() {
    AboutFixture f;
    auto* promo = f.get<QLabel>("PromoLabel");
    QCOMPARE(promo->size(), QSize(320, 120));
    QVERIFY(promo->wordWrap());
    QVERIFY(!promo->text().trimmed().isEmpty());
    // The height the wrapped text needs at the label's 320 pixels must not exceed its 120, or the
    // last lines would be cut off. A longer paragraph or a larger font fails here.
    QVERIFY2(promo->heightForWidth(promo->width()) <= promo->height(), qPrintable(promo->text()));
    QCOMPARE(f.get<QPushButton>("OKButton")->text(), QStringLiteral("&OK"));
  }

  void aboutWebAddressOpens_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("click") << false;
    QTest::newRow("Enter") << true;
  }
  void aboutWebAddressOpens() {
    QFETCH(bool, byKey);
    AboutFixture f;
    f.dialog.show();
    auto* web = f.get<QLabel>("WebLabel");
    if (byKey) {
      web->setFocus();
      QTest::keyClick(web, Qt::Key_Return);
    } else {
      QTest::mouseClick(web, Qt::LeftButton);
    }
    // Exactly one request: a press and release, by mouse or key, must not open the page twice.
    QCOMPARE(f.opened.size(), 1);
    QCOMPARE(f.opened.front(), QUrl(QString::fromLatin1(product::kWebAddress)));
    QCOMPARE(f.opened.front().scheme(), QStringLiteral("https"));
    // Opening the page leaves the dialog open; Enter on the link is not the OK button.
    QVERIFY(f.dialog.isVisible());
  }

  // On opening, Enter closes the dialog: the link holds no focus yet and opens nothing.
  void aboutEnterOnOpeningPressesOk() {
    AboutFixture f;
    f.dialog.show();
    // The window system activates a window some time after show(), so the test waits before it
    // looks at focus and sends keys.
    QVERIFY(QTest::qWaitForWindowActive(&f.dialog));
    QCOMPARE(f.dialog.focusWidget(), f.get<QPushButton>("OKButton"));
    // The key goes to the dialog itself and not to the button, so it is the dialog's own handling
    // of Enter that has to press OK.
    QTest::keyClick(&f.dialog, Qt::Key_Return);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
    QVERIFY(f.opened.empty());
  }

  void aboutEmailButtonOpensOfferMail() {
    AboutFixture f;
    f.dialog.show();
    QTest::mouseClick(f.get<QPushButton>("emailButton"), Qt::LeftButton);
    QCOMPARE(f.opened.size(), 1);
    const QUrl& mail = f.opened.front();
    QCOMPARE(mail.toString(QUrl::FullyEncoded), QString::fromLatin1(product::kAboutMailto));
    QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
    QCOMPARE(mail.path(), QStringLiteral("offers@corvane.example"));
    // The subject is compared decoded, so a space written as %20 in the address matches the plain
    // product name.
    QVERIFY(QUrlQuery(mail).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded)
                .contains(QString::fromLatin1(product::kProductName)));
    QVERIFY(f.dialog.isVisible());
  }

  // The callback may be left empty. Both ways of asking for a URL must then do nothing, since
  // calling an empty function object would throw.
  void aboutWithoutOpenerIsFine() {
    AboutFixture f;
    f.dialog.openUrl = nullptr;
    f.dialog.show();
    QTest::mouseClick(f.get<QPushButton>("emailButton"), Qt::LeftButton);
    QTest::mouseClick(f.get<QLabel>("WebLabel"), Qt::LeftButton);
    QVERIFY(f.opened.isEmpty());
  }

  void aboutOkCloses() {
    AboutFixture f;
    // exec() does not return until the dialog closes, so the click is queued first and delivered
    // by the event loop that exec() starts.
    QTimer::singleShot(0, &f.dialog, [&f] {
      QTest::mouseClick(f.get<QPushButton>("OKButton"), Qt::LeftButton);
    });
    QCOMPARE(f.dialog.exec(), int(QDialog::Accepted));
    QVERIFY(!f.dialog.isVisible());
    QVERIFY(f.opened.isEmpty());
  }

  void aboutCentredOnParent() {
    QWidget parent;
    parent.setGeometry(40, 30, 700, 540);
    parent.show();
    AboutDialog dialog(&parent);
    dialog.openUrl = nullptr;
    dialog.show();
    const QPoint offset = dialog.frameGeometry().center() - parent.frameGeometry().center();
    // Allows for rounding of the centres to whole pixels. manhattanLength() adds both distances,
    // so an offset of 1,1 passes and 2,1 fails.
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("offset %1,%2").arg(offset.x()).arg(offset.y())));
  }

  // ---- Help ----

  void manualPathIsBesideTheExecutable() {
    HelpLauncher launcher;
    QCOMPARE(launcher.ManualPath(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/Twinsift.html"));
  }

  // Folders 0 (beside the executable), 1 and 2 (installed); the manual is in those of `present`.
  void manualPathLooksBesideThenInstalled_data() {
    // The numbers index the dirs array of the test. With {1, 2} nothing lies in dirs[0], so the
    // search goes on and stops at dirs[1]. With an empty list the path in dirs[0] is still
    // returned, which gives the launcher a file to name as missing.
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<int>("found");
    QTest::newRow("build tree copy wins") << QList<int>{0, 1, 2} << 0;
    QTest::newRow("installed when none beside") << QList<int>{1, 2} << 1;
    QTest::newRow("second installed folder") << QList<int>{2} << 2;
    QTest::newRow("nowhere names the first place") << QList<int>{} << 0;
  }
  void manualPathLooksBesideThenInstalled() {
    QFETCH(QList<int>, present);
    QFETCH(int, found);
    QTemporaryDir dirs[3];
    for (int i : present) {
      QVERIFY(WriteFile(dirs[i].filePath(QLatin1String(product::kHelpFileName)), "<p>manual</p>"));
    }
    // The second argument is the folder searched first, the third the installed folders in their
    // order of preference.
    HelpLauncher launcher{nullptr, dirs[0].path(), {dirs[1].path(), dirs[2].path()}};
    QCOMPARE(launcher.ManualPath(), dirs[found].filePath(QLatin1String(product::kHelpFileName)));
  }

  void missingManualIsReportedEveryTime() {
    HelpFixture f;
    QVERIFY(f.folder.isValid());
    f.launcher.OnManual();
    f.launcher.OnManual();
    QCOMPARE(f.messages.size(), 2);
    // The trailing space belongs to the expected message.
    QCOMPARE(f.messages.front(), QStringLiteral("Missing \"Twinsift.html\" online-help file. "));
    QCOMPARE(f.launcher.Window(), nullptr);
    QCOMPARE(VisibleHelpWindows(), 0);
  }

  // Something of the right name is not enough: a directory called like the manual must be reported
  // as missing, and no window made.
  void aFolderOfThatNameIsNoManual() {
    HelpFixture f;
    QVERIFY(QDir(f.folder.path()).mkdir(QLatin1String(product::kHelpFileName)));
    f.launcher.OnManual();
    QCOMPARE(f.messages.size(), 1);
    QCOMPARE(f.launcher.Window(), nullptr);
  }

  void manualOpensOnceAndCloses() {
    HelpFixture f;
    QVERIFY(f.WriteManual("<html><body><h1>Tiny manual</h1><p>Hello.</p></body></html>"));
    f.launcher.OnManual();
    QVERIFY(f.messages.isEmpty());
    // A QPointer turns null when its object is destroyed, which lets the test tell a deleted
    // window from one that is merely hidden.
    QPointer<HelpWindow> first = f.launcher.Window();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(first->isWindow());
    QVERIFY(!first->isModal());
    QCOMPARE(first->windowTitle(), QStringLiteral("Twinsift Help"));
    QVERIFY(first->Browser()->toPlainText().contains(QStringLiteral("Tiny manual")));

    // A second request brings back the same window, also after the user has hidden it.
    first->hide();
    f.launcher.OnManual();
    QCOMPARE(f.launcher.Window(), first.data());
    QVERIFY(first->isVisible());
    QCOMPARE(VisibleHelpWindows(), 1);

    f.launcher.CloseAll();
    QCOMPARE(VisibleHelpWindows(), 0);
    // The closed window is deleted through a posted event. No event loop runs here, so the test
    // delivers the pending deletions itself before it expects the pointers to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QCOMPARE(f.launcher.Window(), nullptr);

    // Closed windows are not reused: the next request opens a new one.
    f.launcher.OnManual();
    QVERIFY(f.launcher.Window() != nullptr);
    QVERIFY(f.launcher.Window()->isVisible());
  }

  void userClosedWindowIsReopened() {
    HelpFixture f;
    QVERIFY(f.WriteManual("<p>x</p>"));
    f.launcher.OnManual();
    QPointer<HelpWindow> window = f.launcher.Window();
    QVERIFY(window);
    // Closes the window directly, without CloseAll(), so the launcher has to notice by itself that
    // its window is gone and must not hand out a stale pointer.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    f.launcher.OnManual();
    QVERIFY(f.launcher.Window() != nullptr);
    QVERIFY(f.launcher.Window()->isVisible());
  }

  void launcherGoneClosesItsWindow() {
    QPointer<HelpWindow> window;
    {
      HelpFixture f;
      QVERIFY(f.WriteManual("<p>x</p>"));
      f.launcher.OnManual();
      window = f.launcher.Window();
      QVERIFY(window && window->isVisible());
    }
    // Either outcome is accepted, since the deletion may still be pending when the launcher has
    // gone. What matters is that no window stays on screen.
    QVERIFY(!window || !window->isVisible());
    QCOMPARE(VisibleHelpWindows(), 0);
  }

  void picturesAndAnchorsResolveBesideTheManual() {
    HelpFixture f;
    // The unusual size of 8x6 serves as a mark: finding it again later shows that this very
    // picture was loaded.
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(f.folder.filePath(QStringLiteral("shot.png"))));
    QVERIFY(f.WriteManual("<html><body><p><a href=\"#end\">to the end</a></p>"
                          "<p><img src=\"shot.png\"></p>"
                          "<p style=\"margin-top:2000px\"><a name=\"end\"></a>The end</p>"
                          "</body></html>"));
    // Started from another folder, so nothing resolves by chance against the working folder.
    const QString old_dir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QDir::rootPath()));
    f.launcher.OnManual();
    // The working folder belongs to the whole process, so it is put back as soon as the manual has
    // loaded, for the sake of the other tests.
    QVERIFY(QDir::setCurrent(old_dir));
    QTextBrowser* browser = f.launcher.Window()->Browser();

    const QVariant loaded =
        browser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("shot.png")));
    QImage image;
    // The browser may hand back a decoded image or the raw bytes of the file, so both forms are
    // turned into a QImage before the size is compared.
    if (loaded.typeId() == QMetaType::QImage) {
      image = loaded.value<QImage>();
    } else {
      image.loadFromData(loaded.toByteArray());
    }
    QCOMPARE(image.size(), QSize(8, 6));

    // A click on a link inside the manual scrolls the same page instead of leaving it.
    const QUrl page = browser->source();
    QCOMPARE(page, QUrl::fromLocalFile(f.ManualPath()));
    QTextCursor link = browser->document()->find(QStringLiteral("to the end"));
    QVERIFY(!link.isNull());
    // Moves two characters into the link text and drops the selection, so that the click lands
    // inside the link and not on its edge.
    link.setPosition(link.selectionStart() + 2);
    // The page must start at the top, or the later check that the bar is above 0 would prove
    // nothing. The 2000 pixel margin before the target makes the page long enough to scroll.
    QCOMPARE(browser->verticalScrollBar()->value(), 0);
    // cursorRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // browser widget around it.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(link).center());
    QCOMPARE(browser->source().adjusted(QUrl::RemoveFragment), page);
    QCOMPARE(browser->source().fragment(), QStringLiteral("end"));
    QVERIFY(browser->verticalScrollBar()->value() > 0);
  }

  // ---- The manual itself ----

  void manualNamesEveryCommand_data() {
    // An empty shortcut means that the caption must appear in the manual but no key is looked for.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    const char* const commands[][2] = {
        {"Start a New Search", ""},
        {"Stop Searching", ""},
        {"Options", ""},
        {"Exit", ""},
        {"Open File", "Ctrl+O"},
        {"Open Folder", "Ctrl+F"},
        {"File Properties", "Ctrl+P"},
        {"Validate a Group", "Ctrl+L"},
        {"Mark by Rule...", "Ctrl+M"},
        {"Mark All", "Ctrl+A"},
        {"Mark Selected", "Ctrl+S"},
        {"Invert Marks", "Ctrl+I"},
        {"Clear All Marks", "Ctrl+Z"},
        {"Ignore Marked Files (remove from list)", "Ctrl+G"},
        {"Copy Marked Files", "Ctrl+C"},
        {"Move Marked Files", "Ctrl+V"},
        {"Delete Marked Files", "Delete"},
        {"Replace with Hard Links", ""},
        {"Replace with Reflinks", ""},
        {"Rename", "Ctrl+R"},
        {"Export Result", "Ctrl+E"},
        {"Contents", ""},
        {"About", ""},
        {"Start Searching", ""},
        {"Image Preview", ""},
        {"Include Hidden Folders and Files", ""},
        {"Protect System Folder", ""},
        {"True Byte-by-Byte Comparison", ""},
    };
    for (const auto& c : commands) {
      QTest::newRow(c[0]) << QString::fromLatin1(c[0]) << QString::fromLatin1(c[1]);
    }
  }
  void manualNamesEveryCommand() {
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QTextDocument document;
    // Searching the parsed document instead of the HTML source decodes entities and joins captions
    // that are broken over source lines. An unreadable manual gives an empty document, and the
    // caption check fails.
    document.setHtml(ReadText(ManualInSources()));
    QVERIFY(document.toPlainText().simplified().contains(caption));
    if (shortcut.isEmpty()) return;
    // The shortcut table pairs the command with its key in one row.
    bool paired = false;
    for (const QStringList& row : TableRows(document)) {
      // The list's contains() compares whole cells. For "Delete Marked Files" with the key
      // "Delete", the caption's own cell therefore does not count as the key; a second cell
      // holding just "Delete" is needed.
      if (row.contains(caption) && row.contains(shortcut)) paired = true;
    }
    QVERIFY2(paired, qPrintable(caption + QStringLiteral(" / ") + shortcut));
  }

  void manualPicturesExistAndLinksLand() {
    const QString html = ReadText(ManualInSources());
    QVERIFY(!html.isEmpty());
    const QDir folder = QFileInfo(ManualInSources()).absoluteDir();

    // Every picture is a file shipped beside the manual.
    int pictures = 0;
    // The space required before src keeps attributes such as data-src from matching, and [^>]*
    // keeps the match within one tag. Only double-quoted values are recognised, so the manual has
    // to be written that way.
    static const QRegularExpression img(QStringLiteral("<img[^>]*\\ssrc=\"([^\"]+)\""),
                                        QRegularExpression::CaseInsensitiveOption);
    for (auto it = img.globalMatch(html); it.hasNext(); ++pictures) {
      const QString src = it.next().captured(1);
      // A name without a slash rules out web addresses and subfolders, leaving files directly
      // beside the manual.
      QVERIFY2(!src.contains(QLatin1Char('/')) && folder.exists(src), qPrintable(src));
      // The file must also decode as an image, so an empty or damaged picture fails although it
      // exists.
      QVERIFY2(!QImage(folder.filePath(src)).isNull(), qPrintable(src));
    }
    // Without this, a pattern that matched nothing would let the loop pass unnoticed.
    QVERIFY(pictures >= 2);

    // Every link inside the manual has its target.
    QSet<QString> targets;
    // Either attribute can be the target of a link. For href="#end" the set must contain "end",
    // taken from name="end" or id="end".
    static const QRegularExpression named(QStringLiteral("\\s(?:name|id)=\"([^\"]+)\""));
    for (auto it = named.globalMatch(html); it.hasNext();) targets << it.next().captured(1);
    static const QRegularExpression local(QStringLiteral("href=\"#([^\"]+)\""));
    int links = 0;
    for (auto it = local.globalMatch(html); it.hasNext(); ++links) {
      const QString target = it.next().captured(1);
      QVERIFY2(targets.contains(target), qPrintable(target));
    }
    QVERIFY(links > 0);
  }

  void realManualShowsInTheHelpWindow() {
    HelpFixture f;
    const QString source_folder = QFileInfo(ManualInSources()).absolutePath();
    // Copies the files of the whole folder, not just the manual, so that its pictures lie beside
    // it in the temporary folder too.
    for (const QString& name : QDir(source_folder).entryList(QDir::Files)) {
      QVERIFY(QFile::copy(source_folder + QLatin1Char('/') + name, f.folder.filePath(name)));
    }
    f.launcher.OnManual();
    QVERIFY(f.messages.isEmpty());
    HelpWindow* window = f.launcher.Window();
    QVERIFY(window != nullptr);
    QCOMPARE(window->Browser()->documentTitle(), QStringLiteral("Twinsift Help"));
    QVERIFY(window->Browser()->toPlainText().contains(QStringLiteral("twinsift-cli")));
  }
};

}  // namespace twinsift::shell

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// code moc generates for Q_OBJECT, needed here because the class is defined in a source file and
// not in a header.
QTEST_MAIN(twinsift::shell::AboutHelpTest)
#include "about_help_test.moc"
