// Every file action run to its end as a person runs it: real dialogs and message boxes, each
// answered only once Qt lets the person reach it, by clicks and keys given to its window as
// the window system gives them. Runs under a real X server (xvfb-run) in CI.
#include <fcntl.h>
#include <sys/stat.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "find_child.h"
#include "modal_answers.h"
#include "results/result_model.h"
#include "shell/main_window.h"
#include "temp_tree.h"

using twinsift::shell::MainWindow;
using twinsift::testing::ClickAsPerson;
using twinsift::testing::FindChild;
using twinsift::testing::KeyAsPerson;
using twinsift::testing::ModalAnswers;
using Step = ModalAnswers::Step;

namespace {

// Four groups; the search keeps the first file of each (folder a) by the rule "first".
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"a/one.txt", std::string(100, '1')},   {"b/one.txt", std::string(100, '1')},
    {"a/two.bin", std::string(2000, '2')},  {"b/two.bin", std::string(2000, '2')},
    {"c/two.bin", std::string(2000, '2')},  {"a/four.dat", std::string(4000, '4')},
    {"b/four.dat", std::string(4000, '4')},
};

// Rewrites a file in place with other bytes of the same size, its time put back: only its
// bytes and change time tell.
void RewriteInPlace(const std::string& path) {
  struct stat before {};
  QVERIFY(::stat(path.c_str(), &before) == 0);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0);
    f.put('X');
  }
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  QVERIFY(::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0);
}

// Ticks or unticks a box as a person does, by clicking it when it is not as wanted.
void SetBox(QWidget* dialog, const char* name, bool checked) {
  auto* box = FindChild<QAbstractButton>(*dialog, name);
  if (box->isChecked() != checked) ClickAsPerson(box);
  QVERIFY(box->isChecked() == checked);
}

// Opens a menu of the menu bar and chooses an item, both by clicks.
void ChooseFromMenu(MainWindow& w, const QString& menu_title, const QString& item) {
  QMenuBar* bar = w.menuBar();
  QAction* menu_action = nullptr;
  for (QAction* a : bar->actions()) {
    if (a->text().remove(QLatin1Char('&')) == menu_title) menu_action = a;
  }
  QVERIFY(menu_action != nullptr);
  const QPoint at = bar->mapTo(&w, bar->actionGeometry(menu_action).center());
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  QMenu* menu = menu_action->menu();
  QTRY_VERIFY(menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed());
  for (QAction* a : menu->actions()) {
    if (a->text().remove(QLatin1Char('&')) == item) {
      QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        menu->actionGeometry(a).center());
      return;
    }
  }
  QFAIL(qPrintable(QStringLiteral("no item %1").arg(item)));
}

QStringList ListedPaths(const MainWindow& w, const std::string& root) {
  QStringList paths;
  const auto* model = w.ResultList()->Model();
  for (int row = 0; row < model->rowCount(); ++row) {
    const auto& r = model->Record(row);
    paths << QString::fromStdString((r.Path()).substr(root.size() + 1));
  }
  paths.sort();
  return paths;
}

int RowOf(const MainWindow& w, const std::string& path) {
  const auto* model = w.ResultList()->Model();
  for (int row = 0; row < model->rowCount(); ++row) {
    const auto& r = model->Record(row);
    if (r.Path() == path) return row;
  }
  return -1;
}

}  // namespace

class ActionsByHandTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<twinsift::testing::TempTree> tree_;
  std::unique_ptr<twinsift::testing::TempTree> data_home_;
  std::unique_ptr<MainWindow> w_;

  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(tree_->Path(relative));
  }

  // The window searched the tree, its summary answered, and every file marked (Ctrl+A).
  void SearchAndMarkAll(QSettings* settings = nullptr) {
    tree_ = std::make_unique<twinsift::testing::TempTree>();
    for (const auto& [path, content] : kFiles) tree_->Write(path, content);
    w_ = std::make_unique<MainWindow>();
    if (settings != nullptr) w_->RememberWith(settings);
    w_->UseFolders({tree_->root()});
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    w_->activateWindow();
    ModalAnswers summary;
    summary.Then({QStringLiteral("Twinsift Search Result"), QStringLiteral("OK")});
    ClickAsPerson(FindChild<QPushButton>(*w_, "startSearchButton"));
    QTRY_VERIFY_WITH_TIMEOUT(summary.AllAnswered(), 10000);
    QTRY_COMPARE(w_->StatusText(0), QStringLiteral("Search Completed."));
    QCOMPARE(w_->ResultList()->Model()->rowCount(), 7);
    w_->activateWindow();
    w_->ResultList()->setFocus();
    KeyAsPerson(w_.get(), Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(w_->ResultList()->Model()->Statistics().marked, 7);
  }

 private slots:
  void init() {
    data_home_ = std::make_unique<twinsift::testing::TempTree>();
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_home_->root()));
  }
  void cleanup() {
    w_.reset();
    qunsetenv("XDG_DATA_HOME");
  }

  // Delete to the trash with every question asked, after the disk changed behind the
  // program's back: one copy is gone, one rewritten in place. The gone file is refused, the
  // next question answered after more than a second, then "Yes to All", and the changed file
  // refused with "Skip All". Every window takes its click, the last one closes, and the list
  // is then exactly the disk: the trashed and the gone files left it, with the groups left
  // with one file, and the changed file stays in the "differs" colour with its reason.
  void trashWithEveryQuestion() {
    SearchAndMarkAll();
    std::filesystem::remove(tree_->Path("b/one.txt"));
    RewriteInPlace(tree_->Path("b/four.dat"));
    ModalAnswers answers;
    answers
        .Then({QStringLiteral("WARNING"), QStringLiteral("okButton"), 0,
               [](QWidget* d) {
                 SetBox(d, "yesToAllBox", false);
                 SetBox(d, "trashRadio", true);
               }})
        .Then({QStringLiteral("Keep One in Each"), QStringLiteral("keepOneButton")})
        .Then({QStringLiteral("gone since the search"), QStringLiteral("Skip")})
        .Then({QStringLiteral("Move to Trash this file?"), QStringLiteral("Yes"), 1200})
        .Then({QStringLiteral("Move to Trash this file?"), QStringLiteral("Yes to All")})
        .Then({QStringLiteral("was not acted on"), QStringLiteral("Skip All"), 1200})
        .Then({QStringLiteral("moved to the trash"), QStringLiteral("OK")});
    KeyAsPerson(w_.get(), Qt::Key_Delete);
    QTRY_VERIFY2_WITH_TIMEOUT(answers.AllAnswered(), qPrintable(answers.unexpected), 15000);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    // No window stood in the way of the one the person had to answer.
    QCOMPARE(answers.unexpected, QString());
    for (const char* gone : {"b/two.bin", "c/two.bin"}) QVERIFY2(!Exists(gone), gone);
    for (const char* kept : {"a/one.txt", "a/two.bin", "a/four.dat", "b/four.dat"})
      QVERIFY2(Exists(kept), kept);
    QVERIFY(std::filesystem::exists(data_home_->Path("Trash/files/two.bin")));
    QVERIFY2(answers.seen.last().startsWith(QStringLiteral("Twinsift\n2 files moved to the trash")),
             qPrintable(answers.seen.last()));
    QCOMPARE(ListedPaths(*w_, tree_->root()),
             (QStringList{QStringLiteral("a/four.dat"), QStringLiteral("b/four.dat")}));
    const int changed = RowOf(*w_, tree_->Path("b/four.dat"));
    QCOMPARE(int(w_->ResultList()->Model()->Code(changed)), int(twinsift::results::kDiffers));
    QVERIFY(w_->ResultList()
                ->Model()
                ->data(w_->ResultList()->Model()->index(changed, 0), Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("differs from its kept copy")));
  }

  // What the Move dialog opens on: nothing the person did not choose, never "Yes to All", and
  // the folder of the last Move or Copy, kept across a restart and offered even when gone.
  void moveDialogOpenings() {
    QTemporaryDir settings_dir;
    QVERIFY(settings_dir.isValid());
    const QString settings_file = settings_dir.filePath(QStringLiteral("twinsift.conf"));
    auto settings = std::make_unique<QSettings>(settings_file, QSettings::IniFormat);
    SearchAndMarkAll(settings.get());
    twinsift::testing::TempTree destination;
    const QString folder = QString::fromStdString(destination.Path("copies"));
    std::filesystem::create_directory(destination.Path("copies"));

    struct Opening {
      QString box;
      bool ok_enabled = false;
      bool yes_to_all = true;
    };
    // Opens Move by its key, notes what it shows, and answers by the button given (and, for
    // OK on a missing folder, the question that follows).
    auto open_move = [&](const QString& button, const QString& then = {}) {
      Opening seen;
      ModalAnswers answers;
      answers.Then({QStringLiteral("Move Files to"), button, 0, [&](QWidget* d) {
                      seen.box = FindChild<QLineEdit>(*d, "destinationEdit")->text();
                      seen.ok_enabled = FindChild<QPushButton>(*d, "okButton")->isEnabled();
                      seen.yes_to_all = FindChild<QCheckBox>(*d, "yesToAllBox")->isChecked();
                    }});
      if (!then.isEmpty()) {
        answers.Then({QStringLiteral("does not exist. Create it?"), then})
            .Then({QStringLiteral("Move Files to"), QStringLiteral("cancelButton")});
      }
      w_->activateWindow();
      KeyAsPerson(w_.get(), Qt::Key_V, Qt::ControlModifier);
      [&] { QTRY_VERIFY2_WITH_TIMEOUT(answers.AllAnswered(), qPrintable(answers.unexpected), 10000); }();
      return seen;
    };

    // First use: an empty box and OK waiting for a folder.
    Opening first = open_move(QStringLiteral("cancelButton"));
    QCOMPARE(first.box, QString());
    QVERIFY(!first.ok_enabled);
    QVERIFY(!first.yes_to_all);

    // A Copy with "Yes to All" ticked: the next Move offers its folder, asking again.
    ModalAnswers copy;
    copy.Then({QStringLiteral("Copying Files to"), QStringLiteral("okButton"), 0,
               [&](QWidget* d) {
                 QTest::keyClicks(FindChild<QLineEdit>(*d, "destinationEdit"), folder);
                 SetBox(d, "yesToAllBox", true);
               }})
        .Then({QStringLiteral("files copied"), QStringLiteral("OK")});
    KeyAsPerson(w_.get(), Qt::Key_C, Qt::ControlModifier);
    QTRY_VERIFY2_WITH_TIMEOUT(copy.AllAnswered(), qPrintable(copy.unexpected), 10000);
    // Files copied are no longer marked: mark them again for the Move.
    KeyAsPerson(w_.get(), Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(w_->ResultList()->Model()->Statistics().marked, 7);
    Opening after_copy = open_move(QStringLiteral("cancelButton"));
    QCOMPARE(after_copy.box, folder);
    QVERIFY(after_copy.ok_enabled);
    QVERIFY(!after_copy.yes_to_all);

    // The process ends without a clean quit; the next one offers the same folder.
    w_.reset();
    settings = std::make_unique<QSettings>(settings_file, QSettings::IniFormat);
    SearchAndMarkAll(settings.get());
    Opening after_restart = open_move(QStringLiteral("cancelButton"));
    QCOMPARE(after_restart.box, folder);
    QVERIFY(!after_restart.yes_to_all);

    // The folder is gone: it is still shown, and OK asks before making it again.
    std::filesystem::remove_all(destination.Path("copies"));
    Opening gone = open_move(QStringLiteral("okButton"), QStringLiteral("No"));
    QCOMPARE(gone.box, folder);
    QVERIFY(!std::filesystem::exists(destination.Path("copies")));
    // Nothing moved.
    for (const auto& [path, content] : kFiles) QVERIFY2(Exists(path), path.c_str());
  }

  // A move into a folder the files leave is refused in a message box before any file is
  // touched, and the list stays as it was.
  void moveIntoItsOwnFolderIsRefused() {
    SearchAndMarkAll();
    const QString own = QString::fromStdString(tree_->Path("b"));
    ModalAnswers answers;
    answers
        .Then({QStringLiteral("Move Files to"), QStringLiteral("okButton"), 0,
               [&](QWidget* d) {
                 QTest::keyClicks(FindChild<QLineEdit>(*d, "destinationEdit"), own);
               }})
        .Then({QStringLiteral("a folder the files are moved from"), QStringLiteral("OK")});
    KeyAsPerson(w_.get(), Qt::Key_V, Qt::ControlModifier);
    QTRY_VERIFY2_WITH_TIMEOUT(answers.AllAnswered(), qPrintable(answers.unexpected), 10000);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(answers.unexpected, QString());
    QVERIFY2(answers.seen.last().contains(QStringLiteral("The files cannot be moved to \"") + own),
             qPrintable(answers.seen.last()));
    for (const auto& [path, content] : kFiles) QVERIFY2(Exists(path), path.c_str());
    QCOMPARE(w_->ResultList()->Model()->rowCount(), 7);
    QCOMPARE(w_->ResultList()->Model()->Statistics().marked, 7);
  }

  // Each action with its own dialog, answered by hand to the end.
  void eachAction_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("delete for good") << "delete";
    QTest::newRow("move") << "move";
    QTest::newRow("copy") << "copy";
    QTest::newRow("hard link") << "link";
  }
  void eachAction() {
    QFETCH(QString, action);
    SearchAndMarkAll();
    RewriteInPlace(tree_->Path("b/four.dat"));
    twinsift::testing::TempTree destination;
    const QString folder = QString::fromStdString(destination.root());
    ModalAnswers answers;
    QString report;
    if (action == QLatin1String("delete")) {
      answers.Then({QStringLiteral("WARNING"), QStringLiteral("okButton"), 0, [](QWidget* d) {
                      SetBox(d, "yesToAllBox", true);
                      SetBox(d, "permanentRadio", true);
                    }});
      report = QStringLiteral("3 files deleted");
    } else if (action == QLatin1String("move") || action == QLatin1String("copy")) {
      answers.Then({action == QLatin1String("move") ? QStringLiteral("Move Files to")
                                                    : QStringLiteral("Copying Files to"),
                    QStringLiteral("okButton"), 0, [&](QWidget* d) {
                      auto* edit = FindChild<QLineEdit>(*d, "destinationEdit");
                      // Nothing is proposed on first use.
                      QCOMPARE(edit->text(), QString());
                      QVERIFY(!FindChild<QPushButton>(*d, "okButton")->isEnabled());
                      QTest::keyClicks(edit, folder);
                      SetBox(d, "yesToAllBox", true);
                    }});
      // A copy takes nothing away, so it copies the changed file too.
      report = action == QLatin1String("move") ? QStringLiteral("3 files moved")
                                               : QStringLiteral("7 files copied");
    } else {
      answers.Then({QStringLiteral("hard link"), QStringLiteral("Yes")});
      report = QStringLiteral("3 files replaced");
    }
    if (action != QLatin1String("copy")) {
      answers.Then({QStringLiteral("Keep One in Each"), QStringLiteral("keepOneButton")})
          .Then({QStringLiteral("was not acted on"), QStringLiteral("Skip")});
    }
    answers.Then({report, QStringLiteral("OK")});
    if (action == QLatin1String("delete")) {
      KeyAsPerson(w_.get(), Qt::Key_Delete);
    } else if (action == QLatin1String("move")) {
      KeyAsPerson(w_.get(), Qt::Key_V, Qt::ControlModifier);
    } else if (action == QLatin1String("copy")) {
      KeyAsPerson(w_.get(), Qt::Key_C, Qt::ControlModifier);
    } else {
      ChooseFromMenu(*w_, QStringLiteral("Action"), QStringLiteral("Replace with Hard Links"));
    }
    QTRY_VERIFY2_WITH_TIMEOUT(answers.AllAnswered(), qPrintable(answers.unexpected), 15000);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    // No window stood in the way of the one the person had to answer.
    QCOMPARE(answers.unexpected, QString());
    QVERIFY2(answers.seen.last().contains(report), qPrintable(answers.seen.last()));
    const bool goes = action == QLatin1String("delete") || action == QLatin1String("move");
    for (const char* other : {"b/one.txt", "b/two.bin", "c/two.bin"}) {
      QCOMPARE(Exists(other), !goes);
    }
    if (action == QLatin1String("move")) {
      QVERIFY(std::filesystem::exists(destination.Path("one.txt")));
    }
    if (action == QLatin1String("link")) {
      struct stat kept {
      }, linked{};
      QVERIFY(::stat(tree_->Path("a/two.bin").c_str(), &kept) == 0);
      QVERIFY(::stat(tree_->Path("c/two.bin").c_str(), &linked) == 0);
      QCOMPARE(kept.st_ino, linked.st_ino);
    }
    // The refused pair is still listed, whatever else left the list.
    const QStringList listed = ListedPaths(*w_, tree_->root());
    QVERIFY(listed.contains(QStringLiteral("b/four.dat")));
    QCOMPARE(int(w_->ResultList()->Model()->Code(RowOf(*w_, tree_->Path("b/four.dat")))),
             int(twinsift::results::kDiffers));
  }
};

QTEST_MAIN(ActionsByHandTest)
#include "actions_by_hand_test.moc"
