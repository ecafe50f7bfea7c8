#include <QAction>
#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>

#include "criteria/folder_arguments.h"
#include "find_child.h"
#include "modal_answers.h"
#include "run_helpers.h"
#include "scripted_prompts.h"
#include "shell/main_window.h"
#include "shell/remembered.h"
#include "temp_tree.h"

using twinsift::engine::CivilDate;
using twinsift::engine::CriteriaRow;
using twinsift::shell::MainWindow;
using twinsift::shell::Remembered;
using twinsift::testing::Row;

namespace {

bool SameRows(const std::vector<CriteriaRow>& a, const std::vector<CriteriaRow>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const CriteriaRow &x = a[i], &y = b[i];
    if (x.folder != y.folder || x.sub_folders != y.sub_folders || x.reference != y.reference ||
        x.mask != y.mask || x.min_size != y.min_size || x.max_size != y.max_size ||
        x.from_date != y.from_date || x.to_date != y.to_date) {
      return false;
    }
  }
  return true;
}

}  // namespace

class StartAndRememberTest : public QObject {
  Q_OBJECT

 private slots:
  void roundTrip() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("twinsift.conf"));
    Remembered saved;
    saved.geometry = QByteArray("\x01\x02geometry", 10);
    saved.search_options = {true, false, true};
    saved.options = {false, true, false, false};
    saved.options.SearchTrash = true;
    saved.move_options.KeepDirectoryStructure = true;
    saved.move_options.CreateFolders = true;
    saved.move_options.Destination = QStringLiteral("/media/backup/Grüße");
    CriteriaRow limited = Row("/srv/\xff\xfe not UTF-8");
    limited.sub_folders = false;
    limited.reference = true;
    limited.min_size = 100 * 1024;
    limited.max_size = std::int64_t{2147483647} << 30;
    limited.from_date = CivilDate{2024, 2, 29};
    limited.to_date = CivilDate{9999, 12, 31};
    saved.rows = {Row("/home/ann"), limited, Row("/tmp/Grüße")};
    saved.result_columns = {100, 60, 400, 90, 150, 70};
    saved.sort_column = 4;
    saved.sort_order = Qt::DescendingOrder;
    {
      QSettings settings(file, QSettings::IniFormat);
      twinsift::shell::SaveRemembered(settings, saved);
    }
    QSettings settings(file, QSettings::IniFormat);
    const Remembered loaded = twinsift::shell::LoadRemembered(settings);
    QCOMPARE(loaded.geometry, saved.geometry);
    QCOMPARE(loaded.search_options.IncludeHidden, true);
    QCOMPARE(loaded.search_options.ProtectSystem, false);
    QCOMPARE(loaded.search_options.ByteCompare, true);
    QCOMPARE(loaded.options.DisableScreenSaver, false);
    QCOMPARE(loaded.options.NotifyBySound, true);
    QCOMPARE(loaded.options.RememberChecksums, false);
    QCOMPARE(loaded.options.SearchTrash, true);
    QCOMPARE(loaded.move_options.KeepDirectoryStructure, true);
    QCOMPARE(loaded.move_options.CreateFolders, true);
    QCOMPARE(loaded.move_options.YesToAll, false);
    QCOMPARE(loaded.move_options.Destination, saved.move_options.Destination);
    QVERIFY(loaded.result_columns == saved.result_columns);
    QCOMPARE(loaded.sort_column, 4);
    QCOMPARE(loaded.sort_order, Qt::DescendingOrder);
    // Remembering the folder list was off: no rows were kept.
    QCOMPARE(loaded.options.RememberFolders, false);
    QVERIFY(loaded.rows.empty());
    saved.options.RememberFolders = true;
    twinsift::shell::SaveRemembered(settings, saved);
    QVERIFY(SameRows(twinsift::shell::LoadRemembered(settings).rows, saved.rows));

    // Fewer rows later: the old ones do not linger.
    saved.rows.resize(1);
    twinsift::shell::SaveRemembered(settings, saved);
    QVERIFY(SameRows(twinsift::shell::LoadRemembered(settings).rows, saved.rows));
  }

  // A first start has the defaults; a row that does not read back is left out, not guessed.
  void defaultsAndDamage() {
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("t.conf")), QSettings::IniFormat);
    Remembered fresh = twinsift::shell::LoadRemembered(settings);
    QVERIFY(fresh.rows.empty());
    QVERIFY(fresh.search_options.ProtectSystem && !fresh.search_options.IncludeHidden);
    QVERIFY(fresh.options.DisableScreenSaver && fresh.options.NotifyBySound);
    QVERIFY(fresh.options.RememberChecksums);
    QVERIFY(!fresh.options.SearchTrash);

    const struct {
      const char* key;
      const char* value;
    } damage[] = {{"folder", ""},
                  {"from", "2023-02-30"},
                  {"minSize", "lots"},
                  {"maxSize", "-5"},
                  {"mask", ""}};
    settings.beginWriteArray(QStringLiteral("criteria"));
    int i = 0;
    for (const auto& d : damage) {
      settings.setArrayIndex(i++);
      settings.setValue(QStringLiteral("folder"), QByteArray("/ok"));
      settings.setValue(QLatin1String(d.key), QString::fromLatin1(d.value));
    }
    settings.setArrayIndex(i++);
    settings.setValue(QStringLiteral("folder"), QByteArray("/kept"));
    settings.endArray();
    // Column shares that would hide a column, or a sort column the list lacks, are not restored.
    settings.setValue(QStringLiteral("resultList/columnShares"),
                      QVariantList{280, 0, 280, 80, 135, 65});
    settings.setValue(QStringLiteral("resultList/sortColumn"), 6);
    const Remembered loaded = twinsift::shell::LoadRemembered(settings);
    QVERIFY(loaded.result_columns == twinsift::shell::kDefaultColumnShares);
    QCOMPARE(loaded.sort_column, -1);
    QCOMPARE(loaded.rows.size(), std::size_t{1});
    QCOMPARE(loaded.rows[0].folder.native(), std::string("/kept"));
  }

  // The window keeps its rows and options only when it is given settings.
  void windowRemembersAcrossStarts() {
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("w.conf")), QSettings::IniFormat);
    {
      MainWindow w;
      w.RememberWith(&settings);
      w.Criteria().Model().Append(Row("/data"));
      twinsift::testing::FindChild<QCheckBox>(w, "hiddenFilesBox")->setChecked(true);
      w.show();
      QVERIFY(w.close());
    }
    {
      MainWindow w;
      w.RememberWith(&settings);
      QCOMPARE(w.Criteria().Model().rowCount(), 1);
      QCOMPARE(w.Criteria().Model().Rows()[0].folder.native(), std::string("/data"));
      QVERIFY(twinsift::testing::FindChild<QCheckBox>(w, "hiddenFilesBox")->isChecked());
      // Folders from the command line replace the remembered rows.
      w.UseFolders({"/a", "/b"});
      QCOMPARE(w.Criteria().Model().rowCount(), 2);
      QVERIFY(!w.Criteria().Model().Rows()[1].reference);
    }
    MainWindow plain;  // no settings: a fresh start every time
    QCOMPARE(plain.Criteria().Model().rowCount(), 0);
  }

  // A column the user dragged keeps its share of the window, and the last sort orders the next
  // search's result, in this start and the next.
  void resultListLayoutIsKept() {
    twinsift::testing::TempTree tree;
    tree.Write("big/a", "twelve bytes");
    tree.Write("big/b", "twelve bytes");
    tree.Write("small/c", "tiny");
    tree.Write("small/d", "tiny");
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("l.conf")), QSettings::IniFormat);
    // Within a group the files come in name order, so a descending name sort shows.
    const std::vector<std::string> descending = {"d", "c", "b", "a"};
    const auto names = [](MainWindow& w) {
      std::vector<std::string> out;
      for (int row = 0; row < w.ResultList()->model()->rowCount(); ++row)
        out.push_back(w.ResultList()->Model()->Record(row).name);
      return out;
    };
    int dragged = 0;
    {
      MainWindow w;
      w.RememberWith(&settings);
      twinsift::testing::Scripted(w).runDialog = [](QDialog&) {};
      w.resize(1000, 700);
      w.show();
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      w.UseFolders({tree.root()});
      w.ResultList()->SortByColumn(0);  // "Filename", descending, before any result
      w.ResultList()->horizontalHeader()->resizeSection(2, 123);
      dragged = w.ResultList()->columnWidth(2);
      twinsift::testing::FindChild<QPushButton>(w, "startSearchButton")->click();
      QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
      QCOMPARE(names(w), descending);
      // The window is resized: the dragged column keeps its share instead of its design one.
      w.resize(1200, 700);
      QTRY_VERIFY(w.ResultList()->columnWidth(2) > dragged);
      QVERIFY(w.ResultList()->columnWidth(2) < w.ResultList()->columnWidth(0));
      w.resize(1000, 700);
      QTRY_VERIFY(std::abs(w.ResultList()->columnWidth(2) - dragged) <= 2);
      QVERIFY(w.close());
    }
    MainWindow w;
    w.RememberWith(&settings);
    twinsift::testing::Scripted(w).runDialog = [](QDialog&) {};
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(std::abs(w.ResultList()->columnWidth(2) - dragged) <= 2);
    QCOMPARE(w.ResultList()->SortColumn(), 0);
    QCOMPARE(w.ResultList()->Direction(), Qt::DescendingOrder);
    twinsift::testing::FindChild<QPushButton>(w, "startSearchButton")->click();
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
    QCOMPARE(names(w), descending);
  }

  // With "Remember the folder list" off nothing of the list is kept; "Forget" empties what
  // was kept, at once, from the Options dialog.
  void rememberingFoldersCanBeTurnedOffAndForgotten() {
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("f.conf")), QSettings::IniFormat);
    Remembered r;
    r.rows = {Row("/data")};
    twinsift::shell::SaveRemembered(settings, r);
    QCOMPARE(twinsift::shell::LoadRemembered(settings).rows.size(), std::size_t{1});
    twinsift::shell::ForgetRememberedFolders(settings);
    QVERIFY(twinsift::shell::LoadRemembered(settings).rows.empty());
    r.options.RememberFolders = false;
    twinsift::shell::SaveRemembered(settings, r);
    const Remembered off = twinsift::shell::LoadRemembered(settings);
    QVERIFY(off.rows.empty());
    QVERIFY(!off.options.RememberFolders);

    // Through the window's Options dialog.
    r.options.RememberFolders = true;
    twinsift::shell::SaveRemembered(settings, r);
    MainWindow w;
    w.RememberWith(&settings);
    bool forgot = false;
    twinsift::testing::Scripted(w).runDialog = [&](QDialog& d) {
      auto* forget = d.findChild<QPushButton*>(QStringLiteral("forgetFoldersButton"));
      QVERIFY(forget != nullptr && forget->isEnabled());
      forget->click();
      forgot = !forget->isEnabled();
      d.reject();
    };
    twinsift::testing::FindChild<QAction>(w, "optionsAction")->trigger();
    QVERIFY(forgot);
    QVERIFY(twinsift::shell::LoadRemembered(settings).rows.empty());
    // The list on screen stays until the window closes.
    QCOMPARE(w.Criteria().Model().rowCount(), 1);

    // Without settings the button is off.
    MainWindow plain;
    twinsift::testing::Scripted(plain).runDialog = [&](QDialog& d) {
      QVERIFY(!d.findChild<QPushButton*>(QStringLiteral("forgetFoldersButton"))->isEnabled());
    };
    twinsift::testing::FindChild<QAction>(plain, "optionsAction")->trigger();
  }

  // Each change reaches the settings file while the window stays open, so a process that is
  // killed loses none. The file is read through a copy: QSettings objects of one process share
  // what is not yet written.
  void changesAreKeptWhileTheWindowIsOpen() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("k.conf"));
    QSettings settings(file, QSettings::IniFormat);
    int copies = 0;
    const auto onDisk = [&] {
      const QString copy = dir.filePath(QStringLiteral("copy%1.conf").arg(copies++));
      QFile::copy(file, copy);
      QSettings read(copy, QSettings::IniFormat);
      return twinsift::shell::LoadRemembered(read);
    };
    MainWindow w;
    w.RememberWith(&settings);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(!w.Options().SearchTrash);

    // An option, through the real dialog left with OK.
    bool answered = false;
    std::function<void()> answer = [&] {
      auto* dialog = qobject_cast<twinsift::shell::OptionsDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) {
        QTimer::singleShot(20, &w, answer);
        return;
      }
      twinsift::testing::FindChild<QCheckBox>(*dialog, "searchTrashBox")->click();
      twinsift::testing::FindChild<QPushButton>(*dialog, "okButton")->click();
      answered = true;
    };
    QTimer::singleShot(0, &w, answer);
    twinsift::testing::FindChild<QAction>(w, "optionsAction")->trigger();
    QVERIFY(answered);
    QVERIFY(w.Options().SearchTrash);
    QVERIFY(onDisk().options.SearchTrash);  // at once, not after a while

    // The criteria rows, a search option, the window's place and a dragged column.
    w.Criteria().Model().Append(Row("/data"));
    QTRY_COMPARE(onDisk().rows.size(), std::size_t{1});
    QCOMPARE(onDisk().rows[0].folder.native(), std::string("/data"));
    twinsift::testing::FindChild<QCheckBox>(w, "hiddenFilesBox")->click();
    QTRY_VERIFY(onDisk().search_options.IncludeHidden);
    w.setGeometry(30, 40, 900, 600);
    QTRY_COMPARE(w.geometry(), QRect(30, 40, 900, 600));
    QTRY_COMPARE(onDisk().geometry, w.saveGeometry());
    w.ResultList()->horizontalHeader()->resizeSection(2, 150);
    QTRY_VERIFY(onDisk().result_columns[2] != twinsift::shell::kDefaultColumnShares[2]);
  }

  void foldersFromArguments() {
    twinsift::testing::TempTree tree;
    tree.Write("photos/a.jpg", "x");
    const QString root = QString::fromStdString(tree.root());
    const QString photos = root + QStringLiteral("/photos");
    const twinsift::criteria::StartFolders start = twinsift::criteria::FoldersFromArguments(
        {photos + QStringLiteral("/"), photos + QStringLiteral("/a.jpg"), root,
         root + QStringLiteral("/missing"), QString(), photos + QStringLiteral("/../photos")});
    // The file stands for its folder, and a folder given twice is searched once.
    QCOMPARE(start.folders.size(), std::size_t{2});
    QCOMPARE(QString::fromStdString(start.folders[0].native()), photos);
    QCOMPARE(QString::fromStdString(start.folders[1].native()), root);
    QCOMPARE(start.missing, (QStringList{root + QStringLiteral("/missing"), QString()}));
    QCOMPARE(twinsift::criteria::MissingFoldersText({QStringLiteral("/x"), QStringLiteral("y")}),
             QStringLiteral("No such file or folder: /x\nNo such file or folder: y"));
  }

  // Folders dropped from a file manager join the list by the same rules; nothing is taken while
  // a search runs.
  void dropsAddFolders() {
    twinsift::testing::TempTree tree;
    tree.Write("music/song.ogg", "x");
    const QString music = QString::fromStdString(tree.Path("music"));
    MainWindow w;
    // The missing one is named in a message box, answered as a person does.
    twinsift::testing::ModalAnswers answers;
    answers.Then({QStringLiteral("No such file or folder"), QStringLiteral("OK")});
    w.Criteria().Model().Append(Row("/kept"));
    auto drop = [&](const QList<QUrl>& urls) {
      auto* data = new QMimeData;
      data->setUrls(urls);
      QWidget* target = &w.Criteria();
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &enter);
      QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &event);
      const bool accepted = enter.isAccepted() && event.isAccepted();
      delete data;
      return accepted;
    };
    QVERIFY(drop({QUrl::fromLocalFile(music + QStringLiteral("/song.ogg")),
                  QUrl::fromLocalFile(music + QStringLiteral("/gone"))}));
    QCOMPARE(w.Criteria().Model().rowCount(), 2);
    QCOMPARE(QString::fromStdString(w.Criteria().Model().Rows()[1].folder.native()), music);
    QTRY_VERIFY(answers.AllAnswered());
    QVERIFY2(answers.seen[0].contains(QStringLiteral("No such file or folder: ") + music +
                                      QStringLiteral("/gone")),
             qPrintable(answers.seen[0]));
    // Web addresses are no folders.
    QVERIFY(!drop({QUrl(QStringLiteral("https://example.org/x"))}));
    w.Criteria().SetEditable(false);
    QVERIFY(!drop({QUrl::fromLocalFile(music)}));
    QCOMPARE(w.Criteria().Model().rowCount(), 2);
  }
};

QTEST_MAIN(StartAndRememberTest)
#include "start_and_remember_test.moc"
