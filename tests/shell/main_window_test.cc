// The main window driving real searches over temporary folders, offscreen.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include "shell/main_window.h"
#include "temp_tree.h"

using twinsift::criteria::AddFolderFields;
using twinsift::shell::TCSForm;

namespace {

AddFolderFields FolderFields(const std::string& folder) {
  AddFolderFields f;
  f.folder = QString::fromStdString(folder);
  return f;
}

template <typename T>
T* Find(TCSForm& w, const char* name) {
  T* child = w.findChild<T*>(QLatin1String(name));
  if (child == nullptr) qFatal("no child %s", name);
  return child;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Adds rows through the Add button with the dialog's answers given in advance.
  static void AddFolders(TCSForm& w, const std::vector<AddFolderFields>& answers) {
    std::size_t next = 0;
    w.askForFolder = [&](AddFolderFields* fields) {
      *fields = answers[next++];
      return true;
    };
    for (std::size_t i = 0; i < answers.size(); ++i) Find<QToolButton>(w, "SpeedButton1")->click();
  }

 private slots:
  void startsIdleWithTheLayout() {
    TCSForm w;
    w.show();
    QVERIFY(w.windowTitle().startsWith(QStringLiteral("Twinsift ")));
    QCOMPARE(w.minimumSize(), QSize(980, 650));
    QCOMPARE(Find<QCheckBox>(w, "CheckBox1")->text(), QStringLiteral(" Image \nPreview"));
    QVERIFY(!Find<QCheckBox>(w, "CheckBox2")->isChecked());
    QVERIFY(Find<QCheckBox>(w, "CheckBox3")->isChecked());
    QVERIFY(!Find<QCheckBox>(w, "CheckBox4")->isChecked());
    QVERIFY(Find<QRadioButton>(w, "AnyRadio")->isChecked());
    Find<QRadioButton>(w, "AnyRadio")->click();  // cannot be unchecked
    QVERIFY(Find<QRadioButton>(w, "AnyRadio")->isChecked());
    QCOMPARE(Find<QTabWidget>(w, "PageControl1")->currentIndex(), 0);
    QVERIFY(Find<QToolButton>(w, "ToolButton1")->isEnabled());
    QVERIFY(!Find<QToolButton>(w, "ToolButton2")->isEnabled());
    QVERIFY(!Find<QToolButton>(w, "ToolButton6")->isEnabled());
    QVERIFY(!Find<QMenu>(w, "ArchiveMnu")->isEnabled());
    QVERIFY(!Find<QAction>(w, "MnuCancelSearch")->isEnabled());
    QVERIFY(!Find<QAction>(w, "MnuSaveSessionAs")->isVisible());
    QCOMPARE(Find<QAction>(w, "DeleteMarked")->shortcut(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(Find<QAction>(w, "GroupConfirm")->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    // Shortcuts of a disabled menu must not fire.
    QVERIFY(!Find<QAction>(w, "MarkAllFiles")->isEnabled());
  }

  void startWithoutRowsDoesNothing() {
    TCSForm w;
    Find<QPushButton>(w, "BitBtn1")->click();
    QVERIFY(!w.Run().Running());
    QVERIFY(Find<QGroupBox>(w, "GroupBox1")->isEnabled());
    QVERIFY(Find<QPushButton>(w, "BitBtn1")->isEnabled());
  }

  void addAndRemoveRows() {
    TCSForm w;
    AddFolderFields limited = FolderFields("/data");
    limited.allSizes = false;
    limited.minSize = QStringLiteral("100");
    limited.unit = QStringLiteral("MB");
    AddFolders(w, {FolderFields(" /a "), limited, FolderFields("/c")});
    QCOMPARE(w.RowCount(), 3);
    QCOMPARE(w.Row(0).folder, QStringLiteral(" /a "));
    QCOMPARE(w.Row(1).minSize, QStringLiteral("100MB"));
    QCOMPARE(w.Row(1).maxSize, QStringLiteral("(No Limit)"));
    auto* list = Find<QTableWidget>(w, "FolderListView");
    // Remove with nothing selected does nothing; with one row selected removes exactly it.
    Find<QToolButton>(w, "SpeedButton2")->click();
    QCOMPARE(w.RowCount(), 3);
    list->selectRow(1);
    Find<QToolButton>(w, "SpeedButton2")->click();
    QCOMPARE(w.RowCount(), 2);
    QCOMPARE(w.Row(0).folder, QStringLiteral(" /a "));
    QCOMPARE(w.Row(1).folder, QStringLiteral("/c"));
    // A cancelled dialog adds nothing.
    w.askForFolder = [](AddFolderFields*) { return false; };
    Find<QToolButton>(w, "SpeedButton1")->click();
    QCOMPARE(w.RowCount(), 2);
  }

  void completedSearchShowsResultPage() {
    twinsift::testing::TempTree tree;
    tree.Write("a/one", "same bytes");
    tree.Write("b/two", "same bytes");
    tree.Write("c/three", "other");
    TCSForm w;
    w.show();
    AddFolders(w, {FolderFields(tree.root())});
    Find<QPushButton>(w, "BitBtn1")->click();
    QVERIFY(!Find<QGroupBox>(w, "GroupBox1")->isEnabled());
    QVERIFY(Find<QToolButton>(w, "ToolButton2")->isEnabled());
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    QVERIFY(w.StatusText(2).startsWith(QStringLiteral("Done in ")));
    QCOMPARE(Find<QTabWidget>(w, "PageControl1")->currentIndex(), 1);
    QCOMPARE(w.Run().ResultRcds().size(), std::size_t{2});
    QVERIFY(Find<QToolButton>(w, "ToolButton6")->isEnabled());
    QVERIFY(Find<QMenu>(w, "ActionMnu")->isEnabled());
    QVERIFY(Find<QGroupBox>(w, "GroupBox1")->isEnabled());
    QVERIFY(!Find<QPushButton>(w, "BitBtn1")->isEnabled());  // until New Search
    QVERIFY(!Find<QToolButton>(w, "ToolButton2")->isEnabled());

    Find<QToolButton>(w, "ToolButton1")->click();  // New Search
    QCOMPARE(w.RowCount(), 0);
    QVERIFY(Find<QPushButton>(w, "BitBtn1")->isEnabled());
    QCOMPARE(Find<QTabWidget>(w, "PageControl1")->currentIndex(), 0);
    QCOMPARE(w.StatusText(0), QStringLiteral(" "));
  }

  void searchWithoutDuplicatesLeavesFileCommandsOff() {
    twinsift::testing::TempTree tree;
    tree.Write("x", "1");
    tree.Write("y", "22");
    TCSForm w;
    AddFolders(w, {FolderFields(tree.root())});
    Find<QPushButton>(w, "BitBtn1")->click();
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    QVERIFY(!Find<QToolButton>(w, "ToolButton6")->isEnabled());
    QVERIFY(!Find<QMenu>(w, "MarkMnu")->isEnabled());
    QVERIFY(Find<QToolButton>(w, "ToolButton1")->isEnabled());
    QVERIFY(Find<QAction>(w, "MnuOptions")->isEnabled());
  }

  void stopEndsTheRunCancelled() {
    twinsift::testing::TempTree tree;
    for (int i = 0; i < 30; ++i) tree.Write("d/" + std::to_string(i), "dup");
    TCSForm w;
    AddFolders(w, {FolderFields(tree.root())});
    Find<QPushButton>(w, "BitBtn1")->click();
    Find<QToolButton>(w, "ToolButton2")->click();  // Stop
    QVERIFY(Find<QAction>(w, "MnuOptions")->isEnabled());
    QVERIFY(Find<QGroupBox>(w, "GroupBox1")->isEnabled());
    QVERIFY(!Find<QPushButton>(w, "BitBtn1")->isEnabled());
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Cancelled."));
    QCOMPARE(w.StatusText(2), QString());
    QVERIFY(w.Run().ResultRcds().empty());
    QCOMPARE(Find<QTabWidget>(w, "PageControl1")->currentIndex(), 0);
  }

  void closingDuringASearchIsSafe() {
    twinsift::testing::TempTree tree;
    for (int i = 0; i < 40; ++i) tree.Write("big/" + std::to_string(i), std::string(1 << 20, 'q'));
    auto w = std::make_unique<TCSForm>();
    w->show();
    AddFolders(*w, {FolderFields(tree.root())});
    Find<QCheckBox>(*w, "CheckBox4")->setChecked(true);
    Find<QPushButton>(*w, "BitBtn1")->click();
    QTest::qWait(5);
    QVERIFY(w->close());
    w.reset();  // no worker may outlive the window
  }

  void resizeScalesColumns() {
    TCSForm w;
    w.show();
    w.resize(1280 - (w.frameGeometry().width() - w.width()), 700);
    QTRY_COMPARE(Find<QTableWidget>(w, "FolderListView")->columnWidth(0),
                 w.frameGeometry().width() - 820);
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
