/*
 * Drives the Add Folder dialog through its own widgets, found by object name, and checks what the
 * user sees and what the caller gets back. Most tests set some controls, press OK or cancel, then
 * look at visibility, Accepted(), Fields() and the collected warnings. OK has several outcomes: a
 * folder that does not exist closes the dialog as rejected after a warning, a size that cannot be
 * read warns and keeps it open, and an empty folder or crossed limits show a message inside it.
 * The last tests work on real temporary folders through the tree.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <cmath>

#include "criteria/add_folder_dialog.h"
#include "find_child.h"

using namespace Qt::StringLiterals;

namespace twinsift::criteria {
namespace {

// Object names of everything the "all sizes" box switches, labels included. Tests walk this list
// together with the date list, so a control added to the dialog's limits belongs here too.
const QStringList kSizeControls = {QStringLiteral("minSizeLabel"), QStringLiteral("minSizeEdit"),
                                   QStringLiteral("maxSizeLabel"), QStringLiteral("maxSizeEdit"),
                                   QStringLiteral("sizeUnitBox")};
const QStringList kDateControls = {
    QStringLiteral("minDateLabel"), QStringLiteral("minDatePicker"), QStringLiteral("maxDateLabel"),
    QStringLiteral("maxDatePicker")};

// A fixed "today", so no test depends on the day it runs (a leap day, to be sure it is kept).
const QDate kToday(2024, 2, 29);

// A dialog whose warnings are collected instead of shown.
struct Fixture {
  AddFolderDialog dialog{nullptr, kToday};
  QStringList warnings;

  Fixture() {
    // The hook writes into this fixture's own list through the captured this. A QObject member
    // cannot be copied, so the fixture cannot be either, and the pointer stays good.
    dialog.showWarning = [this](const QString& text) { warnings << text; };
  }

  // The default type is enough for checks on enabled state, focus or geometry. A QAction is not a
  // QWidget, so action() has to name its type.
  template <typename T = QWidget>
  T* get(const QString& name) {
    return twinsift::testing::FindChild<T>(dialog, name);
  }
  QTreeView* tree() { return get<QTreeView>(QStringLiteral("SearchTreeview")); }
  // Null if the tree has some other kind of model; startState checks for that before it uses the
  // pointer.
  QFileSystemModel* model() { return qobject_cast<QFileSystemModel*>(tree()->model()); }
  QLineEdit* path() { return get<QLineEdit>(QStringLiteral("folderEdit")); }
  QPushButton* ok() { return get<QPushButton>(QStringLiteral("okButton")); }
  QAction* action(const char* name) { return get<QAction>(QLatin1String(name)); }
  // Focus moves only inside an active window.
  bool showActive() {
    dialog.show();
    dialog.activateWindow();
    // Hands the result back instead of checking it here: a failed QVERIFY only returns from the
    // function it stands in, so the test slot itself must make the check.
    return QTest::qWaitForWindowActive(&dialog);
  }
};

// Resolves symbolic links in the temporary path, so that paths built from it can be compared as
// plain strings with the one the dialog shows.
QString Canonical(const QTemporaryDir& dir) {
  return QFileInfo(dir.path()).canonicalFilePath();
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and the slot of the same name without the ending then runs once per row, reading its values with
// QFETCH. The Fixture is a local variable in the slots, so no dialog state passes from one row to
// the next.
class AddFolderDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void startState() {
    Fixture f;
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Add Folder"));
    QCOMPARE(f.dialog.size(), QSize(390, 561));
    // Equal minimum and maximum sizes are what make the window fixed; the size alone would not
    // stop the user from dragging it.
    QCOMPARE(f.dialog.minimumSize(), QSize(390, 561));
    QCOMPARE(f.dialog.maximumSize(), QSize(390, 561));
    QVERIFY(!f.dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    // CustomizeWindowHint turns off the default title bar hints, which is what allows the close
    // button to be left out.
    QVERIFY(f.dialog.windowFlags().testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!f.dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!f.dialog.Accepted());

    auto* group = f.get<QGroupBox>(QStringLiteral("folderGroup"));
    QCOMPARE(group->title(), QStringLiteral("Select Folder to Search"));
    QTreeView* tree = f.tree();
    QVERIFY(group->isAncestorOf(tree));
    QFileSystemModel* model = f.model();
    QVERIFY(model);
    QCOMPARE(model->rootPath(), QStringLiteral("/"));
    QVERIFY(model->filter().testFlag(QDir::Dirs));
    QVERIFY(!model->filter().testFlag(QDir::Files));
    QVERIFY(!model->filter().testFlag(QDir::Hidden));
    // QFileSystemModel is read-only unless told otherwise, and renaming a folder in the tree needs
    // it writable.
    QVERIFY(!model->isReadOnly());
    QVERIFY(!tree->isColumnHidden(0));
    for (int column = 1; column < model->columnCount(); ++column)
      QVERIFY(tree->isColumnHidden(column));
    QVERIFY(tree->expandsOnDoubleClick());
    // The model reads the file system in the background, so the row has to be waited for. The one
    // row is "/" itself: the tree shows the root as an item, not just its contents.
    QTRY_COMPARE(model->rowCount(tree->rootIndex()), 1);
    QCOMPARE(model->index(0, 0, tree->rootIndex()).data().toString(), QStringLiteral("/"));

    QVERIFY(f.path()->text().isEmpty());
    const std::pair<const char*, const char*> boxes[] = {{"subFoldersBox", "Include Sub-&Folder(s)"},
                                                         {"allSizesBox", "Search All File &Size"},
                                                         {"allDatesBox", "Search All File &Date"}};
    // The ampersand marks the shortcut letter and is part of text(), so it has to be in the
    // expected string.
    for (const auto& [name, text] : boxes) {
      auto* box = f.get<QCheckBox>(QLatin1String(name));
      QCOMPARE(box->text(), QLatin1String(text));
      QVERIFY(box->isChecked());
      QVERIFY(box->isEnabled());
    }

    const std::pair<const char*, const char*> labels[] = {{"minSizeLabel", "File Size Between"},
                                                          {"maxSizeLabel", "-"},
                                                          {"minDateLabel", "File Date Between"},
                                                          {"maxDateLabel", "-"}};
    for (const auto& [name, text] : labels)
      QCOMPARE(f.get<QLabel>(QLatin1String(name))->text(), QLatin1String(text));
    auto* min_size = f.get<QLineEdit>(QStringLiteral("minSizeEdit"));
    auto* max_size = f.get<QLineEdit>(QStringLiteral("maxSizeEdit"));
    QVERIFY(min_size->text().isEmpty());
    QVERIFY(max_size->text().isEmpty());
    QCOMPARE(min_size->toolTip(),
             QStringLiteral("Leave blank or \"0\" for unlimited in lower size limit"));
    QCOMPARE(max_size->toolTip(),
             QStringLiteral("Leave blank or \"0\" for unlimited in upper size limit"));
    auto* unit = f.get<QComboBox>(QStringLiteral("sizeUnitBox"));
    QVERIFY(!unit->isEditable());
    QStringList units;
    for (int i = 0; i < unit->count(); ++i) units << unit->itemText(i);
    QCOMPARE(units,
             QStringList({QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")}));
    QCOMPARE(unit->currentText(), QStringLiteral("KB"));
    for (const char* name : {"minDatePicker", "maxDatePicker"}) {
      auto* picker = f.get<QDateEdit>(QLatin1String(name));
      QCOMPARE(picker->date(), kToday);
      QVERIFY(picker->calendarPopup());
      // The format depends on the machine's locale, so it is looked up rather than written out.
      QCOMPARE(picker->displayFormat(), QLocale::system().dateFormat(QLocale::ShortFormat));
    }
    // All three boxes start ticked, so no limit applies yet and the limit controls must be
    // disabled.
    for (const QString& name : kSizeControls + kDateControls)
      QVERIFY2(!f.get(name)->isEnabled(), qPrintable(name));
    for (const char* name : {"SearchTreeview", "folderEdit", "okButton", "cancelButton"})
      QVERIFY2(f.get(QLatin1String(name))->isEnabled(), name);

    QCOMPARE(f.ok()->text(), QStringLiteral("&OK"));
    // Being the default button is what lets Enter in the folder field press OK, as enterPressesOk
    // relies on.
    QVERIFY(f.ok()->isDefault());
    QCOMPARE(f.get<QPushButton>(QStringLiteral("cancelButton"))->text(), QStringLiteral("&Cancel"));
  }

  void centredOnParent() {
    QWidget parent;
    // Larger than the dialog's 390 by 561 both ways, so a centred dialog lies within its parent.
    parent.setGeometry(50, 20, 500, 570);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    AddFolderDialog dialog(&parent);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), QSize(390, 561));
    // Frame geometry counts the window borders, which are known only once the window is on screen;
    // hence the two waits for exposure.
    const QPoint offset = dialog.frameGeometry().center() - parent.frameGeometry().center();
    // The length is |x| + |y|, so 2 leaves room for a pixel of integer rounding on each axis.
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
  }

  void checkBoxesEnableTheirControls_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("controls");
    QTest::newRow("sizes") << QStringLiteral("allSizesBox") << kSizeControls;
    QTest::newRow("dates") << QStringLiteral("allDatesBox") << kDateControls;
    // This box switches no other control, so the empty list demands that all limit controls stay
    // disabled.
    QTest::newRow("sub-folders") << QStringLiteral("subFoldersBox") << QStringList();
  }
  void checkBoxesEnableTheirControls() {
    QFETCH(QString, box);
    QFETCH(QStringList, controls);
    Fixture f;
    auto* check = f.get<QCheckBox>(box);
    check->click();
    QVERIFY(!check->isChecked());
    // Goes through both lists, not just the one expected: in the "sizes" row minSizeEdit must
    // become enabled while minDatePicker stays disabled.
    for (const QString& name : kSizeControls + kDateControls)
      QVERIFY2(f.get(name)->isEnabled() == controls.contains(name), qPrintable(name));
    check->click();
    for (const QString& name : kSizeControls + kDateControls)
      QVERIFY2(!f.get(name)->isEnabled(), qPrintable(name));
  }

  void okChecksTheFolder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("folder with blanks around") << QStringLiteral("folder") << true;
    QTest::newRow("link to a folder") << QStringLiteral("link") << true;
    QTest::newRow("a file") << QStringLiteral("file") << false;
    QTest::newRow("missing") << QStringLiteral("missing") << false;
  }
  // Each row builds the same small tree: a folder, a file and a link to the folder. The row's kind
  // picks which path is typed, so the rows differ only in what OK finds there.
  void okChecksTheFolder() {
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());
    QVERIFY(dir.mkdir(QStringLiteral("sub")));
    QFile file(dir.filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("link"))));
    const QHash<QString, QString> typed = {
        {QStringLiteral("folder"),
         QStringLiteral(" \t") + dir.filePath(QStringLiteral("sub")) + QStringLiteral("  ")},
        {QStringLiteral("link"), dir.filePath(QStringLiteral("link"))},
        {QStringLiteral("file"), file.fileName()},
        {QStringLiteral("missing"), dir.filePath(QStringLiteral("gone"))},
    };

    Fixture f;
    f.dialog.show();
    f.path()->setText(typed[kind]);
    f.ok()->click();
    QCOMPARE(f.dialog.Accepted(), accepted);
    // The dialog closes whether or not the folder exists; only the result and the warning tell the
    // two cases apart.
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.dialog.result(), accepted ? int{QDialog::Accepted} : int{QDialog::Rejected});
    QCOMPARE(f.warnings, accepted ? QStringList() : QStringList{QStringLiteral("No such Folder!")});
    // The text comes back as typed. For the "folder" row that includes the blanks and tab around
    // the path, although OK accepted it, so a caller has to trim it.
    QCOMPARE(f.dialog.Fields().folder, typed[kind]);
  }

  void enterPressesOk() {
    QTemporaryDir temp;
    Fixture f;
    f.dialog.show();
    f.path()->setText(temp.path());
    // The key goes to the edit, not to the button, which tests the way through the dialog's
    // default button.
    QTest::keyClick(f.path(), Qt::Key_Return);
    QVERIFY(f.dialog.Accepted());
    QVERIFY(!f.dialog.isVisible());
  }

  void cancelCloses_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("cancel button") << false;
    QTest::newRow("escape key") << true;
  }
  void cancelCloses() {
    QFETCH(bool, escape);
    QTemporaryDir temp;
    Fixture f;
    f.dialog.show();
    // A valid folder is typed so that a press of OK by mistake would be accepted and fail the
    // checks below.
    f.path()->setText(temp.path());
    if (escape)
      QTest::keyClick(f.path(), Qt::Key_Escape);
    else
      f.get<QPushButton>(QStringLiteral("cancelButton"))->click();
    QVERIFY(!f.dialog.Accepted());
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.dialog.result(), int{QDialog::Rejected});
    QVERIFY(f.warnings.isEmpty());
  }

  void refusedSizeKeepsDialogOpen_data() {
    QTest::addColumn<QString>("minSize");
    QTest::addColumn<QString>("maxSize");
    QTest::addColumn<QString>("badEdit");
    const QString lower = QStringLiteral("minSizeEdit"), upper = QStringLiteral("maxSizeEdit");
    QTest::newRow("lower fraction") << QStringLiteral("1.5") << QString() << lower;
    QTest::newRow("upper letters") << QString() << QStringLiteral("abc") << upper;
    // The upper value is the largest signed 64-bit number, so it can still be read as one. Counted
    // in KB, the unit the dialog starts with, it no longer fits in 64 bits as bytes.
    QTest::newRow("upper beyond 64 bits")
        << QStringLiteral("10") << QStringLiteral("9223372036854775807") << upper;
    QTest::newRow("lower with a sign")
        << QStringLiteral("-2147483649") << QStringLiteral("0") << lower;
    QTest::newRow("lower with an unknown unit") << QStringLiteral("5XB") << QString() << lower;
    // With both fields wrong, just one warning is expected, and the focus goes to the lower field.
    QTest::newRow("both wrong: lower first")
        << QStringLiteral("1e3") << QStringLiteral("x") << lower;
  }
  void refusedSizeKeepsDialogOpen() {
    QFETCH(QString, minSize);
    QFETCH(QString, maxSize);
    QFETCH(QString, badEdit);
    QTemporaryDir temp;
    Fixture f;
    QVERIFY(f.showActive());
    f.path()->setText(temp.path());
    // Without this click both fields stay disabled: their text would be ignored and neither could
    // take the focus.
    f.get<QCheckBox>(QStringLiteral("allSizesBox"))->click();
    auto* min_edit = f.get<QLineEdit>(QStringLiteral("minSizeEdit"));
    auto* max_edit = f.get<QLineEdit>(QStringLiteral("maxSizeEdit"));
    min_edit->setText(minSize);
    max_edit->setText(maxSize);
    f.ok()->click();

    QCOMPARE(f.warnings.size(), 1);
    // The warning has to say which limit is meant; the word is worked out from the field the row
    // calls bad.
    const QString which =
        badEdit == min_edit->objectName() ? QStringLiteral("lower") : QStringLiteral("upper");
    QVERIFY2(f.warnings[0].contains(which), qPrintable(f.warnings[0]));
    QVERIFY(f.dialog.isVisible());
    QVERIFY(!f.dialog.Accepted());
    QCOMPARE(QApplication::focusWidget(), f.get(badEdit));

    // Once corrected, the same OK goes through.
    min_edit->setText(QStringLiteral(" 7 "));
    // Blanks around a number are fine, as " 7 " shows, and an empty upper field means no limit.
    // The warning count must therefore stay at 1.
    max_edit->setText(QString());
    f.ok()->click();
    QCOMPARE(f.warnings.size(), 1);
    QVERIFY(f.dialog.Accepted());
    QVERIFY(!f.dialog.isVisible());
  }

  // Input that could never find a file keeps the dialog open with a message under the field
  // concerned, which goes away as soon as that field is edited.
  void refusalKeepsDialogOpen_data() {
    QTest::addColumn<QString>("folder");  // "@" stands for an existing folder
    QTest::addColumn<bool>("limitSizes");
    QTest::addColumn<QString>("minSize");
    QTest::addColumn<QString>("maxSize");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<bool>("limitDates");
    QTest::addColumn<QDate>("fromDate");
    QTest::addColumn<QDate>("toDate");
    QTest::addColumn<QString>("message");  // empty: accepted at once
    QTest::addColumn<QString>("field");    // has the focus after the refusal
    QTest::addColumn<QString>("editWith");

    // none is a null QString and serves both as empty input and as "not used" in the rows that are
    // accepted.
    const QString folder = u"@"_s, none, kb = u"KB"_s, gb = u"GB"_s;
    const QDate may1(2024, 5, 1), may10(2024, 5, 10);
    auto row = [&](const char* name, const QString& path, bool sizes, const QString& min,
                   const QString& max, const QString& unit, bool dates, QDate from, QDate to,
                   const QString& message, const QString& field, const QString& edit) {
      QTest::newRow(name) << path << sizes << min << max << unit << dates << from << to << message
                          << field << edit;
    };
    row("empty folder", none, false, none, none, kb, false, may1, may1, u"folderMessage"_s,
        u"folderEdit"_s, u"folderEdit"_s);
    row("blanks only", u" \t "_s, false, none, none, kb, false, may1, may1, u"folderMessage"_s,
        u"folderEdit"_s, u"folderEdit"_s);
    // Two faults at once: the folder is reported, not the crossed sizes.
    row("empty folder before crossed sizes", none, true, u"10"_s, u"9"_s, kb, false, may1, may1,
        u"folderMessage"_s, u"folderEdit"_s, u"folderEdit"_s);
    // The focus goes to the minimum, but the edit is made in the maximum: a change to either end
    // has to take the message away.
    row("minimum above maximum", folder, true, u"10"_s, u"9"_s, kb, false, may1, may1,
        u"sizeMessage"_s, u"minSizeEdit"_s, u"maxSizeEdit"_s);
    // Two limits near 2^31 gigabytes are around 2^61 bytes each. That fits in a signed 64-bit
    // number but not in 32 bits, so a narrow comparison could miss that they are crossed.
    row("crossed in gigabytes", folder, true, u"2147483647"_s, u"2147483646"_s, gb, false, may1,
        may1, u"sizeMessage"_s, u"minSizeEdit"_s, u"sizeUnitBox"_s);
    row("crossed sizes, all sizes ticked again", folder, true, u"10"_s, u"9"_s, kb, false, may1,
        may1, u"sizeMessage"_s, u"minSizeEdit"_s, u"allSizesBox"_s);
    // With dates the focus goes to the later end, unlike sizes, where it goes to the minimum.
    row("to-date before from-date", folder, false, none, none, kb, true, may10, may1,
        u"dateMessage"_s, u"maxDatePicker"_s, u"maxDatePicker"_s);
    row("crossed dates, edit the from-date", folder, false, none, none, kb, true, may10, may1,
        u"dateMessage"_s, u"maxDatePicker"_s, u"minDatePicker"_s);
    row("crossed dates, all dates ticked again", folder, false, none, none, kb, true, may10, may1,
        u"dateMessage"_s, u"maxDatePicker"_s, u"allDatesBox"_s);
    row("equal sizes", folder, true, u"10"_s, u"10"_s, kb, false, may1, may1, none, none, none);
    // Compared as text, "9" would come after "10"; the row passes only if the sizes are compared
    // as numbers.
    row("9 below 10", folder, true, u"9"_s, u"10"_s, kb, false, may1, may1, none, none, none);
    // Taken literally, 10 is above 0. The row shows that 0 drops the upper limit before the two
    // are compared.
    row("upper 0 is no limit", folder, true, u"10"_s, u"0"_s, kb, false, may1, may1, none, none,
        none);
    row("blank lower is no limit", folder, true, none, u"1"_s, kb, false, may1, may1, none, none,
        none);
    // Equal dates are not crossed: they give a range of a single day.
    row("one day", folder, false, none, none, kb, true, may1, may1, none, none, none);
    // Both boxes stay ticked here, so crossed values left in disabled fields must not hold OK
    // back.
    row("crossed limits not in use", folder, false, u"10"_s, u"9"_s, kb, false, may10, may1, none,
        none, none);
  }
  void refusalKeepsDialogOpen() {
    QFETCH(QString, folder);
    QFETCH(bool, limitSizes);
    QFETCH(QString, minSize);
    QFETCH(QString, maxSize);
    QFETCH(QString, unit);
    QFETCH(bool, limitDates);
    QFETCH(QDate, fromDate);
    QFETCH(QDate, toDate);
    QFETCH(QString, message);
    QFETCH(QString, field);
    QFETCH(QString, editWith);
    QTemporaryDir temp;
    Fixture f;
    QVERIFY(f.showActive());
    // The temporary folder exists only while the row runs, not when the table is filled, so "@" is
    // replaced here.
    f.path()->setText(folder == u"@" ? temp.path() : folder);
    auto* min_edit = f.get<QLineEdit>(u"minSizeEdit"_s);
    auto* max_edit = f.get<QLineEdit>(u"maxSizeEdit"_s);
    auto* from = f.get<QDateEdit>(u"minDatePicker"_s);
    auto* to = f.get<QDateEdit>(u"maxDatePicker"_s);
    if (limitSizes) f.get<QCheckBox>(u"allSizesBox"_s)->click();
    if (limitDates) f.get<QCheckBox>(u"allDatesBox"_s)->click();
    min_edit->setText(minSize);
    max_edit->setText(maxSize);
    f.get<QComboBox>(u"sizeUnitBox"_s)->setCurrentText(unit);
    from->setDate(fromDate);
    to->setDate(toDate);
    const QStringList messages = {u"folderMessage"_s, u"sizeMessage"_s, u"dateMessage"_s};
    f.ok()->click();
    QVERIFY(f.warnings.isEmpty());  // no box: the message is in the dialog
    // Rows without a message end here: OK accepted the input at the first press.
    if (message.isEmpty()) {
      QVERIFY(f.dialog.Accepted());
      QVERIFY(!f.dialog.isVisible());
      return;
    }

    QVERIFY(f.dialog.isVisible());
    QVERIFY(!f.dialog.Accepted());
    // Checks all three labels, so a second message or the wrong one is caught as well.
    for (const QString& name : messages)
      QVERIFY2(f.get<QLabel>(name)->isVisible() == (name == message), qPrintable(name));
    auto* shown = f.get<QLabel>(message);
    QVERIFY(!shown->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), f.get(field));
    // Under its field, inside the dialog, and the dialog keeps its size.
    QVERIFY(shown->geometry().top() >= f.get(field)->geometry().bottom());
    QVERIFY(f.dialog.rect().contains(shown->geometry()));
    QCOMPARE(f.dialog.size(), QSize(390, 561));
    QVERIFY(shown->palette().color(QPalette::WindowText) !=
            f.dialog.palette().color(QPalette::WindowText));

    QWidget* edited = f.get(editWith);
    // The way of editing depends on the widget. Real key events are sent to a line edit because
    // setText does not emit textEdited, so typing is the closest to what a user does. The extra
    // digit need not mend the input: any edit takes the message away, and OK checks again.
    if (auto* edit = qobject_cast<QLineEdit*>(edited)) {
      QTest::keyClicks(edit, u"1"_s);
    } else if (auto* picker = qobject_cast<QDateEdit*>(edited)) {
      picker->setFocus();
      // Up steps whichever section of the date is current. The dates may still be crossed
      // afterwards, which does not matter here.
      QTest::keyClick(picker, Qt::Key_Up);
    } else if (auto* combo = qobject_cast<QComboBox*>(edited)) {
      // Wraps around at the end: from GB, index 2 of 3, it goes to index 0, KB. The index always
      // changes, so the combo box reports a change.
      combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
    } else {
      qobject_cast<QCheckBox*>(edited)->click();
    }
    QVERIFY(!shown->isVisible());
    QVERIFY(f.dialog.isVisible());

    // Valid input goes through the same OK.
    f.path()->setText(temp.path());
    // Copying the lower limits into the upper ones mends any row, whatever the edit did, since
    // equal sizes and a single day are both accepted.
    max_edit->setText(min_edit->text());
    to->setDate(from->date());
    f.ok()->click();
    QVERIFY(f.warnings.isEmpty());
    QVERIFY(f.dialog.Accepted());
    QVERIFY(!f.dialog.isVisible());
    for (const QString& name : messages)
      QVERIFY2(!f.get<QLabel>(name)->isVisible(), qPrintable(name));
  }

  // The message must read on the window's background, light or dark.
  void messageColourReads_data() {
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor(239, 239, 239) << QColor(Qt::black);
    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
    // On this window, luminance about 0.036, a ratio of 4.5 needs a message luminance of at least
    // about 0.335. On the light one, about 0.863, it may be at most about 0.153. No single colour
    // passes both rows, so the message colour has to follow the palette.
    QTest::newRow("dark") << QColor(53, 53, 53) << QColor(Qt::white);
    QTest::newRow("black") << QColor(Qt::black) << QColor(230, 230, 230);
  }
  void messageColourReads() {
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by
    // how bright it looks. Black gives 0 and white 1.
    auto luminance = [](const QColor& c) {
      auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
             0.0722 * channel(c.blueF());
    };
    // The brighter colour goes on top, so the order of the arguments does not matter. White
    // against black gives 1.05 / 0.05 = 21, the highest possible value.
    auto contrast = [&](const QColor& a, const QColor& b) {
      const double x = luminance(a), y = luminance(b);
      return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
    };
    Fixture f;
    QPalette colours = f.dialog.palette();
    colours.setColor(QPalette::Window, window);
    colours.setColor(QPalette::WindowText, text);
    f.dialog.setPalette(colours);
    f.dialog.show();
    f.ok()->click();  // empty folder
    auto* shown = f.get<QLabel>(u"folderMessage"_s);
    QVERIFY(shown->isVisible());
    const QColor colour = shown->palette().color(QPalette::WindowText);
    // Makes sure the label really has the row's background; otherwise the ratio below would be
    // measured against a colour that is not shown.
    QCOMPARE(shown->palette().color(QPalette::Window), window);
    // 4.5 is the WCAG AA minimum for text of normal size.
    QVERIFY2(contrast(colour, window) >= 4.5, qPrintable(colour.name()));
    // Contrast alone would also be met by the normal text colour, yet the message has to stand out
    // from it.
    QVERIFY(colour != text);
  }

  // The counterpart of refusedSizeKeepsDialogOpen: text it refuses is harmless while "all sizes"
  // is ticked, since the fields are not in use.
  void refusedSizeIgnoredWhileAllSizes() {
    QTemporaryDir temp;
    Fixture f;
    f.dialog.show();
    f.path()->setText(temp.path());
    f.get<QLineEdit>(QStringLiteral("minSizeEdit"))->setText(QStringLiteral("abc"));
    f.get<QLineEdit>(QStringLiteral("maxSizeEdit"))->setText(QStringLiteral("1.5"));
    f.ok()->click();
    QVERIFY(f.warnings.isEmpty());
    QVERIFY(f.dialog.Accepted());
  }

  // Without the hook the warning is a real box over the dialog; it must not hang the test.
  void defaultWarningIsAMessageBox() {
    QTemporaryDir temp;
    AddFolderDialog dialog;
    dialog.show();
    dialog.findChild<QLineEdit*>(QStringLiteral("folderEdit"))->setText(temp.filePath(u"gone"_s));
    QString caption, text;
    QWidget* owner = nullptr;
    // Has to be set up before the click, because click() does not return while the modal box is
    // open. The timer fires inside the box's own event loop, reads the box and closes it, and only
    // then does the click finish.
    QTimer::singleShot(0, &dialog, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Without a message box the captured strings stay empty, and the comparisons after the click
      // fail instead of a null pointer being used.
      if (!box) return;
      caption = box->windowTitle();
      text = box->text();
      owner = box->parentWidget();
      box->accept();
    });
    dialog.findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    QCOMPARE(caption, QStringLiteral("Twinsift"));
    QCOMPARE(text, QStringLiteral("No such Folder!"));
    QCOMPARE(owner, &dialog);
    QVERIFY(!dialog.isVisible());
  }

  // Reads Fields() without pressing OK, so nothing is checked on the way: " /x " need not exist,
  // and " 20" keeps its blank. Each control gets a value unlike its starting one, so a field that
  // is not wired up shows.
  void fieldsReportTheControls() {
    Fixture f;
    f.path()->setText(QStringLiteral(" /x "));
    f.get<QCheckBox>(QStringLiteral("subFoldersBox"))->click();
    f.get<QCheckBox>(QStringLiteral("allSizesBox"))->click();
    f.get<QCheckBox>(QStringLiteral("allDatesBox"))->click();
    QVERIFY(!f.dialog.Fields().reference);
    f.get<QCheckBox>(QStringLiteral("referenceCheck"))->click();
    f.get<QLineEdit>(QStringLiteral("minSizeEdit"))->setText(QStringLiteral("10"));
    f.get<QLineEdit>(QStringLiteral("maxSizeEdit"))->setText(QStringLiteral(" 20"));
    // Index 2 is the third of KB, MB and GB; Fields() reports the text of the unit, not its index.
    f.get<QComboBox>(QStringLiteral("sizeUnitBox"))->setCurrentIndex(2);
    f.get<QDateEdit>(QStringLiteral("minDatePicker"))->setDate(QDate(2020, 1, 2));
    f.get<QDateEdit>(QStringLiteral("maxDatePicker"))->setDate(QDate(2021, 3, 4));
    const AddFolderFields fields = f.dialog.Fields();
    QCOMPARE(fields.folder, QStringLiteral(" /x "));
    QVERIFY(!fields.subFolders);
    QVERIFY(!fields.allSizes);
    QVERIFY(!fields.allDates);
    QVERIFY(fields.reference);
    QCOMPARE(fields.minSize, QStringLiteral("10"));
    QCOMPARE(fields.maxSize, QStringLiteral(" 20"));
    QCOMPARE(fields.unit, QStringLiteral("GB"));
    QCOMPARE(fields.minDate, QDate(2020, 1, 2));
    QCOMPARE(fields.maxDate, QDate(2021, 3, 4));
  }

  void treeSelectionFillsPath() {
    QTemporaryDir temp;
    const QString picked = Canonical(temp) + QStringLiteral("/picked");
    QVERIFY(QDir().mkdir(picked));
    Fixture f;
    QFileSystemModel* model = f.model();
    // The model may still be loading, so the test waits until it knows the new folder.
    QTRY_VERIFY(model->index(picked).isValid());
    f.tree()->setCurrentIndex(model->index(picked));
    QCOMPARE(f.path()->text(), picked);
    f.tree()->setCurrentIndex(model->index(QStringLiteral("/")));
    QCOMPARE(f.path()->text(), QStringLiteral("/"));
    // NoUpdate moves the current item without touching the selection. The path must empty all the
    // same, which shows that it follows the current item.
    f.tree()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    QVERIFY(f.path()->text().isEmpty());
  }

  void newFolderCreatesNumberedFolders() {
    QTemporaryDir temp;
    const QString base = Canonical(temp);
    Fixture f;
    QFileSystemModel* model = f.model();
    QTRY_VERIFY(model->index(base).isValid());
    const QStringList expected = {QStringLiteral("New Folder"), QStringLiteral("New Folder (2)"),
                                  QStringLiteral("New Folder (3)")};
    for (const QString& name : expected) {
      // Each round has to go back to the base folder: the new folder becomes the current one, so
      // the next would otherwise be made inside it. Numbering starts at 2, as the plain name
      // counts as the first.
      f.tree()->setCurrentIndex(model->index(base));
      f.action("NewFolderAction")->trigger();
      QVERIFY2(QFileInfo(base + u'/' + name).isDir(), qPrintable(name));
      // The new folder is picked and its name opened for editing.
      QCOMPARE(f.path()->text(), base + u'/' + name);
      QVERIFY(f.tree()->indexWidget(f.tree()->currentIndex()) != nullptr);
    }
    // Compares the full listing, so a stray extra folder fails the test too. entryList sorts by
    // name, which matches the order of expected.
    QCOMPARE(QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot), expected);
    QVERIFY(f.warnings.isEmpty());
  }

  void renameInPlace() {
    QTemporaryDir temp;
    const QString base = Canonical(temp);
    QVERIFY(QDir(base).mkdir(QStringLiteral("old")));
    Fixture f;
    f.dialog.show();
    QFileSystemModel* model = f.model();
    const QString old_path = base + QStringLiteral("/old");
    QTRY_VERIFY(model->index(old_path).isValid());
    f.tree()->setCurrentIndex(model->index(old_path));
    f.action("RenameAction")->trigger();
    // While a name is being edited, the tree holds the editor as the widget of the current index.
    // This is null if the action opened none.
    auto* editor = qobject_cast<QLineEdit*>(f.tree()->indexWidget(f.tree()->currentIndex()));
    QVERIFY(editor);
    editor->setText(QStringLiteral("renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Waits, as the rename may be carried out from the event loop after keyClick has returned.
    QTRY_VERIFY(QFileInfo(base + QStringLiteral("/renamed")).isDir());
    QVERIFY(!QFileInfo::exists(old_path));
    // The path has to follow the rename, or OK would look for a folder that is gone.
    QCOMPARE(f.path()->text(), base + QStringLiteral("/renamed"));
    // Enter ends the edit; it must not press OK.
    QVERIFY(f.dialog.isVisible());
    QVERIFY(!f.dialog.Accepted());
  }
};

}  // namespace twinsift::criteria

// Supplies main() with a QApplication, which widgets need, and runs the slots. The class is
// declared in a .cc file, so the code moc generates for its Q_OBJECT has to be included after it.
QTEST_MAIN(twinsift::criteria::AddFolderDialogTest)
#include "add_folder_dialog_test.moc"
