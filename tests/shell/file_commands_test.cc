// The file commands of the result list on real temporary trees, with their dialogs answered by
// the test and the desktop hand-offs recorded instead of started.
#include <sys/stat.h>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <optional>

#include "fileops/action_dialogs.h"
#include "fileops/operation_dialogs.h"
#include "find_child.h"
#include "scripted_prompts.h"
#include "shell/keep_rule_dialog.h"
#include "shell/main_window.h"
#include "temp_tree.h"

using twinsift::shell::MainWindow;
namespace platform = twinsift::platform;

namespace {

// Says yes to everything and counts the questions.
class YesUi : public twinsift::fileops::FileOperationUi {
 public:
  int questions = 0;
  twinsift::fileops::Answer Confirm(const std::string&) override {
    ++questions;
    return twinsift::fileops::Answer::kYes;
  }
  twinsift::fileops::Answer ConfirmMakeFolder(const platform::PathString&) override {
    ++questions;
    return twinsift::fileops::Answer::kYes;
  }
  void ProgressBegin(const std::string&) override {}
  void ProgressUpdate(double) override {}
  void ProgressEnd() override {}
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Paths of the rows the list shows, relative to root.
QStringList ListedPaths(MainWindow& w, const std::string& root) {
  QStringList paths;
  auto* rows = w.ResultList()->Model();
  for (int r = 0; r < rows->rowCount(); ++r) {
    const auto& rec = rows->Record(r);
    paths << QString::fromStdString((rec.Path()).substr(root.size() + 1));
  }
  paths.sort();
  return paths;
}

}  // namespace

class FileCommandsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<twinsift::testing::TempTree> tree_;
  std::unique_ptr<MainWindow> w_;
  QStringList messages_;
  QList<QUrl> opened_;
  // The action's report, and the questions it asked.
  QString summary_;
  QStringList notDone_;
  QStringList confirmed_;  // "path|placed" of each file asked about
  QStringList skipped_;    // "path|reason" of each file the run could not act on
  std::function<twinsift::fileops::Confirmation(const twinsift::fileops::Outcome&)> confirm_;
  // The answer to the question about groups with every copy marked, and what it showed.
  std::optional<twinsift::fileops::WholeGroupsDialog::Answer> wholeGroupsAnswer_;
  QString wholeGroupsList_;
  QString wholeGroupsRule_;
  int reports_ = 0;

  // A searched tree: group 1 = a/x.txt, b/x.txt (10 bytes); group 2 = a/y.bin, c/y.bin.
  void Search() {
    Search({{"a/x.txt", "0123456789"},
            {"b/x.txt", "0123456789"},
            {"a/y.bin", std::string(3000, 'y')},
            {"c/y.bin", std::string(3000, 'y')}});
    QCOMPARE(w_->ResultList()->Model()->rowCount(), 4);
  }
  void Search(const std::vector<std::pair<std::string, std::string>>& files) {
    tree_ = std::make_unique<twinsift::testing::TempTree>();
    for (const auto& [path, content] : files) tree_->Write(path, content);
    w_ = std::make_unique<MainWindow>();
    messages_.clear();
    opened_.clear();
    summary_.clear();
    notDone_.clear();
    confirmed_.clear();
    skipped_.clear();
    confirm_ = nullptr;
    wholeGroupsAnswer_.reset();
    wholeGroupsList_.clear();
    reports_ = 0;
    twinsift::testing::Scripted(*w_).runDialog = [this](QDialog& d) {
      auto* whole = qobject_cast<twinsift::fileops::WholeGroupsDialog*>(&d);
      if (whole == nullptr) return;
      wholeGroupsList_ =
          twinsift::testing::FindChild<QPlainTextEdit>(d, "groupList")->toPlainText();
      wholeGroupsRule_ = twinsift::testing::FindChild<QLabel>(d, "ruleLabel")->text();
      QVERIFY2(wholeGroupsAnswer_.has_value(), "the whole-groups question was not expected");
      using Answer = twinsift::fileops::WholeGroupsDialog::Answer;
      const char* button = *wholeGroupsAnswer_ == Answer::kKeepOne      ? "keepOneButton"
                           : *wholeGroupsAnswer_ == Answer::kSkipGroups ? "skipButton"
                                                                        : "cancelButton";
      twinsift::testing::FindChild<QPushButton>(d, button)->click();
    };
    twinsift::testing::Scripted(*w_).showMessage = [this](QMessageBox::Icon, const QString& text) {
      messages_ << text;
    };
    twinsift::testing::Scripted(*w_).openUrl = [this](const QUrl& url) { opened_ << url; };
    w_->operationUi = std::make_unique<YesUi>();
    twinsift::testing::Scripted(*w_).askOnSkip = [this](twinsift::fileops::ActionKind,
                                                        const twinsift::fileops::Outcome& o) {
      skipped_ << QString::fromStdString(o.path + "|" + o.reason);
      return twinsift::fileops::ErrorChoice::kSkip;
    };
    twinsift::testing::Scripted(*w_).askConfirm = [this](twinsift::fileops::ActionKind,
                                                         const twinsift::fileops::Outcome& o) {
      confirmed_ << QString::fromStdString(o.path + "|" + o.placed);
      return confirm_ ? confirm_(o) : twinsift::fileops::Confirmation::kYes;
    };
    twinsift::testing::Scripted(*w_).askToProceed = [](const QString&) { return true; };
    twinsift::testing::Scripted(*w_).showReport = [this](const QString& summary,
                                                         const QStringList& not_done) {
      ++reports_;
      summary_ = summary;
      notDone_ = not_done;
    };
    w_->UseFolders({tree_->root()});
    twinsift::testing::FindChild<QPushButton>(*w_, "startSearchButton")->click();
    QTRY_COMPARE(w_->StatusText(0), QStringLiteral("Search Completed."));
  }
  // Checks the rows whose path ends with one of the suffixes.
  void Mark(const QStringList& suffixes) {
    auto* rows = w_->ResultList()->Model();
    for (int r = 0; r < rows->rowCount(); ++r) {
      const auto& rec = rows->Record(r);
      const QString path = QString::fromStdString(rec.Path());
      for (const QString& s : suffixes) {
        if (path.endsWith(s)) rows->SetChecked(r, true);
      }
    }
  }
  void Focus(const QString& suffix) {
    auto* rows = w_->ResultList()->Model();
    for (int r = 0; r < rows->rowCount(); ++r) {
      const auto& rec = rows->Record(r);
      if (QString::fromStdString(rec.Path()).endsWith(suffix)) {
        w_->ResultList()->setCurrentIndex(rows->index(r, 0));
      }
    }
  }
  void Trigger(const char* action) {
    twinsift::testing::FindChild<QAction>(*w_, action)->trigger();
  }
  bool Exists(const std::string& relative) const {
    return std::filesystem::exists(tree_->Path(relative));
  }
  void DeleteForGood(bool yes_to_all = true) {
    twinsift::testing::Scripted(*w_).askDeleteOptions =
        [yes_to_all](twinsift::fileops::DeleteOptions* o) {
          *o = {};
          o->DeletePermanently = true;
          o->YesToAll = yes_to_all;
          return true;
        };
  }

 private slots:
  void nothingMarked() {
    Search();
    for (const char* action :
         {"deleteAction", "moveAction", "copyAction", "linkAction", "reflinkAction"}) {
      Trigger(action);
    }
    QCOMPARE(messages_, QStringList(5, QStringLiteral("No marked file(s).")));
  }

  // Mark All and Delete over several groups: one copy of each stays on disk, and the list ends
  // up showing exactly the files that are there and still have a twin.
  void markAllDeleteKeepsOnePerGroupAndListFollowsDisk() {
    Search({{"a/one.txt", "one"},
            {"b/one.txt", "one"},
            {"c/one.txt", "one"},
            {"a/two.bin", std::string(3000, '2')},
            {"b/two.bin", std::string(3000, '2')},
            {"a/three.dat", "three"},
            {"c/three.dat", "three"},
            {"c/deep/three.dat", "three"}});
    QCOMPARE(w_->ResultList()->Model()->rowCount(), 8);
    // Changed after the search: the run must leave it, and it stays listed with its mark.
    tree_->Write("c/deep/three.dat", "THREE");
    Trigger("markAllAction");
    DeleteForGood();
    wholeGroupsAnswer_ = twinsift::fileops::WholeGroupsDialog::Answer::kKeepOne;
    Trigger("deleteAction");

    QCOMPARE(wholeGroupsList_.count(QLatin1Char('\n')), 2);  // three groups, one line each
    QVERIFY(wholeGroupsRule_.contains(QStringLiteral("the first file in search order")));
    // First in search order is path order within a group.
    for (const char* kept : {"a/one.txt", "a/two.bin", "a/three.dat", "c/deep/three.dat"}) {
      QVERIFY2(Exists(kept), kept);
    }
    for (const char* gone : {"b/one.txt", "c/one.txt", "b/two.bin", "c/three.dat"}) {
      QVERIFY2(!Exists(gone), gone);
    }
    QCOMPARE(skipped_.size(), 1);
    QVERIFY(skipped_[0].endsWith(QStringLiteral("c/deep/three.dat|changed since the search")));
    QVERIFY2(summary_.startsWith(QStringLiteral("4 files deleted for good")), qPrintable(summary_));
    QVERIFY(summary_.endsWith(QStringLiteral("1 skipped: changed since the search")));
    QCOMPARE(notDone_.size(), 1);
    QVERIFY(notDone_[0].contains(QStringLiteral("c/deep/three.dat")));
    // Groups of one left the list; the changed file and its kept twin are still both there.
    QCOMPARE(ListedPaths(*w_, tree_->root()),
             (QStringList{QStringLiteral("a/three.dat"), QStringLiteral("c/deep/three.dat")}));
    // The file not acted on keeps its mark; the kept one was never marked.
    QCOMPARE(w_->StatusText(0), QStringLiteral("1 marked of 2 total files (5 bytes)"));
    QVERIFY(w_->StatusText(1).startsWith(QStringLiteral("Duplicate Files: 1 ")));
  }

  void wholeGroupsSkipOrCancelChangeNothing() {
    using Answer = twinsift::fileops::WholeGroupsDialog::Answer;
    for (Answer answer : {Answer::kSkipGroups, Answer::kCancel}) {
      Search();
      Mark({QStringLiteral("a/x.txt"), QStringLiteral("b/x.txt"), QStringLiteral("c/y.bin")});
      DeleteForGood();
      wholeGroupsAnswer_ = answer;
      Trigger("deleteAction");
      QVERIFY(wholeGroupsList_.startsWith(QStringLiteral("Group 1: ")));
      QVERIFY(!wholeGroupsList_.contains(QStringLiteral("Group 2")));
      QVERIFY(Exists("a/x.txt") && Exists("b/x.txt"));
      if (answer == Answer::kCancel) {
        // Cancel stops before anything is touched, the other group too.
        QCOMPARE(reports_, 0);
        QVERIFY(Exists("c/y.bin"));
        QCOMPARE(w_->ResultList()->Model()->Statistics().marked, 3);
        continue;
      }
      // Skipped: the other group is still acted on; each file of the skipped group is named.
      QVERIFY(!Exists("c/y.bin"));
      QCOMPARE(notDone_.size(), 2);
      for (const QString& line : notDone_) {
        QVERIFY(
            line.endsWith(QStringLiteral("every copy in its group was marked (group skipped)")));
      }
      QVERIFY(summary_.endsWith(QStringLiteral("2 skipped: every copy in its group was marked")));
      QCOMPARE(ListedPaths(*w_, tree_->root()),
               (QStringList{QStringLiteral("a/x.txt"), QStringLiteral("b/x.txt")}));
      QCOMPARE(w_->ResultList()->Model()->Statistics().marked, 2);
    }
  }

  void deleteToTrashAsksEachFileWithoutYesToAll() {
    Search();
    twinsift::testing::TempTree data_home;
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_home.root()));
    Mark({QStringLiteral("b/x.txt"), QStringLiteral("c/y.bin")});
    twinsift::testing::Scripted(*w_).askDeleteOptions = [](twinsift::fileops::DeleteOptions* o) {
      *o = {};  // OK with no method chosen: the trash
      o->RemoveEmptyDirectory = true;
      return true;
    };
    // No to the first question: that file stays, untouched and marked.
    confirm_ = [](const twinsift::fileops::Outcome& o) {
      return o.path.ends_with("b/x.txt") ? twinsift::fileops::Confirmation::kNo
                                         : twinsift::fileops::Confirmation::kYes;
    };
    Trigger("deleteAction");
    QCOMPARE(confirmed_.size(), 2);
    QVERIFY(confirmed_[0].endsWith(QStringLiteral("b/x.txt|")));
    QCOMPARE(messages_, QStringList());
    QVERIFY(Exists("b/x.txt"));
    QVERIFY(!Exists("c/y.bin"));
    QVERIFY(!Exists("c"));  // left empty, removed
    QVERIFY(std::filesystem::exists(data_home.Path("Trash/files/y.bin")));
    QVERIFY(summary_.startsWith(QStringLiteral("1 file moved to the trash")));
    QCOMPARE(notDone_.size(), 1);
    QVERIFY(notDone_[0].endsWith(QStringLiteral("b/x.txt: not confirmed")));
    QCOMPARE(ListedPaths(*w_, tree_->root()),
             (QStringList{QStringLiteral("a/x.txt"), QStringLiteral("b/x.txt")}));
    QCOMPARE(w_->ResultList()->Model()->Statistics().marked, 1);
    qunsetenv("XDG_DATA_HOME");
  }

  void copyThenMoveWithStructureNeverOverwrites() {
    Search();
    twinsift::testing::TempTree dest;
    Mark({QStringLiteral("a/x.txt"), QStringLiteral("b/x.txt")});
    twinsift::testing::Scripted(*w_).askMoveOptions = [&](bool copy,
                                                          twinsift::fileops::MoveCopyOptions* o) {
      *o = {};
      o->Destination = QString::fromStdString(dest.root());
      o->OpenDestination = true;
      o->YesToAll = copy;  // the move asks, the copy does not
      return true;
    };
    // A copy takes no copy away: every file of a group may go, and no question comes up.
    Trigger("copyAction");  // flat: the second x.txt gets a free name
    QCOMPARE(Read(dest.Path("x.txt")), std::string("0123456789"));
    QCOMPARE(Read(dest.Path("x (2).txt")), std::string("0123456789"));
    QVERIFY(Exists("a/x.txt"));
    QCOMPARE(opened_.size(), 1);
    QVERIFY(summary_.startsWith(QStringLiteral("2 files copied")));
    QCOMPARE(confirmed_, QStringList());

    Mark({QStringLiteral("b/x.txt"), QStringLiteral("c/y.bin")});
    twinsift::testing::Scripted(*w_).askMoveOptions = [&](bool,
                                                          twinsift::fileops::MoveCopyOptions* o) {
      *o = {};
      o->Destination = QString::fromStdString(dest.root());
      o->KeepDirectoryStructure = true;
      o->CreateFolders = true;
      o->RemoveEmptyDirectory = true;
      return true;
    };
    Trigger("moveAction");
    QCOMPARE(messages_, QStringList());
    // Each question names the file and the folder it goes to.
    QCOMPARE(confirmed_.size(), 2);
    QCOMPARE(confirmed_[0],
             QString::fromStdString(tree_->Path("b/x.txt") + "|" + dest.root() + tree_->Path("b")));
    QCOMPARE(Read(dest.root() + tree_->Path("b/x.txt")), std::string("0123456789"));
    QCOMPARE(Read(dest.root() + tree_->Path("c/y.bin")), std::string(3000, 'y'));
    QVERIFY(!Exists("b") && !Exists("c"));  // their last files left
    QVERIFY(Exists("a/x.txt") && Exists("a/y.bin"));
    // The moved files are listed where they are now.
    QStringList moved;
    auto* rows = w_->ResultList()->Model();
    for (int r = 0; r < rows->rowCount(); ++r) {
      const auto& rec = rows->Record(r);
      QVERIFY(std::filesystem::exists(rec.Path()));
      if ((rec.Path()).starts_with(dest.root()))
        moved << QString::fromStdString(rec.name);
    }
    QCOMPARE(rows->rowCount(), 4);
    QCOMPARE(moved.size(), 2);
  }

  void hardLinksShareTheKeptFile() {
    Search();
    Mark({QStringLiteral("b/x.txt"), QStringLiteral("c/y.bin")});
    Trigger("linkAction");
    QVERIFY2(summary_.startsWith(QStringLiteral("2 files replaced by hard links")),
             qPrintable(summary_));
    struct stat kept {
    }, linked{};
    QCOMPARE(::stat(tree_->Path("a/x.txt").c_str(), &kept), 0);
    QCOMPARE(::stat(tree_->Path("b/x.txt").c_str(), &linked), 0);
    QCOMPARE(linked.st_ino, kept.st_ino);
    QCOMPARE(Read(tree_->Path("b/x.txt")), std::string("0123456789"));
    // Still twins on disk, now with two names each: the list says so.
    auto* rows = w_->ResultList()->Model();
    QCOMPARE(rows->rowCount(), 4);
    for (int r = 0; r < rows->rowCount(); ++r) {
      QCOMPARE(rows->Record(r).links, std::uint64_t{2});
      QVERIFY(rows->data(rows->index(r, 0)).toString().endsWith(QStringLiteral("  (2 links)")));
      QCOMPARE(rows->CellText(r, 3),
               rows->Record(r).size == 10 ? QStringLiteral("10") : QStringLiteral("3000"));
    }
    QCOMPARE(rows->Statistics().marked, 0);
    // Each copy now shares its twin's data: nothing is left to gain by taking it away.
    QCOMPARE(w_->StatusText(1), QStringLiteral("Duplicate Files: 0  Size: 0 bytes"));
  }

  void reflinkRefusalShowsTheReason() {
    Search();
    Mark({QStringLiteral("b/x.txt")});
    Trigger("reflinkAction");
    // Whether this file system can share data decides the outcome; either way it is told.
    if (summary_.startsWith(QStringLiteral("1 file replaced by reflinks"))) {
      QCOMPARE(notDone_, QStringList());
    } else {
      QCOMPARE(skipped_.size(), 1);
      QVERIFY2(skipped_[0].endsWith(QStringLiteral("this file system cannot share data (reflink)")),
               qPrintable(skipped_[0]));
      QVERIFY(summary_.endsWith(
          QStringLiteral("1 skipped: this file system cannot share data (reflink)")));
      QVERIFY(Exists("b/x.txt"));
      QCOMPARE(Read(tree_->Path("b/x.txt")), std::string("0123456789"));
    }
  }

  // The marker's rule marks the list and becomes the rule that keeps one of a whole group;
  // marking by hand afterwards puts "first" back.
  void markerRuleMarksListAndBecomesActive() {
    Search({{"a/x.txt", "0123456789"},
            {"bb/x.txt", "0123456789"},
            {"a/y.bin", std::string(3000, 'y')},
            {"cc/y.bin", std::string(3000, 'y')}});
    twinsift::testing::Scripted(*w_).runDialog = [](QDialog& d) {
      if (!qobject_cast<twinsift::shell::KeepRuleDialog*>(&d)) return;
      twinsift::testing::FindChild<QRadioButton>(d, "longestRadio")->setChecked(true);
      twinsift::testing::FindChild<QPushButton>(d, "applyButton")->click();
    };
    Trigger("markByRuleAction");
    QCOMPARE(w_->ActiveKeepRule().kind, twinsift::fileops::KeepRuleKind::kLongestPath);
    auto* rows = w_->ResultList()->Model();
    QStringList marked;
    for (int r = 0; r < rows->rowCount(); ++r) {
      if (rows->IsChecked(r)) marked << QString::fromStdString(rows->Record(r).folder).right(2);
    }
    QCOMPARE(marked, (QStringList{QStringLiteral("a/"), QStringLiteral("a/")}));
    QCOMPARE(w_->StatusText(0), QStringLiteral("2 marked of 4 total files (2.94 KB)"));
    Trigger("markAllAction");
    QCOMPARE(w_->ActiveKeepRule().kind, twinsift::fileops::KeepRuleKind::kFirst);
  }

  // Files under a reference row show in their own colour and no command marks them; a group
  // holding one never counts as having every copy marked.
  void referenceFilesAreNeverMarked() {
    Search(
        {{"ref/x.txt", "0123456789"}, {"work/x.txt", "0123456789"}, {"work/x2.txt", "0123456789"}});
    // The first search had one plain row over the whole tree: start again with two rows.
    Trigger("newSearchAction");
    std::vector<twinsift::criteria::AddFolderFields> answers(2);
    answers[0].folder = QString::fromStdString(tree_->Path("ref"));
    answers[0].reference = true;
    answers[1].folder = QString::fromStdString(tree_->Path("work"));
    for (const auto& fields : answers)
      w_->Criteria().Model().Append(twinsift::criteria::RowFromFields(fields));
    const auto& criteria = w_->Criteria().Model();
    QCOMPARE(criteria.data(criteria.index(0, 7)).toString(), QStringLiteral("Yes"));
    QCOMPARE(criteria.data(criteria.index(1, 7)).toString(), QStringLiteral("No"));
    QVERIFY(criteria.Rows()[0].reference && !criteria.Rows()[1].reference);
    twinsift::testing::FindChild<QPushButton>(*w_, "startSearchButton")->click();
    QTRY_COMPARE(w_->StatusText(0), QStringLiteral("Search Completed."));
    auto* rows = w_->ResultList()->Model();
    QCOMPARE(rows->rowCount(), 3);
    int ref = -1;
    for (int r = 0; r < rows->rowCount(); ++r) {
      if (rows->Record(r).reference) ref = r;
    }
    QVERIFY(ref >= 0);
    QCOMPARE(rows->Record(ref).folder, tree_->Path("ref") + "/");
    const QModelIndex cell = rows->index(ref, 0);
    QVERIFY(!(rows->flags(cell) & Qt::ItemIsUserCheckable));
    QVERIFY(rows->data(cell, Qt::ForegroundRole).isValid());
    QVERIFY(!rows->data(rows->index(ref == 0 ? 1 : 0, 0), Qt::ForegroundRole).isValid());

    struct Step {
      const char* name;
      std::function<void()> run;
      int marked;  // of the two plain files
    };
    const Step steps[] = {
        {"mark all", [&] { Trigger("markAllAction"); }, 2},
        {"invert", [&] { Trigger("invertMarksAction"); }, 0},
        {"invert back", [&] { Trigger("invertMarksAction"); }, 2},
        {"clear", [&] { Trigger("clearMarksAction"); }, 0},
        {"mark selected",
         [&] {
           w_->ResultList()->selectAll();
           Trigger("markSelectedAction");
         },
         2},
        {"click", [&] { rows->setData(cell, Qt::Checked, Qt::CheckStateRole); }, 2},
    };
    for (const Step& step : steps) {
      step.run();
      QVERIFY2(!rows->IsChecked(ref), step.name);
      QVERIFY2(!rows->Marks()[static_cast<std::size_t>(rows->RecordIndex(ref))], step.name);
      QCOMPARE(rows->Statistics().marked, step.marked);
    }
    // Both plain copies marked: the reference copy stays, so nothing is asked and both go.
    DeleteForGood();
    Trigger("deleteAction");
    QVERIFY(Exists("ref/x.txt"));
    QVERIFY(!Exists("work/x.txt") && !Exists("work/x2.txt"));
    QVERIFY(summary_.startsWith(QStringLiteral("2 files deleted for good")));
    QCOMPARE(rows->rowCount(), 0);
  }

  void noFolderChosen() {
    Search();
    Mark({QStringLiteral("a/x.txt")});
    twinsift::testing::Scripted(*w_).askMoveOptions = [](bool,
                                                         twinsift::fileops::MoveCopyOptions* o) {
      *o = {};
      return true;
    };
    Trigger("moveAction");
    QCOMPARE(messages_, QStringList{QStringLiteral("You haven't selected a folder.")});
    QVERIFY(std::filesystem::exists(tree_->Path("a/x.txt")));
  }

  void renameShowsNewNameOrRefuses() {
    Search();
    Focus(QStringLiteral("a/x.txt"));
    QString answer = QStringLiteral("y.bin");  // taken in folder a
    twinsift::testing::Scripted(*w_).askNewName = [&](const QString& full, const QString& name,
                                                      QString* new_name) {
      if (!full.endsWith(QStringLiteral("a/x.txt")) || name != QStringLiteral("x.txt"))
        return false;
      *new_name = answer;
      return true;
    };
    Trigger("renameAction");
    QCOMPARE(messages_,
             QStringList{QStringLiteral(
                 "The file cannot be renamed. May be a file called this name already.")});
    QCOMPARE(Read(tree_->Path("a/y.bin")), std::string(3000, 'y'));
    answer = QStringLiteral("renamed.txt");
    Trigger("renameAction");
    QVERIFY(std::filesystem::exists(tree_->Path("a/renamed.txt")));
    const int row = w_->ResultList()->currentIndex().row();
    QCOMPARE(w_->ResultList()->Model()->CellText(row, 0), QStringLiteral("renamed.txt"));
  }

  void openFileRefusesWhatWouldRun() {
    Search();
    tree_->Write("run/x.exe", "MZ");
    tree_->Write("run/X.EXE", "MZ");
    tree_->Write("run/tool.sh", "#!/bin/sh\necho hi\n");
    ::chmod(tree_->Path("run/tool.sh").c_str(), 0755);
    for (const char* name : {"x.exe", "X.EXE", "tool.sh"}) {
      QVERIFY(twinsift::fileops::WouldRunRatherThanOpen(tree_->Path(std::string("run/") + name)));
    }
    Focus(QStringLiteral("a/x.txt"));
    Trigger("openFileAction");
    Trigger("openFolderAction");
    QCOMPARE(opened_.size(), 2);
    QCOMPARE(opened_[0].toLocalFile(), QString::fromStdString(tree_->Path("a/x.txt")));
    QCOMPARE(opened_[1].toLocalFile(), QString::fromStdString(tree_->Path("a")));
  }
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
