// The main window driving real searches over temporary folders, offscreen.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "fileops/actions.h"
#include "find_child.h"
#include "modal_answers.h"
#include "results/not_checked_dialog.h"
#include "scripted_prompts.h"
#include "shell/main_window.h"
#include "shell/remembered.h"
#include "temp_tree.h"

using twinsift::criteria::AddFolderFields;
using twinsift::shell::MainWindow;

namespace {

AddFolderFields FolderFields(const std::string& folder) {
  AddFolderFields f;
  f.folder = QString::fromStdString(folder);
  return f;
}

// Dialogs and message boxes are recorded instead of shown, so no test waits for a click.
struct Recorder {
  QStringList dialogs;  // "caption|label1|label2", then the line on files not checked if any
  QStringList messages;
  QStringList notCheckedLists;  // the copied text of each list of files not checked
  // Runs while a dialog is up, to press its buttons.
  std::function<void(QDialog&)> whileShown;
  void Attach(MainWindow& w) {
    twinsift::testing::Scripted(w).runDialog = [this](QDialog& d) {
      QString text = d.windowTitle();
      for (const char* name : {"filesLabel", "groupsLabel", "notCheckedLabel", "summaryLabel"}) {
        if (auto* label = d.findChild<QLabel*>(QLatin1String(name)))
          text += QLatin1Char('|') + label->text();
      }
      d.show();  // runs the dialog's show handling, as exec() would
      dialogs << text;
      if (auto* list = qobject_cast<twinsift::results::NotCheckedDialog*>(&d))
        notCheckedLists << list->Model()->CopyText();
      if (whileShown) whileShown(d);
      d.close();
    };
    twinsift::testing::Scripted(w).showMessage = [this](QMessageBox::Icon, const QString& text) {
      messages << text;
    };
  }
};

template <typename T>
T* Find(MainWindow& w, const char* name) {
  return twinsift::testing::FindChild<T>(w, name);
}

int RowCount(const MainWindow& w) {
  return w.Criteria().Model().rowCount();
}

// A cell of the criteria list as the user reads it.
QString Cell(const MainWindow& w, int row, int column) {
  const auto& model = w.Criteria().Model();
  return model.data(model.index(row, column)).toString();
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Rows as the Add Folder dialog makes them from its fields (the dialog itself refuses some
  // of them; rows can also come from the settings or the command line).
  static void AddFolders(MainWindow& w, const std::vector<AddFolderFields>& answers) {
    for (const AddFolderFields& fields : answers)
      w.Criteria().Model().Append(twinsift::criteria::RowFromFields(fields));
  }

 private slots:
  void startsIdleWithTheLayout() {
    MainWindow w;
    w.show();
    QVERIFY(w.windowTitle().startsWith(QStringLiteral("Twinsift ")));
    QCOMPARE(Find<QCheckBox>(w, "imagePreviewBox")->text(), QStringLiteral(" Image \nPreview"));
    QVERIFY(!Find<QCheckBox>(w, "hiddenFilesBox")->isChecked());
    QVERIFY(Find<QCheckBox>(w, "protectSystemBox")->isChecked());
    QVERIFY(!Find<QCheckBox>(w, "byteCompareBox")->isChecked());
    QVERIFY(Find<QRadioButton>(w, "anyTypeRadio")->isChecked());
    Find<QRadioButton>(w, "anyTypeRadio")->click();  // cannot be unchecked
    QVERIFY(Find<QRadioButton>(w, "anyTypeRadio")->isChecked());
    QCOMPARE(Find<QTabWidget>(w, "pages")->currentIndex(), 0);
    QVERIFY(Find<QToolButton>(w, "newSearchButton")->isEnabled());
    QVERIFY(!Find<QToolButton>(w, "stopButton")->isEnabled());
    QVERIFY(!Find<QToolButton>(w, "deleteButton")->isEnabled());
    QVERIFY(!Find<QMenu>(w, "archiveMenu")->isEnabled());
    QVERIFY(!Find<QAction>(w, "stopAction")->isEnabled());
    QVERIFY(Find<QAction>(w, "saveSessionAction")->isVisible());
    QVERIFY(!Find<QAction>(w, "saveSessionAction")->isEnabled());
    QVERIFY(Find<QAction>(w, "loadSessionAction")->isEnabled());
    QCOMPARE(Find<QAction>(w, "deleteAction")->shortcut(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(Find<QAction>(w, "validateGroupAction")->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+L")));
    // The list's commands answer only while the list has the focus, so Delete in the folder
    // list or Ctrl+C in an edit never reaches them.
    QCOMPARE(Find<QAction>(w, "deleteAction")->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    QCOMPARE(Find<QAction>(w, "exitAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QCOMPARE(Find<QAction>(w, "startSearchAction")->shortcut(), QKeySequence(Qt::Key_F5));
  }

  // F5 searches the listed folders, and does nothing while a search runs.
  void f5StartsASearch() {
    twinsift::testing::TempTree tree;
    tree.Write("a", "same");
    tree.Write("b", "same");
    MainWindow w;
    Recorder recorder;
    recorder.Attach(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    AddFolders(w, {FolderFields(tree.root())});
    QTest::keyClick(&w, Qt::Key_F5);
    QVERIFY(w.Search().Running());
    QTest::keyClick(&w, Qt::Key_F5);  // while it runs: ignored
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    QCOMPARE(recorder.dialogs.size(), 1);
    QCOMPARE(w.Records().size(), std::size_t{2});
    // The keys work on the list at once: it has the focus the start button had.
    QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.ResultList()));

    // A real dialog over the list took the focus; when the window is active again, the list
    // has it back. (Offscreen, nothing reactivates the window by itself.)
    w.ResultList()->clearFocus();
    QDialog dialog(&w);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.close();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ResultList()));
  }

  // Export Result is off with the other result commands while a search replaces the list,
  // in the File menu too and for its key.
  void exportWaitsForTheSearch() {
    twinsift::testing::TempTree tree;
    tree.Write("a", "same");
    tree.Write("b", "same");
    MainWindow w;
    Recorder recorder;
    recorder.Attach(w);
    int asked = 0;
    twinsift::testing::Scripted(w).askExportFile = [&](QString*) {
      ++asked;
      return QString();
    };
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto* exportAction = Find<QAction>(w, "exportAction");
    QVERIFY(!exportAction->isEnabled());  // nothing found yet
    AddFolders(w, {FolderFields(tree.root())});
    Find<QPushButton>(w, "startSearchButton")->click();
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    QVERIFY(exportAction->isEnabled());

    // Searched again from the result page, whose list keeps the focus and so the key.
    QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.ResultList()));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ResultList()));
    QTest::keyClick(w.ResultList(), Qt::Key_F5);
    QVERIFY(w.Search().Running());
    QVERIFY(!exportAction->isEnabled());
    QVERIFY(Find<QMenu>(w, "fileMenu")->isEnabled());
    QVERIFY(!Find<QToolButton>(w, "exportButton")->isEnabled());
    QVERIFY(w.ResultList()->isVisible());
    QTest::keyClick(w.ResultList(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(asked, 0);
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    QVERIFY(exportAction->isEnabled());
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.ResultList()));
    QTest::keyClick(w.ResultList(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(asked, 1);
  }

  void startWithoutRowsDoesNothing() {
    MainWindow w;
    Find<QPushButton>(w, "startSearchButton")->click();
    QVERIFY(!w.Search().Running());
    QVERIFY(Find<QGroupBox>(w, "searchOptionsGroup")->isEnabled());
    QVERIFY(Find<QPushButton>(w, "startSearchButton")->isEnabled());
  }

  // A row the run cannot take stops the whole search with its folder and reason: searching the
  // other rows alone would look like a full search that found less.
  void refusedRowsStopTheStart() {
    twinsift::testing::TempTree tree;
    tree.Write("a", "same");
    tree.Write("b", "same");
    const QString good = QString::fromStdString(tree.root());
    AddFolderFields reversed = FolderFields("/reversed");
    reversed.allDates = false;
    reversed.minDate = QDate(2024, 5, 2);
    reversed.maxDate = QDate(2024, 5, 1);
    AddFolderFields crossed_sizes = FolderFields("/sizes");
    crossed_sizes.allSizes = false;
    crossed_sizes.minSize = QStringLiteral("10");
    crossed_sizes.maxSize = QStringLiteral("9");
    const QString reversed_text =
        QStringLiteral("Cannot search \"/reversed\": the date range ends before it starts.");
    const QString bad_size_text =
        QStringLiteral("Cannot search \"/sizes\": the minimum size is larger than the maximum.");
    struct Case {
      const char* name;
      bool reversed_dates, bad_size;
      QString message;
    };
    const Case cases[] = {
        {"dates end before they start", true, false, reversed_text},
        {"sizes cross", false, true, bad_size_text},
        {"both, in list order", true, true, reversed_text + u'\n' + bad_size_text},
    };
    for (const Case& c : cases) {
      MainWindow w;
      Recorder recorder;
      recorder.Attach(w);
      AddFolders(w, {FolderFields(tree.root())});
      if (c.reversed_dates) AddFolders(w, {reversed});
      if (c.bad_size) AddFolders(w, {crossed_sizes});
      Find<QPushButton>(w, "startSearchButton")->click();
      QCOMPARE(recorder.messages, QStringList{c.message});
      QVERIFY2(!w.Search().Running(), c.name);
      QVERIFY(Find<QGroupBox>(w, "searchOptionsGroup")->isEnabled());
      QVERIFY(Find<QPushButton>(w, "startSearchButton")->isEnabled());
      QCOMPARE(w.StatusText(0), QStringLiteral(" "));

      // Without the refused rows the same list searches.
      for (int row = RowCount(w) - 1; row > 0; --row) {
        Find<QTableView>(w, "folderList")->selectRow(row);
        Find<QToolButton>(w, "removeFolderButton")->click();
      }
      QCOMPARE(Cell(w, 0, 0), good);
      Find<QPushButton>(w, "startSearchButton")->click();
      QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
      QCOMPARE(w.Records().size(), std::size_t{2});
      QCOMPARE(recorder.messages.size(), 1);
    }
  }

  void addAndRemoveRows() {
    MainWindow w;
    AddFolderFields limited = FolderFields("/data");
    limited.allSizes = false;
    limited.minSize = QStringLiteral("100");
    limited.unit = QStringLiteral("MB");
    AddFolders(w, {FolderFields(" /a "), limited, FolderFields("/c")});
    QCOMPARE(RowCount(w), 3);
    QCOMPARE(Cell(w, 0, 0), QStringLiteral(" /a "));
    QCOMPARE(Cell(w, 1, 3), QStringLiteral("100MB"));
    QCOMPARE(Cell(w, 1, 4), QStringLiteral("(No Limit)"));
    auto* list = Find<QTableView>(w, "folderList");
    // Remove with nothing selected does nothing; with one row selected removes exactly it.
    Find<QToolButton>(w, "removeFolderButton")->click();
    QCOMPARE(RowCount(w), 3);
    list->selectRow(1);
    Find<QToolButton>(w, "removeFolderButton")->click();
    QCOMPARE(RowCount(w), 2);
    QCOMPARE(Cell(w, 0, 0), QStringLiteral(" /a "));
    QCOMPARE(Cell(w, 1, 0), QStringLiteral("/c"));
    // Through the real dialog, as a person: Cancel adds nothing, OK adds the folder typed.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    twinsift::testing::TempTree tree;
    const QString typed = QString::fromStdString(tree.root());
    twinsift::testing::ModalAnswers answers;
    answers.Then({{}, QStringLiteral("cancelButton")})
        .Then({{}, QStringLiteral("okButton"), 0, [&](QWidget* dialog) {
                 QTest::keyClicks(twinsift::testing::FindChild<QLineEdit>(*dialog, "folderEdit"),
                                  typed);
               }});
    twinsift::testing::ClickAsPerson(Find<QToolButton>(w, "addFolderButton"));
    QTRY_VERIFY(!answers.seen.isEmpty());
    QCOMPARE(RowCount(w), 2);
    twinsift::testing::ClickAsPerson(Find<QToolButton>(w, "addFolderButton"));
    QTRY_VERIFY(answers.AllAnswered());
    QTRY_COMPARE(RowCount(w), 3);
    QCOMPARE(Cell(w, 2, 0), typed);
  }

  void completedSearchShowsResultPage() {
    twinsift::testing::TempTree tree;
    tree.Write("a/one", "same bytes");
    tree.Write("b/two", "same bytes");
    tree.Write("c/three", "other");
    MainWindow w;
    Recorder recorder;
    recorder.Attach(w);
    w.show();
    AddFolders(w, {FolderFields(tree.root())});
    Find<QPushButton>(w, "startSearchButton")->click();
    QVERIFY(!Find<QGroupBox>(w, "searchOptionsGroup")->isEnabled());
    QVERIFY(Find<QToolButton>(w, "stopButton")->isEnabled());
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    QVERIFY(w.StatusText(2).startsWith(QStringLiteral("Done in ")));
    QCOMPARE(Find<QTabWidget>(w, "pages")->currentIndex(), 1);
    QCOMPARE(w.Records().size(), std::size_t{2});
    QCOMPARE(w.ResultList()->model()->rowCount(), 2);
    QCOMPARE(recorder.dialogs,
             QStringList{
                 QStringLiteral("Twinsift Search Result|2 Total files were found with 20 bytes in "
                                "size.|2 Total files in 1 groups.")});
    QCOMPARE(w.StatusText(1), QStringLiteral("Duplicate Files: 1  Size: 10 bytes"));
    QVERIFY(Find<QToolButton>(w, "deleteButton")->isEnabled());
    QVERIFY(Find<QMenu>(w, "actionMenu")->isEnabled());
    QVERIFY(Find<QGroupBox>(w, "searchOptionsGroup")->isEnabled());
    QVERIFY(!Find<QToolButton>(w, "stopButton")->isEnabled());

    // The same folders search again at once, without New Search emptying the list.
    QVERIFY(Find<QPushButton>(w, "startSearchButton")->isEnabled());
    QVERIFY(Find<QToolButton>(w, "addFolderButton")->isEnabled());
    Find<QPushButton>(w, "startSearchButton")->click();
    QVERIFY(!Find<QPushButton>(w, "startSearchButton")->isEnabled());
    QTRY_COMPARE(recorder.dialogs.size(), 2);
    QCOMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    QCOMPARE(RowCount(w), 1);
    QCOMPARE(w.Records().size(), std::size_t{2});

    Find<QToolButton>(w, "newSearchButton")->click();  // New Search
    QCOMPARE(RowCount(w), 0);
    QCOMPARE(w.ResultList()->model()->rowCount(), 0);
    QVERIFY(Find<QPushButton>(w, "startSearchButton")->isEnabled());
    QCOMPARE(Find<QTabWidget>(w, "pages")->currentIndex(), 0);
    QCOMPARE(w.StatusText(0), QStringLiteral(" "));
  }

  // A search that could not check some folders says so in its summary; the list stays at hand
  // from the File menu and the status bar until New Search, and a search that checked
  // everything shows the summary as it always was.
  void notCheckedListStaysAtHand() {
    twinsift::testing::TempTree tree;
    tree.Write("a/one", "same bytes");
    tree.Write("b/two", "same bytes");
    const std::string missing = tree.Path("missing");
    const std::string file = tree.Path("b/two");
    MainWindow w;
    Recorder recorder;
    recorder.Attach(w);
    // The summary's button opens the list on top of it.
    recorder.whileShown = [](QDialog& d) {
      if (auto* button = d.findChild<QPushButton*>(QStringLiteral("notCheckedButton")))
        button->click();
    };
    w.show();
    auto* action = Find<QAction>(w, "notCheckedAction");
    auto* note = Find<QLabel>(w, "notCheckedNote");
    QVERIFY(Find<QMenu>(w, "fileMenu")->actions().contains(action));
    QVERIFY(!action->isEnabled());
    QVERIFY(!note->isVisible());

    AddFolders(w, {FolderFields(tree.root()), FolderFields(missing), FolderFields(file)});
    Find<QPushButton>(w, "startSearchButton")->click();
    QVERIFY(!action->isEnabled());
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    const QString summary = QStringLiteral(
        "Twinsift Search Result|2 Total files were found with 20 bytes in size.|2 "
        "Total files in 1 groups.");
    const QString line = QStringLiteral("2 folders were not checked.");
    const QString list_title = QStringLiteral("Files not checked|") + line;
    QCOMPARE(recorder.dialogs, (QStringList{summary + u'|' + line, list_title}));
    using twinsift::engine::NotCheckedReason;
    auto item = [](const std::string& path, NotCheckedReason reason, int error) {
      return QString::fromStdString(path) + u'\t' +
             QString::fromStdString(twinsift::engine::ReasonText({path, reason, error})) + u'\n';
    };
    // Sorted by path: "b/two" comes before "missing".
    const QString list = item(file, NotCheckedReason::kNotAFolder, ENOTDIR) +
                         item(missing, NotCheckedReason::kFolderMissing, ENOENT);
    QCOMPARE(recorder.notCheckedLists, QStringList{list});
    // The duplicates were still found.
    QCOMPARE(w.Records().size(), std::size_t{2});

    // After the summary: the menu item and the note in the status bar.
    QVERIFY(action->isEnabled());
    QVERIFY(note->isVisible());
    QVERIFY(note->text().contains(line));
    action->trigger();
    emit note->linkActivated(QStringLiteral("not-checked"));
    QCOMPARE(recorder.dialogs.size(), 4);
    QCOMPARE(recorder.dialogs.mid(2), (QStringList{list_title, list_title}));
    QCOMPARE(recorder.notCheckedLists, (QStringList{list, list, list}));

    Find<QToolButton>(w, "newSearchButton")->click();  // New Search
    QVERIFY(!action->isEnabled());
    QVERIFY(!note->isVisible());

    AddFolders(w, {FolderFields(tree.root())});
    Find<QPushButton>(w, "startSearchButton")->click();
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    QCOMPARE(recorder.dialogs.last(), summary);
    QVERIFY(!action->isEnabled());
    QVERIFY(!note->isVisible());
  }

  void searchWithoutDuplicatesLeavesFileCommandsOff() {
    twinsift::testing::TempTree tree;
    tree.Write("x", "1");
    tree.Write("y", "22");
    MainWindow w;
    Recorder recorder;
    recorder.Attach(w);
    AddFolders(w, {FolderFields(tree.root())});
    Find<QPushButton>(w, "startSearchButton")->click();
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    QVERIFY(!Find<QToolButton>(w, "deleteButton")->isEnabled());
    QVERIFY(!Find<QMenu>(w, "markMenu")->isEnabled());
    QVERIFY(Find<QToolButton>(w, "newSearchButton")->isEnabled());
    QVERIFY(Find<QAction>(w, "optionsAction")->isEnabled());
  }

  void stopEndsTheRunCancelled() {
    twinsift::testing::TempTree tree;
    for (int i = 0; i < 30; ++i) tree.Write("d/" + std::to_string(i), "dup");
    MainWindow w;
    Recorder recorder;
    recorder.Attach(w);
    AddFolders(w, {FolderFields(tree.root())});
    Find<QPushButton>(w, "startSearchButton")->click();
    Find<QToolButton>(w, "stopButton")->click();  // Stop
    QVERIFY(Find<QAction>(w, "optionsAction")->isEnabled());
    QVERIFY(Find<QGroupBox>(w, "searchOptionsGroup")->isEnabled());
    QVERIFY(!Find<QPushButton>(w, "startSearchButton")->isEnabled());
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Cancelled."));
    QCOMPARE(w.StatusText(2), QString());
    QVERIFY(w.Records().empty());
    QCOMPARE(Find<QTabWidget>(w, "pages")->currentIndex(), 0);
  }

  void closingDuringASearchIsSafe() {
    twinsift::testing::TempTree tree;
    for (int i = 0; i < 40; ++i) tree.Write("big/" + std::to_string(i), std::string(1 << 20, 'q'));
    auto w = std::make_unique<MainWindow>();
    Recorder recorder;
    recorder.Attach(*w);
    w->show();
    AddFolders(*w, {FolderFields(tree.root())});
    Find<QCheckBox>(*w, "byteCompareBox")->setChecked(true);
    QSignalSpy comparing(&w->Search(), &twinsift::shell::SearchController::compareStarted);
    Find<QPushButton>(*w, "startSearchButton")->click();
    // The listing is over and the files are being read.
    QTRY_COMPARE(comparing.count(), 1);
    QVERIFY(w->close());
    w.reset();  // no worker may outlive the window
  }

  void marksIgnoreAndValidation() {
    twinsift::testing::TempTree tree;
    // Group 1: three copies of 1,000 bytes; group 2: two copies of 3,000 bytes.
    const std::string a(1000, 'a'), b(3000, 'b');
    tree.Write("a1", a);
    tree.Write("a2", a);
    tree.Write("a3", a);
    tree.Write("b1", b);
    tree.Write("b2", b);
    MainWindow w;
    Recorder recorder;
    recorder.Attach(w);
    w.show();
    AddFolders(w, {FolderFields(tree.root())});
    Find<QPushButton>(w, "startSearchButton")->click();
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    auto* list = w.ResultList();
    auto* rows = list->Model();
    QCOMPARE(rows->rowCount(), 5);

    Find<QAction>(w, "markAllAction")->trigger();
    QCOMPARE(w.StatusText(0), QStringLiteral("5 marked of 5 total files (8.79 KB)"));
    for (bool marked : rows->Marks()) QVERIFY(marked);
    Find<QAction>(w, "invertMarksAction")->trigger();
    QCOMPARE(w.StatusText(0), QStringLiteral("0 marked of 5 total files (0 bytes)"));
    // A click on one check box marks its record.
    rows->setData(rows->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    QCOMPARE(w.StatusText(0), QStringLiteral("1 marked of 5 total files (1,000 bytes)"));
    QVERIFY(rows->Marks()[static_cast<std::size_t>(rows->RecordIndex(0))]);

    // Ignore removes the marked row; the record stays, unmarked, and the others keep theirs.
    const auto removed_index = rows->RecordIndex(0);
    Find<QAction>(w, "ignoreMarkedAction")->trigger();
    QCOMPARE(rows->rowCount(), 4);
    QCOMPARE(w.StatusText(0), QStringLiteral("0 marked of 4 total files (0 bytes)"));
    QVERIFY(!rows->Marks()[static_cast<std::size_t>(removed_index)]);
    for (int r = 0; r < 4; ++r) QVERIFY(rows->RecordIndex(r) != removed_index);

    // Validate group 1 after one of its files changed on disk.
    int reference = -1, changed = -1, other = -1;
    for (int r = 0; r < rows->rowCount(); ++r) {
      if (rows->Record(r).group != 1) continue;
      (reference < 0 ? reference : changed < 0 ? changed : other) = r;
    }
    QVERIFY(reference >= 0 && changed >= 0);
    const auto& rc = rows->Record(changed);
    tree.Write((rc.Path()).substr(tree.root().size() + 1), std::string(1000, 'x'));
    list->setCurrentIndex(rows->index(reference, 0));
    Find<QAction>(w, "validateGroupAction")->trigger();
    // The comparison runs beside the window, which answers meanwhile.
    QCOMPARE(rows->Code(reference), std::uint8_t{twinsift::results::kReference});
    QTRY_COMPARE(rows->Code(changed), std::uint8_t{twinsift::results::kDiffers});
    if (other >= 0) QTRY_COMPARE(rows->Code(other), std::uint8_t{twinsift::results::kIdentical});
    for (int r = 0; r < rows->rowCount(); ++r) {
      if (rows->Record(r).group != 1) QCOMPARE(rows->Code(r), std::uint8_t{0});
    }
    QCOMPARE(rows->data(rows->index(changed, 3), Qt::ForegroundRole).value<QColor>(),
             rows->Colours().differs);

    // Export asks for a file; cancelled, it says and writes nothing.
    const auto messages_before = recorder.messages.size();
    int export_asked = 0;
    twinsift::testing::Scripted(w).askExportFile = [&export_asked](QString*) {
      ++export_asked;
      return QString();
    };
    Find<QAction>(w, "exportAction")->trigger();
    QCOMPARE(export_asked, 1);
    QCOMPARE(recorder.messages.size(), messages_before);
    Find<QAction>(w, "markByRuleAction")->trigger();
    QVERIFY(recorder.dialogs.last().startsWith(QStringLiteral("Mark by Rule")));
    // The pop-up menu holds every command and two separators.
    QCOMPARE(list->actions().size(), 19);
  }

  void screenSaverAndSoundFollowTheRun() {
    struct FakeSaver : twinsift::shell::ScreenSaverControl {
      QStringList* calls;
      explicit FakeSaver(QStringList* c) : calls(c) {}
      void Inhibit() override { *calls << QStringLiteral("inhibit"); }
      void Release() override { *calls << QStringLiteral("release"); }
    };
    twinsift::testing::TempTree tree;
    for (int i = 0; i < 20; ++i) tree.Write("d/" + std::to_string(i), "same");
    struct Case {
      const char* name;
      bool stop;
      bool disable_saver;
      QStringList calls;
      int sounds;
    };
    const Case cases[] = {
        {"completed", false, true, {QStringLiteral("inhibit"), QStringLiteral("release")}, 1},
        {"stopped", true, true, {QStringLiteral("inhibit"), QStringLiteral("release")}, 0},
        {"option off", false, false, {QStringLiteral("release")}, 1},
    };
    for (const Case& c : cases) {
      MainWindow w;
      Recorder recorder;
      recorder.Attach(w);
      QStringList calls;
      int sounds = 0;
      w.screenSaver = std::make_unique<FakeSaver>(&calls);
      twinsift::testing::Scripted(w).playCompletionSound = [&] { ++sounds; };
      w.Options().DisableScreenSaver = c.disable_saver;
      AddFolders(w, {FolderFields(tree.root())});
      Find<QPushButton>(w, "startSearchButton")->click();
      if (c.stop) Find<QToolButton>(w, "stopButton")->click();
      QTRY_VERIFY(w.StatusText(0).startsWith(QStringLiteral("Search ")) && !w.Search().Running());
      QCOMPARE(calls, c.calls);
      QCOMPARE(sounds, c.sounds);
    }
  }

  void previewFollowsTheSwitch() {
    twinsift::testing::TempTree tree;
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(QString::fromStdString(tree.Path("a.png"))));
    std::filesystem::copy_file(tree.Path("a.png"), tree.Path("b.png"));
    MainWindow w;
    Recorder recorder;
    recorder.Attach(w);
    w.show();
    AddFolders(w, {FolderFields(tree.root())});
    Find<QPushButton>(w, "startSearchButton")->click();
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    auto* list = w.ResultList();
    list->setCurrentIndex(list->model()->index(0, 2));
    emit list->clicked(list->currentIndex());
    QVERIFY(!w.ImageViewer()->isVisible());  // the switch is off
    Find<QCheckBox>(w, "imagePreviewBox")->setChecked(true);
    emit list->clicked(list->currentIndex());
    QTRY_VERIFY_WITH_TIMEOUT(w.ImageViewer()->isVisible(), 5000);
    QCOMPARE(w.ImageViewer()->windowTitle(), QStringLiteral("Image Viewer - a.png"));
    Find<QCheckBox>(w, "imagePreviewBox")->setChecked(false);
    QVERIFY(!w.ImageViewer()->isVisible());
  }

  // Every search reads the installation's key, making it the first time; a key that cannot be
  // kept costs nothing but its use in later runs, so the search goes on without a word.
  void searchLoadsTheHashKey() {
    twinsift::testing::TempTree tree;
    tree.Write("a", "same");
    tree.Write("b", "same");
    twinsift::testing::TempTree config;
    struct Case {
      const char* name;
      std::string config_home;
      bool kept;
    };
    const Case cases[] = {
        {"kept", config.root(), true},
        {"settings folder is a file", config.Write("not-a-folder", "x"), false},
    };
    for (const Case& c : cases) {
      twinsift::testing::ScopedEnv home("XDG_CONFIG_HOME", c.config_home);
      const std::string key_file = c.config_home + "/twinsift/content-hash-key";
      MainWindow w;
      Recorder recorder;
      recorder.Attach(w);
      std::string first_key;
      for (int search = 0; search < 2; ++search) {
        Find<QToolButton>(w, "newSearchButton")->click();  // New Search
        AddFolders(w, {FolderFields(tree.root())});
        Find<QPushButton>(w, "startSearchButton")->click();
        QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
        QCOMPARE(w.Records().size(), std::size_t{2});
        QVERIFY2(std::filesystem::exists(key_file) == c.kept, c.name);
        if (!c.kept) continue;
        QCOMPARE(std::filesystem::file_size(key_file), std::uintmax_t{16});
        QCOMPARE(std::filesystem::status(key_file).permissions() & std::filesystem::perms::all,
                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::ifstream in(key_file, std::ios::binary);
        const std::string key((std::istreambuf_iterator<char>(in)), {});
        if (search == 0) first_key = key;
        QVERIFY2(key == first_key, "the second search made a new key");
      }
      QVERIFY2(recorder.messages.isEmpty(), c.name);
      QCOMPARE(recorder.dialogs.size(), 2);
    }
  }

  // A key others could read is replaced, which makes every remembered checksum useless: the
  // status says so once, and the next search finds the new key good.
  void hashKeyOthersCouldReadIsReplacedAndSaidSo() {
    twinsift::testing::TempTree tree;
    tree.Write("a", "same");
    tree.Write("b", "same");
    twinsift::testing::TempTree config;
    twinsift::testing::ScopedEnv home("XDG_CONFIG_HOME", config.root());
    const std::string key_file = config.Write("twinsift/content-hash-key", std::string(16, 'k'));
    std::filesystem::permissions(key_file, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write |
                                               std::filesystem::perms::others_read);
    MainWindow w;
    Recorder recorder;
    recorder.Attach(w);
    for (const char* status : {"Search Completed. A new hash key was made.", "Search Completed."}) {
      Find<QToolButton>(w, "newSearchButton")->click();  // New Search
      AddFolders(w, {FolderFields(tree.root())});
      Find<QPushButton>(w, "startSearchButton")->click();
      QTRY_VERIFY(w.StatusText(0).startsWith(QStringLiteral("Search Completed.")));
      QCOMPARE(w.StatusText(0), QString::fromLatin1(status));
      QCOMPARE(w.Records().size(), std::size_t{2});
    }
    QCOMPARE(std::filesystem::status(key_file).permissions() & std::filesystem::perms::all,
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ifstream in(key_file, std::ios::binary);
    const std::string key((std::istreambuf_iterator<char>(in)), {});
    QCOMPARE(key.size(), std::size_t{16});
    QVERIFY(key != std::string(16, 'k'));
  }

  void rememberChecksumsOption() {
    twinsift::testing::TempTree tree;
    tree.Write("a", "same");
    tree.Write("b", "same");
    twinsift::testing::TempTree cache;
    const struct {
      const char* name;
      std::string cache_home;
      bool remember;
      const char* status;
    } cases[] = {
        {"on", cache.Path("on"), true, "Search Completed."},
        {"off", cache.Path("off"), false, "Search Completed."},
        {"cache folder is a file", cache.Write("file", "x"), true,
         "Search Completed. Checksums were not remembered."},
    };
    for (const auto& c : cases) {
      twinsift::testing::ScopedEnv home("XDG_CACHE_HOME", c.cache_home);
      MainWindow w;
      Recorder recorder;
      recorder.Attach(w);
      w.Options().RememberChecksums = c.remember;
      Find<QToolButton>(w, "newSearchButton")->click();  // New Search
      AddFolders(w, {FolderFields(tree.root())});
      Find<QPushButton>(w, "startSearchButton")->click();
      QTRY_VERIFY(w.StatusText(0).startsWith(QStringLiteral("Search Completed.")));
      QCOMPARE(w.StatusText(0), QString::fromLatin1(c.status));
      QCOMPARE(w.Records().size(), std::size_t{2});
      QVERIFY2(std::filesystem::exists(c.cache_home + "/twinsift/hashes.sqlite") ==
                   (c.remember && c.cache_home != cache.Path("file")),
               c.name);
    }
  }

  // The Options dialog's trash box: off, the trash is left out and named; on, it is searched,
  // yet its copy is never the one kept. The choice is kept with the other options.
  void searchTrashOption() {
    twinsift::testing::TempTree tree;
    tree.Write("home/docs/a.txt", "same bytes");
    tree.Write("home/data/Trash/files/a.txt", "same bytes");
    twinsift::testing::ScopedEnv data_home("XDG_DATA_HOME", tree.Path("home/data"));
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("trash.conf")), QSettings::IniFormat);
    {
      MainWindow w;
      w.RememberWith(&settings);
      w.show();
      Recorder recorder;
      recorder.Attach(w);
      QVERIFY(!w.Options().SearchTrash);
      AddFolders(w, {FolderFields(tree.Path("home"))});
      Find<QPushButton>(w, "startSearchButton")->click();
      QTRY_VERIFY(w.StatusText(0).startsWith(QStringLiteral("Search Completed.")));
      QVERIFY(w.Records().empty());
      QVERIFY2(recorder.dialogs.join(u'\n').contains(QStringLiteral("not checked")),
               qPrintable(recorder.dialogs.join(u'\n')));

      bool was_off = false;
      recorder.whileShown = [&](QDialog& d) {
        auto* box = d.findChild<QCheckBox*>(QStringLiteral("searchTrashBox"));
        if (box == nullptr) return;
        was_off = !box->isChecked();
        // On the tick box itself, where a user clicks: the row is wider than its text.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
      };
      Find<QAction>(w, "optionsAction")->trigger();
      recorder.whileShown = nullptr;
      QVERIFY(was_off);
      QVERIFY(w.Options().SearchTrash);

      Find<QToolButton>(w, "newSearchButton")->click();
      AddFolders(w, {FolderFields(tree.Path("home"))});
      Find<QPushButton>(w, "startSearchButton")->click();
      QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
      QCOMPARE(w.Records().size(), std::size_t{2});
      const std::vector<twinsift::fileops::Group> groups = twinsift::fileops::GroupsOf(w.Records());
      QCOMPARE(groups.size(), std::size_t{1});
      for (const char* rule : {"first", "oldest", "newest", "shortest-path", "longest-path"}) {
        const std::size_t kept =
            twinsift::fileops::KeptIndex(groups[0], *twinsift::fileops::ParseKeepRule(rule));
        QCOMPARE(QString::fromStdString(groups[0].files[kept].path),
                 QString::fromStdString(tree.Path("home/docs/a.txt")));
      }
      w.close();
    }
    QVERIFY(twinsift::shell::LoadRemembered(settings).options.SearchTrash);
    MainWindow again;
    again.RememberWith(&settings);
    QVERIFY(again.Options().SearchTrash);
  }

  void resizeScalesColumns() {
    MainWindow w;
    w.show();
    w.resize(1280 - (w.frameGeometry().width() - w.width()), 700);
    QTRY_COMPARE(Find<QTableView>(w, "folderList")->columnWidth(0), 600);
    QCOMPARE(w.ResultList()->columnWidth(0), 376);
  }

  // 1366 x 768 at 125 % and 1400 x 1000 at 200 % leave these many logical pixels; a desktop
  // panel, the title bar and the borders take their share. The window fits, and what it holds
  // is laid out whole rather than cut.
  void fitsSmallScreens_data() {
    QTest::addColumn<QSize>("screen");
    QTest::newRow("1366x768 at 125 %") << QSize(1093, 614);
    QTest::newRow("1400x1000 at 200 %") << QSize(700, 500);
  }
  void fitsSmallScreens() {
    QFETCH(QSize, screen);
    const QSize room = screen - QSize(2 * 4, 32 + 4 + 36);
    MainWindow w;
    w.show();
    QVERIFY2(w.minimumSizeHint().width() <= room.width() &&
                 w.minimumSizeHint().height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2")
                            .arg(w.minimumSizeHint().width())
                            .arg(w.minimumSizeHint().height())));
    w.resize(room);
    QTRY_COMPARE(w.size(), room);
    for (int page = 0; page < 2; ++page) {
      Find<QTabWidget>(w, "pages")->setCurrentIndex(page);
      QWidget* shown = Find<QTabWidget>(w, "pages")->currentWidget();
      QTRY_VERIFY(shown->isVisible());
      QVERIFY(shown->width() >= shown->minimumSizeHint().width());
      QVERIFY(shown->height() >= shown->minimumSizeHint().height());
    }
    // The big button and a few rows of each list stay in view.
    Find<QTabWidget>(w, "pages")->setCurrentIndex(0);
    auto* start = Find<QPushButton>(w, "startSearchButton");
    QTRY_VERIFY(start->isVisible());
    QVERIFY(w.rect().contains(QRect(start->mapTo(&w, QPoint(0, 0)), start->size())));
    QVERIFY(Find<QTableView>(w, "folderList")->height() >= 100);
    QVERIFY(Find<QLabel>(w, "messagePanel")->width() >= 120);
    // The search options stay on the toolbar, not behind its overflow button.
    for (const char* name : {"hiddenFilesBox", "protectSystemBox", "byteCompareBox"}) {
      auto* box = Find<QCheckBox>(w, name);
      QVERIFY2(box->isVisible(), name);
      QVERIFY2(w.rect().contains(QRect(box->mapTo(&w, QPoint(0, 0)), box->size())), name);
    }
  }

  // With nothing remembered the window opens centred on its screen, no larger than the screen.
  void opensCentredTheFirstTime() {
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("w.conf")), QSettings::IniFormat);
    MainWindow w;
    w.RememberWith(&settings);
    w.show();
    const QRect available = w.screen()->availableGeometry();
    QVERIFY(available.contains(w.geometry()));
    QVERIFY(qAbs(w.geometry().center().x() - available.center().x()) <= 1);
    // The title bar above the client area is allowed for.
    QVERIFY(qAbs(w.geometry().center().y() - available.center().y()) <= 20);
    QVERIFY(w.width() >= 700 && w.height() >= 500);

    // Afterwards it opens where it was left.
    w.setGeometry(40, 50, 720, 480);
    QTRY_COMPARE(w.geometry(), QRect(40, 50, 720, 480));
    QVERIFY(w.close());
    MainWindow again;
    again.RememberWith(&settings);
    again.show();
    QTRY_COMPARE(again.geometry(), QRect(40, 50, 720, 480));
  }

  // Paths get the room in the criteria list, and a date with its time is never cut.
  void longTextsFit_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("default") << 0;
    QTest::newRow("narrow") << 700;
  }
  void longTextsFit() {
    QFETCH(int, width);
    MainWindow w;
    w.show();
    if (width > 0) w.resize(width, 500);
    auto* folders = Find<QTableView>(w, "folderList");
    QTRY_VERIFY(folders->columnWidth(0) > folders->columnWidth(2));
    QCOMPARE(folders->model()->headerData(2, Qt::Horizontal).toString(),
             QStringLiteral("File Type"));
    auto* results = w.ResultList();
    auto* model = w.ResultList()->Model();
    const int needed = results->fontMetrics().horizontalAdvance(model->WidestModifiedText());
    QVERIFY2(results->columnWidth(4) >= needed + 8,
             qPrintable(QStringLiteral("%1 < %2").arg(results->columnWidth(4)).arg(needed)));
    // Wider than any date of these months and hours.
    for (const QDateTime& when : {QDateTime(QDate(2025, 1, 1), QTime(1, 1, 1)),
                                  QDateTime(QDate(2024, 11, 30), QTime(23, 44, 44))}) {
      QVERIFY(results->fontMetrics().horizontalAdvance(
                  model->ModifiedText(when.date(), when.time())) <= needed);
    }
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
