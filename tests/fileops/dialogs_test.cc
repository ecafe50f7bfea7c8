/*
 * Drives the delete, move, copy and rename dialogs as a person would, with clicks and key presses
 * on widgets found by object name, then compares what the dialogs report with what was done to
 * them. Tests common to the four build theirs from a short kind name and read the outcome through
 * one helper; the rest construct a dialog class directly. Options, destination and new name are
 * read from the dialog, mostly after OK has closed it. The folder tree loads in the background, so
 * steps that depend on it wait and retry, and tests that send keys first wait for the window to be
 * active. Folders are made on disk under temporary directories.
 */
#include <QAction>
#include <QCheckBox>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>

#include "fileops/delete_dialog.h"
#include "fileops/move_dialog.h"
#include "fileops/rename_dialog.h"
#include "find_child.h"
#include "modal_answers.h"

namespace twinsift::fileops {
namespace {

// The name is the last part of the path. The rename prompt shows the whole path, while its edit
// box starts with the name alone.
const QString kRenamePath = QStringLiteral("/data/holiday photos/img 001.jpg");
const QString kRenameName = QStringLiteral("img 001.jpg");

// The four dialogs by a short name, so one table row can drive any of them.
std::unique_ptr<QDialog> Make(const QString& kind, QWidget* parent = nullptr) {
  // Move and copy are one class, told apart by its first argument: true means copy. An unknown
  // kind ends the run in qFatal, so a misspelt table row cannot pass unnoticed.
  if (kind == u"delete") return std::make_unique<DeleteDialog>(parent);
  if (kind == u"move") return std::make_unique<MoveDialog>(false, parent);
  if (kind == u"copy") return std::make_unique<MoveDialog>(true, parent);
  if (kind == u"rename") return std::make_unique<RenameDialog>(kRenamePath, kRenameName, parent);
  qFatal("unknown dialog kind");
}

// QDialog has no Accepted() method, just an enumerator of that name, so the dialog is cast to each
// of the three classes in turn. Move and copy share the MoveDialog branch.
bool AcceptedFlag(const QDialog& dialog) {
  if (auto* d = qobject_cast<const DeleteDialog*>(&dialog)) return d->Accepted();
  if (auto* m = qobject_cast<const MoveDialog*>(&dialog)) return m->Accepted();
  if (auto* r = qobject_cast<const RenameDialog*>(&dialog)) return r->Accepted();
  qFatal("unknown dialog type");
}

// T defaults to QWidget, which is enough where a test needs just geometry, visibility or font.
// Name the real class to reach members such as text() or click().
template <typename T = QWidget>
T* Get(const QDialog& dialog, const QString& name) {
  return twinsift::testing::FindChild<T>(dialog, name);
}

// Gives the words a widget shows, whatever its class calls them. A widget of another class, such
// as the folder tree, gives a null string, which compares equal to the empty text in its table
// row.
QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  return QString();
}

// Key presses and focus checks need an active window, and activation comes some time after show().
// The result is false when the wait runs out, and nodiscard keeps a caller from going on without
// looking at it.
[[nodiscard]] bool ShowActive(QDialog& dialog) {
  dialog.show();
  dialog.activateWindow();
  return QTest::qWaitForWindowActive(&dialog);
}

// QTest::keyClicks takes Latin-1 only; this types any text, one key press per character.
void Type(QWidget* widget, const QString& text) {
  for (QChar c : text)
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Resolves symbolic links in the temporary path, so that the text can be compared exactly with
// paths that come back from the dialog. The folder has to exist at the time of the call, because
// canonicalFilePath() gives an empty string for a missing one.
QString Canonical(const QTemporaryDir& dir) {
  return QFileInfo(dir.path()).canonicalFilePath();
}

// The model loads folders in the background; retry until the folder is the tree's current one.
// Opens the tree down to the folder, once the tree has loaded it, and clicks it as the person
// does: only a folder the person chose becomes the destination.
bool SelectWhenLoaded(MoveDialog& dialog, const QString& path) {
  auto* edit = Get<QLineEdit>(dialog, QStringLiteral("destinationEdit"));
  auto* tree = Get<QTreeView>(dialog, QStringLiteral("folderTree"));
  auto* model = qobject_cast<QFileSystemModel*>(tree->model());
  // Each try selects the folder afresh, because rows may still be arriving. An invalid index or an
  // empty rectangle means that the row cannot be clicked yet. Success is judged by the edit box
  // and not by the tree's current row: a click that lands on another row because the tree has just
  // shifted leads to one more try. The result is false once the wait runs out.
  return QTest::qWaitFor([&] {
    dialog.SelectFolder(path);
    const QModelIndex index = model->index(path);
    const QRect place = index.isValid() ? tree->visualRect(index) : QRect();
    if (place.isEmpty()) return false;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    return edit->text() == path;
  });
}

// Shared by the delete rows and the move and copy rows. The & marks the shortcut letter; text()
// returns it too, so the expected strings have to carry it.
const char* const kYesToAll = "Respond with \"&Yes to All\" for any dialog box that is displayed.";

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the slot it is named after. That test then runs once per row and fetches the columns by
// name, so a column's name and type must match its QFETCH. The test slots build their own dialogs
// and share no state, so they can run in whatever order or alone.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void frame_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::newRow("delete") << QStringLiteral("delete") << QStringLiteral("Delete Marked Files");
    QTest::newRow("move") << QStringLiteral("move") << QStringLiteral("Move Files to");
    QTest::newRow("copy") << QStringLiteral("copy") << QStringLiteral("Copying Files to");
    QTest::newRow("rename") << QStringLiteral("rename") << QStringLiteral("Rename a File");
  }
  void frame() {
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QWidget parent;
    parent.setGeometry(40, 30, 700, 650);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // The dialog is declared after its parent and so is destroyed first, which takes it off the
    // parent's list of children. In the other order the parent would delete the dialog and the
    // unique_ptr would then delete it again.
    auto dialog = Make(kind, &parent);
    QCOMPARE(dialog->windowTitle(), caption);
    QVERIFY(!AcceptedFlag(*dialog));

    const Qt::WindowFlags flags = dialog->windowFlags();
    QCOMPARE(dialog->windowType(), Qt::Dialog);
    // CustomizeWindowHint turns off the title bar's default set of hints, so just those asked for
    // remain. Here that is the title, without the close, help, system menu, minimize and maximize
    // buttons.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    // WindowMinMaxButtonsHint is two bits. testFlag() is true when both are set, so its negation
    // would let a lone minimize button through; testAnyFlag() catches either.
    for (Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowContextHelpButtonHint,
                                Qt::WindowSystemMenuHint, Qt::WindowMinMaxButtonsHint})
      QVERIFY(!flags.testAnyFlag(hint));

    // Equal minimum and maximum sizes are what keep the person from resizing the dialog. The size
    // is taken before show() and compared again afterwards, so a layout pass on showing must not
    // change it.
    const QSize size = dialog->size();
    QCOMPARE(dialog->minimumSize(), size);
    QCOMPARE(dialog->maximumSize(), size);

    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->size(), size);
    // Rectangle centres are whole pixels, so halves are lost. Without a window frame the parent
    // spans x 40 to 739, and its centre is 389, not 389.5. The allowance is the sum of both
    // distances: off by 1,1 passes, and off by 2,1 fails.
    const QPoint offset = dialog->frameGeometry().center() - parent.frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
  }

  void controls_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("container");  // the group box holding it, if any
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("checked");

    // The defaults describe the common control: in no group box, shown and not ticked. The row is
    // named after its kind and control, for example "delete okButton", so a failure tells which
    // control it was.
    const auto row = [](const char* kind, const char* name, const QString& text,
                        const char* container = "", bool shown = true, bool checked = false) {
      QTest::addRow("%s %s", kind, name)
          << QString::fromLatin1(kind) << QString::fromLatin1(name) << text
          << QString::fromLatin1(container) << shown << checked;
    };
    row("delete", "warningLabel",
        QStringLiteral("WARNING ! Delete your files at your own risk. You should make sure those "
                       "files can be deleted safely. If you are not sure, just click Cancel to "
                       "abort."));
    row("delete", "adviceLabel",
        QStringLiteral("RECOMMENDATION : It is recommended that you move the files to a "
                       "temporary folder for keeping and get confirmation before deletion."));
    row("delete", "yesToAllBox", QString::fromLatin1(kYesToAll));
    row("delete", "removeEmptyBox", QStringLiteral("&Remove empty directory."));
    row("delete", "methodGroup", QStringLiteral("Delete Method"));
    row("delete", "permanentRadio", QStringLiteral("&Delete Files permanently."), "methodGroup");
    // The one control in the table that is expected to be ticked: a new delete dialog starts on
    // the recycle bin and not on permanent deletion.
    row("delete", "trashRadio", QStringLiteral("&Move Files to Recycle Bin as possible."),
        "methodGroup", true, true);

    for (const char* kind : {"move", "copy"}) {
      // The string_view makes this compare the characters. Two plain const char* values would be
      // compared by address.
      const bool copy = kind == std::string_view("copy");
      row(kind, "destinationGroup", QStringLiteral("Destination"));
      row(kind, "folderTree", QString(), "destinationGroup");
      row(kind, "destinationEdit", QString(), "destinationGroup");
      row(kind, "yesToAllBox", QString::fromLatin1(kYesToAll));
      row(kind, "keepStructureBox", QStringLiteral("Copy with directory &structure."));
      row(kind, "openDestinationBox",
          QStringLiteral("&Open destination folder after process completed."));
      row(kind, "createFoldersBox", QStringLiteral("&Create folder as needed."));
      // The copy dialog has this box too, but hidden, so the row still finds it and expects shown
      // to be false.
      row(kind, "removeEmptyBox", QStringLiteral("&Remove empty directory"), "", !copy);
    }

    row("rename", "promptLabel", QStringLiteral("Please type a new name for\n\n") + kRenamePath);
    row("rename", "nameEdit", kRenameName);

    // OK and Cancel are common to the four dialogs, which adds eight rows. The text has no & in
    // it, so neither button has a shortcut letter.
    for (const char* kind : {"delete", "move", "copy", "rename"}) {
      row(kind, "okButton", QStringLiteral("OK"));
      row(kind, "cancelButton", QStringLiteral("Cancel"));
    }
  }
  void controls() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, container);
    QFETCH(bool, shown);
    QFETCH(bool, checked);
    auto dialog = Make(kind);
    QWidget* widget = Get(*dialog, name);
    QCOMPARE(TextOf(widget), text);
    // isAncestorOf() accepts a control at whatever depth inside the group, so a layout widget
    // placed between the two would not break the test.
    if (!container.isEmpty()) QVERIFY(Get(*dialog, container)->isAncestorOf(widget));
    // The dialog is not shown in this test, so isVisible() would be false for its controls.
    // isVisibleTo() tells whether the control would appear if the dialog did.
    QCOMPARE(widget->isVisibleTo(dialog.get()), shown);
    // Move and Copy propose no folder: their OK waits for one.
    const bool waits = (kind == u"move" || kind == u"copy") && name == u"okButton";
    QCOMPARE(widget->isEnabled(), !waits);
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
      QCOMPARE(button->isChecked(), checked);
    // Every long text wraps inside the fixed-width dialog.
    if (auto* label = qobject_cast<QLabel*>(widget)) QVERIFY(label->wordWrap());
  }

  // Top to bottom in this order, each whole inside the dialog and at least its minimum height.
  void layoutFits_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("order");
    // The rows that move and copy have in common. Each adds its own end to the list, so a control
    // put between these has to be added just here.
    const QStringList move = {
        QStringLiteral("folderTree"),         QStringLiteral("destinationEdit"),
        QStringLiteral("yesToAllBox"),        QStringLiteral("keepStructureBox"),
        QStringLiteral("openDestinationBox"), QStringLiteral("createFoldersBox")};
    QTest::newRow("delete")
        << QStringLiteral("delete")
        << QStringList{QStringLiteral("warningImage"),   QStringLiteral("warningLabel"),
                       QStringLiteral("adviceLabel"),    QStringLiteral("yesToAllBox"),
                       QStringLiteral("removeEmptyBox"), QStringLiteral("permanentRadio"),
                       QStringLiteral("trashRadio"),     QStringLiteral("okButton")};
    QTest::newRow("move") << QStringLiteral("move")
                          << move + QStringList{QStringLiteral("removeEmptyBox"),
                                                QStringLiteral("okButton")};
    // The copy list leaves out removeEmptyBox, which is hidden in that dialog and so has no place
    // worth checking.
    QTest::newRow("copy") << QStringLiteral("copy")
                          << move + QStringList{QStringLiteral("okButton")};
    QTest::newRow("rename") << QStringLiteral("rename")
                            << QStringList{QStringLiteral("promptLabel"),
                                           QStringLiteral("nameEdit"), QStringLiteral("okButton")};
  }
  void layoutFits() {
    QFETCH(QString, kind);
    QFETCH(QStringList, order);
    auto dialog = Make(kind);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // A default QRect is not valid, so the first control skips the comparison with the one above
    // it.
    QRect previous;
    for (const QString& name : order) {
      QWidget* widget = Get(*dialog, name);
      // Some controls sit in a group box, and their own position is relative to that box. mapTo()
      // puts them all in the dialog's coordinates, without which the order could not be compared.
      const QRect box(widget->mapTo(dialog.get(), QPoint(0, 0)), widget->size());
      QVERIFY2(dialog->rect().contains(box), qPrintable(name));
      // QRect::bottom() is the last row of pixels inside the box. A control at top 10 with height
      // 20 has bottom 29, so the next may start at 30, touching it, but not at 29.
      if (previous.isValid()) QVERIFY2(box.top() > previous.bottom(), qPrintable(name));
      // A wrapped label needs more height the narrower it is, so its need is worked out from the
      // width it really got. For the others the minimum size hint is enough. Text that grows
      // without room for it fails here before it is cut off on screen.
      const int needed = widget->hasHeightForWidth() ? widget->heightForWidth(widget->width())
                                                     : widget->minimumSizeHint().height();
      QVERIFY2(widget->height() >= needed, qPrintable(name));
      previous = box;
    }
    auto* ok = Get(*dialog, QStringLiteral("okButton"));
    auto* cancel = Get(*dialog, QStringLiteral("cancelButton"));
    // The order lists hold only the OK button, so Cancel's place is checked apart: on the same
    // line, to the right of OK.
    QCOMPARE(cancel->y(), ok->y());
    QVERIFY(cancel->x() > ok->x());
  }

  void deleteFormLook() {
    DeleteDialog dialog;
    auto* image = Get<QLabel>(dialog, QStringLiteral("warningImage"));
    QVERIFY(!image->pixmap().isNull());
    // The expected picture comes from the dialog's own style, so the test holds under whichever
    // style is running. Pixmaps have no comparison of their own, hence the images.
    QCOMPARE(image->pixmap().toImage(),
             dialog.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48).toImage());
    const QFont emphasis = Get(dialog, QStringLiteral("adviceLabel"))->font();
    QVERIFY(emphasis.bold());
    QVERIFY(emphasis.underline());
    const QFont plain = Get(dialog, QStringLiteral("warningLabel"))->font();
    QVERIFY(!plain.bold());
    QVERIFY(!plain.underline());
  }

  // Enter anywhere must never act as OK: a default button would delete, move or rename.
  void noDefaultButton_data() {
    // The focus column puts the cursor in a check box for two of the dialogs and in a line edit
    // for the other two.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("focus");
    QTest::newRow("delete") << QStringLiteral("delete") << QStringLiteral("yesToAllBox");
    QTest::newRow("move") << QStringLiteral("move") << QStringLiteral("destinationEdit");
    QTest::newRow("copy") << QStringLiteral("copy") << QStringLiteral("keepStructureBox");
    QTest::newRow("rename") << QStringLiteral("rename") << QStringLiteral("nameEdit");
  }
  void noDefaultButton() {
    QFETCH(QString, kind);
    QFETCH(QString, focus);
    auto dialog = Make(kind);
    QVERIFY(ShowActive(*dialog));
    // QDialog promotes an auto-default button when shown, so look after showing.
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    // The search goes through all levels of children. A push button added to one of these dialogs
    // breaks this count, and it has to have autoDefault turned off like the other two.
    QCOMPARE(buttons.size(), 2);
    for (QPushButton* button : buttons) {
      QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
      QVERIFY2(!button->autoDefault(), qPrintable(button->objectName()));
    }
    QWidget* target = Get(*dialog, focus);
    // A Return that the focused control leaves unhandled travels up to QDialog, which clicks its
    // default button if it has one. Key_Return is the main key and Key_Enter the one on the
    // keypad; QDialog treats both alike.
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter);
    // Even a focused OK button ignores Enter.
    auto* ok = Get<QPushButton>(*dialog, QStringLiteral("okButton"));
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    QVERIFY(dialog->isVisible());
    QVERIFY(!AcceptedFlag(*dialog));
  }

  void closing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("steps");  // each step shows the dialog and closes it
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("result");
    // The last way opens the dialog twice. Its OK must not outlast the Cancel that follows, or a
    // caller reusing the dialog would act on an answer the person has since taken back.
    const struct {
      const char* name;
      QStringList steps;
      bool accepted;
    } ways[] = {
        {"OK", {QStringLiteral("ok")}, true},
        {"Cancel", {QStringLiteral("cancel")}, false},
        {"Escape", {QStringLiteral("escape")}, false},
        {"close", {QStringLiteral("close")}, false},
        {"Cancel after OK", {QStringLiteral("ok"), QStringLiteral("cancel")}, false},
    };
    // Four kinds by five ways make twenty rows. The expected result is turned into an int because
    // that is the column's type; streaming the enumerator itself would not match it.
    for (const char* kind : {"delete", "move", "copy", "rename"})
      for (const auto& way : ways)
        QTest::addRow("%s %s", kind, way.name)
            << QString::fromLatin1(kind) << way.steps << way.accepted
            << int{way.accepted ? QDialog::Accepted : QDialog::Rejected};
  }
  void closing() {
    QFETCH(QString, kind);
    QFETCH(QStringList, steps);
    QFETCH(bool, accepted);
    QFETCH(int, result);
    auto dialog = Make(kind);
    // OK stays disabled in these two until there is a folder. The system's temporary folder
    // exists, so pressing OK brings up no question about creating it.
    if (kind == u"move" || kind == u"copy") {
      QVERIFY(ShowActive(*dialog));
      QTest::keyClicks(Get<QLineEdit>(*dialog, QStringLiteral("destinationEdit")),
                       QDir::tempPath());
    }
    for (const QString& step : steps) {
      QVERIFY(ShowActive(*dialog));
      // Escape goes to whichever control has the focus, as a real key press would, and must find
      // its way from there to the dialog. The last branch goes through close(), which reports
      // false if the dialog refused to go.
      if (step == u"ok")
        Get<QPushButton>(*dialog, QStringLiteral("okButton"))->click();
      else if (step == u"cancel")
        Get<QPushButton>(*dialog, QStringLiteral("cancelButton"))->click();
      else if (step == u"escape")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      else
        QVERIFY(dialog->close());
      QVERIFY(!dialog->isVisible());
    }
    // Two separate records of the outcome, the dialog's own flag and QDialog's result code, have
    // to agree after the last step.
    QCOMPARE(AcceptedFlag(*dialog), accepted);
    QCOMPARE(dialog->result(), result);
  }

  void deleteOptions_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("yesToAll");
    QTest::addColumn<bool>("removeEmpty");
    QTest::addColumn<bool>("permanently");
    QTest::addColumn<bool>("recycle");
    // The names are clicked in the order listed. The last two columns come from one pair of radio
    // buttons, so exactly one of them is true in every row.
    const QString yes = QStringLiteral("yesToAllBox"), empty = QStringLiteral("removeEmptyBox"),
                  perm = QStringLiteral("permanentRadio"), bin = QStringLiteral("trashRadio");
    // The dialog opens on the trash.
    QTest::newRow("nothing") << QStringList() << false << false << false << true;
    QTest::newRow("yes to all") << QStringList{yes} << true << false << false << true;
    QTest::newRow("remove empty") << QStringList{empty} << false << true << false << true;
    QTest::newRow("permanently") << QStringList{perm} << false << false << true << false;
    QTest::newRow("recycle bin") << QStringList{bin} << false << false << false << true;
    QTest::newRow("switch to recycle bin")
        << QStringList{perm, bin} << false << false << false << true;
    QTest::newRow("switch to permanently")
        << QStringList{bin, perm} << false << false << true << false;
    QTest::newRow("same method twice stays")
        << QStringList{bin, bin} << false << false << false << true;
    // The first click ticks "yes to all", the second ticks "remove empty", and the third clears
    // "yes to all" again, which leaves false and true. Clicking a chosen radio button a second
    // time, as in the row before, changes nothing.
    QTest::newRow("box ticked and cleared")
        << QStringList{yes, empty, yes} << false << true << false << true;
    QTest::newRow("everything") << QStringList{yes, empty, perm} << true << true << true << false;
  }
  void deleteOptions() {
    QFETCH(QStringList, clicks);
    QFETCH(bool, yesToAll);
    QFETCH(bool, removeEmpty);
    QFETCH(bool, permanently);
    QFETCH(bool, recycle);
    DeleteDialog dialog;
    QVERIFY(ShowActive(dialog));
    // Check boxes and radio buttons are both QAbstractButton, so one loop clicks either kind.
    for (const QString& name : clicks) Get<QAbstractButton>(dialog, name)->click();
    Get<QPushButton>(dialog, QStringLiteral("okButton"))->click();
    QVERIFY(dialog.Accepted());
    // The options are read after OK has closed the dialog, so the choices must outlive the
    // closing.
    const DeleteOptions options = dialog.Options();
    QCOMPARE(options.YesToAll, yesToAll);
    QCOMPARE(options.RemoveEmptyDirectory, removeEmpty);
    QCOMPARE(options.DeletePermanently, permanently);
    QCOMPARE(options.ToRecycleBin, recycle);
  }

  void moveOptions_data() {
    QTest::addColumn<bool>("copy");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QList<bool>>("expected");  // YesToAll, structure, open, create, remove empty
    for (bool copy : {false, true}) {
      const char* kind = copy ? "copy" : "move";
      QTest::addRow("%s nothing", kind)
          << copy << QStringList() << QList<bool>{false, false, false, false, false};
      // The order of this list must match the expected flags and the list built in moveOptions(),
      // because the three are tied together by position alone.
      const QStringList boxes = {QStringLiteral("yesToAllBox"), QStringLiteral("keepStructureBox"),
                                 QStringLiteral("openDestinationBox"),
                                 QStringLiteral("createFoldersBox"),
                                 QStringLiteral("removeEmptyBox")};
      // Ticks one box at a time, which would show two boxes wired to each other's option. A ticked
      // box is expected to come through, except for box 4 in a copy: 4 < 4 is false and so is
      // !copy, so the expected flags stay all false.
      for (int box = 0; box < 5; ++box) {
        QList<bool> expected(5, false);
        expected[box] = box < 4 || !copy;
        QTest::addRow("%s %s", kind, qPrintable(boxes[box]))
            << copy << QStringList{boxes[box]} << expected;
      }
      QTest::addRow("%s all", kind) << copy << boxes << QList<bool>{true, true, true, true, !copy};
    }
  }
  void moveOptions() {
    QFETCH(bool, copy);
    QFETCH(QStringList, ticked);
    QFETCH(QList<bool>, expected);
    MoveDialog dialog(copy);
    QVERIFY(ShowActive(dialog));
    // setChecked, since the copy dialog's hidden box cannot be clicked by a user.
    for (const QString& name : ticked) Get<QCheckBox>(dialog, name)->setChecked(true);
    // A folder that exists lets OK accept at once. It is typed in canonical form, without a
    // trailing slash, so the destination should come back letter for letter.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString typed = Canonical(folder);
    QTest::keyClicks(Get<QLineEdit>(dialog, QStringLiteral("destinationEdit")), typed);
    Get<QPushButton>(dialog, QStringLiteral("okButton"))->click();
    QVERIFY(dialog.Accepted());
    const MoveCopyOptions options = dialog.Options();
    const QList<bool> got = {options.YesToAll, options.KeepDirectoryStructure,
                             options.OpenDestination, options.CreateFolders,
                             options.RemoveEmptyDirectory};
    QCOMPARE(got, expected);
    QCOMPARE(options.Destination, typed);
  }

  // The next move or copy starts from the last one's choices: each box but "Yes to All", which
  // holds for one run only, and the folder.
  void moveStartsFromTheLastChoices() {
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    for (bool copy : {false, true}) {
      MoveCopyOptions last;
      // Three flags are switched on and the other two keep their defaults, so the checks below see
      // both ticked and clear boxes carried over. YesToAll is among the three to show that it is
      // dropped.
      last.YesToAll = last.OpenDestination = last.RemoveEmptyDirectory = true;
      last.Destination = folder;
      MoveDialog dialog(copy);
      dialog.SetOptions(last);
      // The options are read without showing the dialog or pressing OK, so they reflect what its
      // controls hold at that moment.
      const MoveCopyOptions shown = dialog.Options();
      QCOMPARE(shown.YesToAll, false);
      QCOMPARE(shown.KeepDirectoryStructure, false);
      QCOMPARE(shown.OpenDestination, true);
      QCOMPARE(shown.CreateFolders, false);
      // A copy never removes folders, whatever the last move did.
      QCOMPARE(shown.RemoveEmptyDirectory, !copy);
      QCOMPARE(shown.Destination, folder);
    }
  }

  void moveTreeShowsFoldersOnly() {
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString base = Canonical(temp);
    QDir dir(base);
    // The tree should list the first folder but neither the hidden one nor the plain file made
    // next.
    for (const char* name : {"visible", ".hidden"}) QVERIFY(dir.mkdir(QLatin1String(name)));
    QFile file(dir.filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    MoveDialog dialog(false);
    auto* tree = Get<QTreeView>(dialog, QStringLiteral("folderTree"));
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    QVERIFY(model);
    // The spy is attached before the waits below let the event loop run, so the report for the
    // folder is recorded even if it comes while the test waits for something else.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    QCOMPARE(model->rootPath(), QStringLiteral("/"));
    // QFileSystemModel starts out read-only. Renaming a folder in the tree works through the
    // model, so this setting has to be off.
    QVERIFY(!model->isReadOnly());
    QVERIFY(tree->expandsOnDoubleClick());
    QVERIFY(tree->isHeaderHidden());
    QVERIFY(!tree->isColumnHidden(0));
    // Column 0 is the name. The remaining columns hold details such as size and date and stay
    // hidden.
    for (int column = 1; column < model->columnCount(); ++column)
      QVERIFY(tree->isColumnHidden(column));
    QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(Get<QAction>(dialog, QStringLiteral("RenameAction"))->text(),
             QStringLiteral("Rename"));
    QCOMPARE(Get<QAction>(dialog, QStringLiteral("NewFolderAction"))->text(),
             QStringLiteral("New Folder"));
    // The tree's root lies one level above "/", which makes "/" a row of its own that the person
    // can pick.
    QTRY_COMPARE(model->rowCount(tree->rootIndex()), 1);
    QCOMPARE(model->index(0, 0, tree->rootIndex()).data().toString(), QStringLiteral("/"));

    QTRY_VERIFY(model->index(base).isValid());
    const QModelIndex folder = model->index(base);
    // The model reads a folder's entries when something asks for them. No view has opened this
    // folder, so the test asks itself; without that the waits below could run out.
    if (model->canFetchMore(folder)) model->fetchMore(folder);
    QTRY_VERIFY(model->index(dir.filePath(QStringLiteral("visible"))).isValid());
    // Every entry of the folder has arrived once it is reported loaded.
    QTRY_VERIFY(loaded.contains(QVariantList{base}));
    QStringList names;
    for (int row = 0; row < model->rowCount(folder); ++row)
      names << model->index(row, 0, folder).data().toString();
    QCOMPARE(names, QStringList{QStringLiteral("visible")});
  }

  // Focus entering the tree makes its top item current but picks no destination.
  void focusAlonePicksNoFolder() {
    MoveDialog dialog(false);
    QVERIFY(ShowActive(dialog));
    auto* tree = Get<QTreeView>(dialog, QStringLiteral("folderTree"));
    auto* edit = Get<QLineEdit>(dialog, QStringLiteral("destinationEdit"));
    tree->setFocus();
    // The tree has a current item as soon as it gets the focus and has a row to offer, and rows
    // may arrive late, hence the retry. The empty box and destination below show that a current
    // item is not yet a choice.
    QTRY_VERIFY(tree->currentIndex().isValid());
    QVERIFY(edit->text().isEmpty());
    QVERIFY(dialog.Options().Destination.isEmpty());

    // Clicking that same item does pick it.
    const QString path =
        qobject_cast<QFileSystemModel*>(tree->model())->filePath(tree->currentIndex());
    // The click goes to the viewport because that is the widget which receives an item view's
    // mouse events, and visualRect() is in its coordinates.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualRect(tree->currentIndex()).center());
    QCOMPARE(edit->text(), path);
    Get<QPushButton>(dialog, QStringLiteral("okButton"))->click();
    QCOMPARE(dialog.Options().Destination, path);
  }

  // What the box shows is where the files go: a typed folder wins over the tree, a key pressed in
  // the tree afterwards does not replace it, and a click in the tree does.
  void typedDestinationIsHonoured() {
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString picked = Canonical(temp) + QStringLiteral("/target");
    const QString typed = Canonical(temp) + QStringLiteral("/typed");
    QVERIFY(QDir().mkdir(picked));
    QVERIFY(QDir().mkdir(typed));

    MoveDialog dialog(false);
    QVERIFY(ShowActive(dialog));
    auto* edit = Get<QLineEdit>(dialog, QStringLiteral("destinationEdit"));
    auto* tree = Get<QTreeView>(dialog, QStringLiteral("folderTree"));
    // A folder is first picked in the tree, so that the typed one has an earlier choice to
    // overrule.
    QVERIFY(SelectWhenLoaded(dialog, picked));
    QCOMPARE(dialog.Options().Destination, picked);
    // Without selecting the text first, the typed path would be added to the picked one.
    edit->selectAll();
    // The box keeps the text as typed, while Options() returns it tidied: ".../typed/ " comes out
    // as ".../typed".
    QTest::keyClicks(edit, typed + QStringLiteral("/ "));  // trailing slash and blank
    QCOMPARE(dialog.Options().Destination, typed);
    // Stray keys in the tree move its selection but leave the typed path alone.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Home);
    QTest::keyClick(tree, Qt::Key_Space);
    QCOMPARE(edit->text(), typed + QStringLiteral("/ "));
    Get<QPushButton>(dialog, QStringLiteral("okButton"))->click();
    QVERIFY(dialog.Accepted());
    QCOMPARE(dialog.Options().Destination, typed);

    // A click in the tree picks again.
    MoveDialog again(false);
    QVERIFY(ShowActive(again));
    auto* again_edit = Get<QLineEdit>(again, QStringLiteral("destinationEdit"));
    auto* again_tree = Get<QTreeView>(again, QStringLiteral("folderTree"));
    QTest::keyClicks(again_edit, typed);
    // SelectWhenLoaded() would not do here, since it clicks the row. This loop only moves the
    // tree's current row to the folder, and the check after it shows that this alone leaves the
    // typed path standing.
    QVERIFY(QTest::qWaitFor([&] {
      again.SelectFolder(picked);
      return again_tree->currentIndex().isValid() &&
             qobject_cast<QFileSystemModel*>(again_tree->model())
                     ->filePath(again_tree->currentIndex()) == picked;
    }));
    QCOMPARE(again_edit->text(), typed);
    // The row may lie outside the visible part of the tree, where a click at its centre would miss
    // it.
    again_tree->scrollTo(again_tree->currentIndex());
    QTest::mouseClick(again_tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      again_tree->visualRect(again_tree->currentIndex()).center());
    QCOMPARE(again_edit->text(), picked);
    QCOMPARE(again.Options().Destination, picked);
  }

  // A typed or remembered folder that is not there: the dialog asks to make it, and stays open
  // when the person says no.
  void missingTypedFolder_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("made") << "Yes" << true;
    QTest::newRow("declined") << "No" << false;
  }
  void missingTypedFolder() {
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // Two levels are missing, new and deeper inside it, so a "Yes" has to create both.
    const QString missing = Canonical(temp) + QStringLiteral("/new/deeper");
    MoveDialog dialog(false);
    QVERIFY(ShowActive(dialog));
    QTest::keyClicks(Get<QLineEdit>(dialog, QStringLiteral("destinationEdit")), missing);
    twinsift::testing::ModalAnswers answers;
    // The answer is lined up before OK is pressed, because the question comes up in response to
    // that press.
    answers.Then({QStringLiteral("does not exist. Create it?"), answer});
    twinsift::testing::ClickAsPerson(Get<QPushButton>(dialog, QStringLiteral("okButton")));
    QTRY_VERIFY(answers.AllAnswered());
    // The question must name the folder it is about to create. value(0) gives an empty string when
    // no question was seen, so the test then fails here and does not crash.
    QVERIFY2(answers.seen.value(0).contains(missing), qPrintable(answers.seen.value(0)));
    // "Yes" closes the dialog, accepts it and leaves the folder on disk. "No" reverses all three:
    // the dialog is still open, nothing is accepted and no folder is made.
    QTRY_COMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(dialog.Accepted(), accepted);
    QCOMPARE(QFileInfo(missing).isDir(), accepted);
    if (accepted) QCOMPARE(dialog.Options().Destination, missing);
  }

  void newFolderInTheTree() {
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString base = Canonical(temp);
    MoveDialog dialog(false);
    QVERIFY(ShowActive(dialog));
    // A warning would be answered, and seen.
    twinsift::testing::ModalAnswers warnings;
    warnings.Then({{}, QStringLiteral("OK")});
    auto* tree = Get<QTreeView>(dialog, QStringLiteral("folderTree"));
    // Both rounds create a folder in the same place. The plain name is taken by the second round,
    // so the number is added.
    const QStringList expected = {QStringLiteral("New Folder"), QStringLiteral("New Folder (2)")};
    for (const QString& name : expected) {
      // The round before left its new folder as the destination. Unless the base is picked again,
      // the second folder would be made inside the first.
      QVERIFY(SelectWhenLoaded(dialog, base));
      Get<QAction>(dialog, QStringLiteral("NewFolderAction"))->trigger();
      QVERIFY2(QFileInfo(base + u'/' + name).isDir(), qPrintable(name));
      // The new folder becomes the destination, its name open for editing.
      QCOMPARE(Get<QLineEdit>(dialog, QStringLiteral("destinationEdit"))->text(),
               base + u'/' + name);
      QCOMPARE(dialog.Options().Destination, base + u'/' + name);
      // While a name is being edited, the view holds its editor as the widget of that row, so a
      // non-null one means that editing has begun. Escape then goes to the editor and ends the
      // edit, with the name left as given and the dialog still open.
      QVERIFY(tree->indexWidget(tree->currentIndex()) != nullptr);
      QTest::keyClick(tree->indexWidget(tree->currentIndex()), Qt::Key_Escape);
    }
    // entryList() sorts by name, which puts "New Folder" before "New Folder (2)", the order in
    // which they were made.
    QCOMPARE(QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot), expected);
    QCOMPARE(warnings.seen, QStringList());
    QVERIFY(dialog.isVisible());
  }

  void renameInTheTree() {
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString base = Canonical(temp);
    QVERIFY(QDir(base).mkdir(QStringLiteral("old")));
    MoveDialog dialog(false);
    QVERIFY(ShowActive(dialog));
    auto* tree = Get<QTreeView>(dialog, QStringLiteral("folderTree"));
    QVERIFY(SelectWhenLoaded(dialog, base + QStringLiteral("/old")));
    Get<QAction>(dialog, QStringLiteral("RenameAction"))->trigger();
    // The action opens an editor on the current row. A null editor means that editing did not
    // start, and the test stops before using it.
    auto* editor = qobject_cast<QLineEdit*>(tree->indexWidget(tree->currentIndex()));
    QVERIFY(editor);
    editor->setText(QStringLiteral("renamed"));
    // Return commits the edit, and the model then renames the folder on disk. The new folder is
    // waited for; once it is there, the old name must be gone.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(QFileInfo(base + QStringLiteral("/renamed")).isDir());
    QVERIFY(!QFileInfo::exists(base + QStringLiteral("/old")));
    // The box and the destination follow the new name.
    QTRY_COMPARE(Get<QLineEdit>(dialog, QStringLiteral("destinationEdit"))->text(),
                 base + QStringLiteral("/renamed"));
    QCOMPARE(dialog.Options().Destination, base + QStringLiteral("/renamed"));
    // The Enter that ended the edit did not press OK.
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.Accepted());
  }

  void renameSelectsTheNameWhenShown() {
    RenameDialog dialog(kRenamePath, kRenameName);
    QVERIFY(ShowActive(dialog));
    auto* edit = Get<QLineEdit>(dialog, QStringLiteral("nameEdit"));
    // With the focus in the box and the whole name selected, extension included, the person can
    // start typing at once.
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), kRenameName);
    // Typing replaces the whole old name.
    QTest::keyClicks(edit, QStringLiteral("new.txt"));
    QCOMPARE(dialog.NewName(), QStringLiteral("new.txt"));

    // Shown again after the focus and the selection moved, the whole name is picked again.
    Get(dialog, QStringLiteral("cancelButton"))->setFocus();
    // Selects just "new" out of "new.txt", so the last check passes only if showing the dialog
    // again selects the whole name afresh.
    edit->setSelection(0, 3);
    dialog.hide();
    // The offscreen platform does not reactivate a window shown again; ask the dialog instead.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.focusWidget(), edit);
    QCOMPARE(edit->selectedText(), QStringLiteral("new.txt"));
  }

  void renameReturnsTheNameAsTyped_data() {
    // The dialog hands back the text as it stands: blanks are kept, and an empty name or one with
    // slashes is accepted too. Whoever uses NewName() has to decide whether it can be a file name.
    QTest::addColumn<QString>("typed");
    QTest::newRow("plain") << QStringLiteral("holiday.jpg");
    QTest::newRow("blanks around") << QStringLiteral("  spaced  .jpg ");
    QTest::newRow("empty") << QString();
    QTest::newRow("slash and dots") << QStringLiteral("../a/b");
    QTest::newRow("unchanged") << kRenameName;
    // The two Japanese characters lie outside Latin-1, so this row depends on Type(); keyClicks()
    // could not enter it.
    QTest::newRow("non-Latin") << QStringLiteral("f\u00E9vrier \u65E5\u672C.txt");
  }
  void renameReturnsTheNameAsTyped() {
    QFETCH(QString, typed);
    RenameDialog dialog(kRenamePath, kRenameName);
    QVERIFY(ShowActive(dialog));
    auto* edit = Get<QLineEdit>(dialog, QStringLiteral("nameEdit"));
    QTest::keyClick(edit, Qt::Key_Delete);  // clears the selected old name
    // For the empty row this sends no key at all, and the box stays as Delete left it.
    Type(edit, typed);
    // Enter in the box neither closes the dialog nor accepts the name.
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.Accepted());
    Get<QPushButton>(dialog, QStringLiteral("okButton"))->click();
    QVERIFY(dialog.Accepted());
    QCOMPARE(dialog.NewName(), typed);
  }
};

}  // namespace twinsift::fileops

// Makes the application object and runs the slots. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header, so its generated code has to
// come after the class.
QTEST_MAIN(twinsift::fileops::DialogsTest)
#include "dialogs_test.moc"
