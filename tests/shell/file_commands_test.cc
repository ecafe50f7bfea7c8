// The file commands of the result list on real temporary trees, with their dialogs answered by
// the test and the desktop hand-offs recorded instead of started.
#include <sys/stat.h>

#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "fileops/operation_dialogs.h"
#include "find_child.h"
#include "shell/main_window.h"
#include "temp_tree.h"

using twinsift::shell::TCSForm;
namespace platform = twinsift::platform;

namespace {

// Says yes to everything and counts the questions.
class YesUi : public platform::OperationUi {
 public:
  int questions = 0;
  platform::Answer Confirm(const std::string&) override {
    ++questions;
    return platform::Answer::kYes;
  }
  platform::Answer ConfirmMakeFolder(const platform::PathString&) override {
    ++questions;
    return platform::Answer::kYes;
  }
  void ProgressBegin(const std::string&) override {}
  void ProgressUpdate(double) override {}
  void ProgressEnd() override {}
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class FileCommandsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<twinsift::testing::TempTree> tree_;
  std::unique_ptr<TCSForm> w_;
  QStringList messages_;
  QList<QUrl> opened_;

  // A searched tree: group 1 = a/x.txt, b/x.txt (10 bytes); group 2 = a/y.bin, c/y.bin.
  void Search() {
    tree_ = std::make_unique<twinsift::testing::TempTree>();
    tree_->Write("a/x.txt", "0123456789");
    tree_->Write("b/x.txt", "0123456789");
    tree_->Write("a/y.bin", std::string(3000, 'y'));
    tree_->Write("c/y.bin", std::string(3000, 'y'));
    w_ = std::make_unique<TCSForm>();
    messages_.clear();
    opened_.clear();
    w_->runDialog = [](QDialog&) {};
    w_->showMessage = [this](QMessageBox::Icon, const QString& text) { messages_ << text; };
    w_->openUrl = [this](const QUrl& url) { opened_ << url; };
    w_->operationUi = std::make_unique<YesUi>();
    w_->askForFolder = [this](twinsift::criteria::AddFolderFields* f) {
      f->folder = QString::fromStdString(tree_->root());
      return true;
    };
    twinsift::testing::FindChild<QToolButton>(*w_, "SpeedButton1")->click();
    twinsift::testing::FindChild<QPushButton>(*w_, "BitBtn1")->click();
    QTRY_COMPARE(w_->StatusText(0), QStringLiteral("Search Completed."));
    QCOMPARE(w_->ResultList()->Model()->rowCount(), 4);
  }
  // Checks the rows whose path ends with one of the suffixes.
  void Mark(const QStringList& suffixes) {
    auto* rows = w_->ResultList()->Model();
    for (int r = 0; r < rows->rowCount(); ++r) {
      const auto& rec = rows->Record(r);
      const QString path = QString::fromStdString(rec.Folder + rec.FileName);
      for (const QString& s : suffixes) {
        if (path.endsWith(s)) rows->SetChecked(r, true);
      }
    }
  }
  void Focus(const QString& suffix) {
    auto* rows = w_->ResultList()->Model();
    for (int r = 0; r < rows->rowCount(); ++r) {
      const auto& rec = rows->Record(r);
      if (QString::fromStdString(rec.Folder + rec.FileName).endsWith(suffix)) {
        w_->ResultList()->setCurrentIndex(rows->index(r, 0));
      }
    }
  }
  void Trigger(const char* action) {
    twinsift::testing::FindChild<QAction>(*w_, action)->trigger();
  }

 private slots:
  void nothingMarked() {
    Search();
    for (const char* action : {"DeleteMarked", "MoveMarked", "CopyMarked"}) Trigger(action);
    QCOMPARE(messages_, QStringList(3, QStringLiteral("No marked file(s).")));
  }

  void deleteToTrashThenAgainFailsAtFirst() {
    Search();
    twinsift::testing::TempTree data_home;
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_home.root()));
    Mark({QStringLiteral("b/x.txt"), QStringLiteral("c/y.bin")});
    w_->askDeleteOptions = [](twinsift::fileops::DeleteOptions* o) {
      *o = {};  // OK with no method chosen: the trash
      o->RemoveEmptyDirectory = true;
      return true;
    };
    Trigger("DeleteMarked");
    QCOMPARE(messages_, QStringList());
    QVERIFY(!std::filesystem::exists(tree_->Path("b/x.txt")));
    QVERIFY(!std::filesystem::exists(tree_->Path("c")));  // left empty, removed
    QVERIFY(std::filesystem::exists(data_home.Path("Trash/files/x.txt")));
    QVERIFY(std::filesystem::exists(tree_->Path("a/x.txt")));
    // The list is unchanged: deleted files are still shown and marked.
    QCOMPARE(w_->ResultList()->Model()->Statistics().marked, 2);

    Trigger("DeleteMarked");
    QCOMPARE(messages_.size(), 1);
    QVERIFY(messages_[0].startsWith(QStringLiteral("System Error.  Code: 2.")));
    qunsetenv("XDG_DATA_HOME");
  }

  void moveWithStructureNeverOverwrites() {
    Search();
    twinsift::testing::TempTree dest;
    Mark({QStringLiteral("a/x.txt"), QStringLiteral("b/x.txt")});
    w_->askMoveOptions = [&](bool copy, twinsift::fileops::MoveCopyOptions* o) {
      *o = {};
      o->Destination = QString::fromStdString(dest.root());
      o->OpenDestination = true;
      o->YesToAll = copy;  // the move asks, the copy does not
      return true;
    };
    Trigger("CopyMarked");  // flat: the second x.txt gets a free name
    QCOMPARE(Read(dest.Path("x.txt")), std::string("0123456789"));
    QCOMPARE(Read(dest.Path("x (2).txt")), std::string("0123456789"));
    QVERIFY(std::filesystem::exists(tree_->Path("a/x.txt")));
    QCOMPARE(opened_.size(), 1);

    w_->askMoveOptions = [&](bool, twinsift::fileops::MoveCopyOptions* o) {
      *o = {};
      o->Destination = QString::fromStdString(dest.root());
      o->KeepDirectoryStructure = true;
      o->CreateFolders = true;
      o->RemoveEmptyDirectory = true;
      return true;
    };
    Trigger("MoveMarked");
    QCOMPARE(messages_, QStringList());
    QCOMPARE(Read(dest.root() + tree_->Path("a/x.txt")), std::string("0123456789"));
    QCOMPARE(Read(dest.root() + tree_->Path("b/x.txt")), std::string("0123456789"));
    QVERIFY(!std::filesystem::exists(tree_->Path("b")));  // its last file left
    QVERIFY(std::filesystem::exists(tree_->Path("a/y.bin")));
  }

  void noFolderChosen() {
    Search();
    Mark({QStringLiteral("a/x.txt")});
    w_->askMoveOptions = [](bool, twinsift::fileops::MoveCopyOptions* o) {
      *o = {};
      return true;
    };
    Trigger("MoveMarked");
    QCOMPARE(messages_, QStringList{QStringLiteral("You haven't selected a folder.")});
    QVERIFY(std::filesystem::exists(tree_->Path("a/x.txt")));
  }

  void renameShowsNewNameOrRefuses() {
    Search();
    Focus(QStringLiteral("a/x.txt"));
    QString answer = QStringLiteral("y.bin");  // taken in folder a
    w_->askNewName = [&](const QString& full, const QString& name, QString* new_name) {
      if (!full.endsWith(QStringLiteral("a/x.txt")) || name != QStringLiteral("x.txt"))
        return false;
      *new_name = answer;
      return true;
    };
    Trigger("RenameFile");
    QCOMPARE(messages_,
             QStringList{QStringLiteral(
                 "The file cannot be renamed. May be a file called this name already.")});
    QCOMPARE(Read(tree_->Path("a/y.bin")), std::string(3000, 'y'));
    answer = QStringLiteral("renamed.txt");
    Trigger("RenameFile");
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
    Trigger("OpenFile");
    Trigger("OpenFolder");
    QCOMPARE(opened_.size(), 2);
    QCOMPARE(opened_[0].toLocalFile(), QString::fromStdString(tree_->Path("a/x.txt")));
    QCOMPARE(opened_[1].toLocalFile(), QString::fromStdString(tree_->Path("a")));
  }
};

QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"
