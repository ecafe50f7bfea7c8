// Saving a search to a session file and loading it back: the file on its own, and the window
// around it, over real temporary folders, offscreen.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "find_child.h"
#include "fs/path_utils.h"
#include "odd_names.h"
#include "results/result_model.h"
#include "scripted_prompts.h"
#include "shell/main_window.h"
#include "shell/session_file.h"
#include "temp_tree.h"

using twinsift::engine::CriteriaRow;
using twinsift::engine::DuplicateFile;
using twinsift::shell::MainWindow;
using twinsift::shell::Session;
using twinsift::shell::SessionReader;

namespace {

QString Text(const std::string& bytes) {
  return QString::fromUtf8(QByteArray::fromStdString(bytes).toPercentEncoding("/ "));
}

// Everything a row holds, as one line, so a difference shows where it is.
QString Describe(const CriteriaRow& r) {
  auto size = [](const std::optional<std::int64_t>& s) {
    return s ? QString::number(*s) : QStringLiteral("-");
  };
  auto date = [](const std::optional<twinsift::engine::CivilDate>& d) {
    return d ? QStringLiteral("%1-%2-%3").arg(d->year).arg(d->month).arg(d->day)
             : QStringLiteral("-");
  };
  return QStringLiteral("%1 sub=%2 ref=%3 mask=%4 size=%5..%6 date=%7..%8")
      .arg(Text(r.folder.native()))
      .arg(r.sub_folders)
      .arg(r.reference)
      .arg(Text(r.mask), size(r.min_size), size(r.max_size), date(r.from_date), date(r.to_date));
}

QString Describe(const DuplicateFile& r) {
  return QStringLiteral("g%1 %2|%3 ext=%4 size=%5 mtime=%6.%7 id=%8:%9 links=%10 ref=%11")
             .arg(r.group)
             .arg(Text(r.folder), Text(r.name), Text(r.extension))
             .arg(r.size)
             .arg(r.modified.seconds)
             .arg(r.modified.nanoseconds)
             .arg(r.id.dev)
             .arg(r.id.ino)
             .arg(r.links)
             .arg(r.reference) +
         (r.changed
              ? QStringLiteral(" ctime=%1.%2").arg(r.changed->seconds).arg(r.changed->nanoseconds)
              : QStringLiteral(" ctime=none")) +
         (r.shares_data ? QStringLiteral(" shares-data") : QString());
}

template <typename T>
QStringList DescribeAll(const std::vector<T>& items) {
  QStringList lines;
  for (const T& item : items) lines << Describe(item);
  return lines;
}

// What the user sees of a window, to tell whether a load changed anything.
struct WindowPicture {
  QStringList rows, records;
  QList<int> checks;
  bool hidden = false, protect = false, byte_compare = false;
  bool save_enabled = false;
  twinsift::shell::CommandStates states;
  int page = 0;
  QString status;
  friend bool operator==(const WindowPicture&, const WindowPicture&) = default;
};

twinsift::engine::CivilDate Day(int y, int m, int d) {
  return {y, m, d};
}

DuplicateFile File(std::int64_t group, const std::string& folder, const std::string& name,
                   std::int64_t size) {
  DuplicateFile r;
  r.group = group;
  r.folder = folder;
  r.name = name;
  r.size = size;
  r.modified = {1'700'000'000, 123'456'789};
  r.id = {64769, 1000 + static_cast<std::uint64_t>(name.size())};
  return r;
}

// A small session of two groups, for the damaged-file cases to spoil.
Session SmallSession() {
  Session s;
  CriteriaRow row;
  row.folder = "/home/ann/Pictures";
  s.rows.push_back(row);
  s.records = {File(1, "/home/ann/Pictures/", "a.jpg", 10), File(1, "/media/backup/", "a.jpg", 10),
               File(2, "/home/ann/", "b.txt", 3), File(2, "/home/ann/old/", "b.txt", 3)};
  return s;
}

QJsonObject SmallSessionObject() {
  return QJsonDocument::fromJson(
             SessionJson(SmallSession(), QStringLiteral("test"), QDateTime::currentDateTime()))
      .object();
}

QByteArray Spoiled(const std::function<void(QJsonObject&)>& spoil) {
  QJsonObject root = SmallSessionObject();
  spoil(root);
  return QJsonDocument(root).toJson();
}

// The first file of the first group, changed by the caller.
std::function<void(QJsonObject&)> SpoilFirstFile(const std::function<void(QJsonObject&)>& spoil) {
  return [spoil](QJsonObject& root) {
    QJsonArray groups = root[QStringLiteral("groups")].toArray();
    QJsonObject group = groups[0].toObject();
    QJsonArray files = group[QStringLiteral("files")].toArray();
    QJsonObject file = files[0].toObject();
    spoil(file);
    files[0] = file;
    group[QStringLiteral("files")] = files;
    groups[0] = group;
    root[QStringLiteral("groups")] = groups;
  };
}

}  // namespace

class SessionTest : public QObject {
  Q_OBJECT

 private:
  QStringList messages_;
  QString changedSummary_;
  QStringList changed_;
  QString chosenFile_;

  std::unique_ptr<MainWindow> NewWindow() {
    auto w = std::make_unique<MainWindow>();
    twinsift::testing::Scripted(*w).runDialog = [](QDialog&) {};
    twinsift::testing::Scripted(*w).showMessage = [this](QMessageBox::Icon, const QString& text) {
      messages_ << text;
    };
    twinsift::testing::Scripted(*w).showChangedFiles = [this](const QString& summary,
                                                              const QStringList& changed) {
      changedSummary_ = summary;
      changed_ = changed;
    };
    twinsift::testing::Scripted(*w).chooseSessionFile = [this](bool) { return chosenFile_; };
    return w;
  }

  static void Search(MainWindow& w, const std::vector<CriteriaRow>& rows) {
    for (const CriteriaRow& row : rows) w.Criteria().Model().Append(row);
    w.StartSearch();
    QTRY_COMPARE(w.StatusText(0), QStringLiteral("Search Completed."));
  }

  static void Trigger(MainWindow& w, const char* action) {
    twinsift::testing::FindChild<QAction>(w, action)->trigger();
  }

  static bool Box(MainWindow& w, const char* name) {
    return twinsift::testing::FindChild<QCheckBox>(w, name)->isChecked();
  }

  static int RowOf(MainWindow& w, const std::string& path) {
    auto* model = w.ResultList()->Model();
    for (int row = 0; row < model->rowCount(); ++row) {
      const DuplicateFile& r = model->Record(row);
      if (r.Path() == path) return row;
    }
    return -1;
  }

  static WindowPicture Picture(MainWindow& w) {
    WindowPicture p;
    p.rows = DescribeAll(w.Criteria().Model().Rows());
    p.records = DescribeAll(w.Records());
    for (int row = 0; row < w.ResultList()->Model()->rowCount(); ++row) {
      p.checks << w.ResultList()->Model()->IsChecked(row);
    }
    p.hidden = Box(w, "hiddenFilesBox");
    p.protect = Box(w, "protectSystemBox");
    p.byte_compare = Box(w, "byteCompareBox");
    p.save_enabled = twinsift::testing::FindChild<QAction>(w, "saveSessionAction")->isEnabled();
    p.states = w.States();
    p.page = twinsift::testing::FindChild<QTabWidget>(w, "pages")->currentIndex();
    p.status = w.StatusText(0) + QLatin1Char('|') + w.StatusText(1);
    return p;
  }

 private slots:
  void init() {
    messages_.clear();
    changedSummary_.clear();
    changed_.clear();
    chosenFile_.clear();
  }

  // A search with a reference row, limits, options and marks, saved and loaded into a fresh
  // window, comes back whole: names that are not UTF-8 or hold a line break included.
  void roundTripThroughTheWindow() {
    twinsift::testing::TempTree tree;
    tree.Write("main/a.txt", "alpha");
    tree.Write("copy/a.txt", "alpha");
    tree.Write("main/b.bin", std::string(3000, 'b'));
    tree.Write("copy/bad\xff name.bin", std::string(3000, 'b'));
    tree.Write("copy/new\nline.bin", std::string(3000, 'b'));
    CriteriaRow reference;
    reference.folder = tree.Path("main");
    reference.reference = true;
    CriteriaRow limited;
    limited.folder = tree.Path("copy");
    limited.sub_folders = false;
    limited.mask = "*.txt;*.bin";
    limited.min_size = 2;
    limited.max_size = 102400;
    limited.from_date = Day(2000, 1, 1);
    limited.to_date = Day(2199, 12, 31);

    auto saver = NewWindow();
    QVERIFY(twinsift::testing::FindChild<QAction>(*saver, "loadSessionAction")->isVisible());
    QVERIFY(!twinsift::testing::FindChild<QAction>(*saver, "saveSessionAction")->isEnabled());
    twinsift::testing::FindChild<QCheckBox>(*saver, "hiddenFilesBox")->setChecked(true);
    twinsift::testing::FindChild<QCheckBox>(*saver, "protectSystemBox")->setChecked(false);
    twinsift::testing::FindChild<QCheckBox>(*saver, "byteCompareBox")->setChecked(true);
    Search(*saver, {reference, limited});
    QCOMPARE(saver->Records().size(), std::size_t{5});
    QVERIFY(twinsift::testing::FindChild<QAction>(*saver, "saveSessionAction")->isEnabled());
    auto* rows = saver->ResultList()->Model();
    rows->SetChecked(RowOf(*saver, tree.Path("copy/bad\xff name.bin")), true);
    rows->SetChecked(RowOf(*saver, tree.Path("copy/a.txt")), true);

    chosenFile_ = QString::fromStdString(tree.Path("search.twinsift"));
    Trigger(*saver, "saveSessionAction");
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
    QFile saved(chosenFile_);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray json = saved.readAll();
    // Strictly valid JSON for any reader, with the bytes of the odd name beside its text.
    QVERIFY(!QJsonDocument::fromJson(json).isNull());
    QVERIFY(json.contains("\"name_b64\": \"" + QByteArray("bad\xff name.bin").toBase64() + '"'));
    QVERIFY(json.contains("new\\nline.bin"));

    auto loader = NewWindow();
    Trigger(*loader, "loadSessionAction");
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
    QVERIFY(changed_.isEmpty());
    const WindowPicture before = Picture(*saver);
    const WindowPicture after = Picture(*loader);
    QCOMPARE(after.rows, before.rows);
    QCOMPARE(after.records, before.records);
    QCOMPARE(after.checks, before.checks);
    QCOMPARE(after.hidden, true);
    QCOMPARE(after.protect, false);
    QCOMPARE(after.byte_compare, true);
    QVERIFY(after.states == before.states);
    QCOMPARE(after.page, 1);
    QCOMPARE(after.status, before.status);
    for (int row = 0; row < loader->ResultList()->Model()->rowCount(); ++row) {
      QCOMPARE(int{loader->ResultList()->Model()->Code(row)},
               int{twinsift::results::kNotValidated});
    }
  }

  // A damaged file, or one from a newer program, is named with what is wrong, and the window
  // stays exactly as it was: rows, options, result, marks, commands and page.
  void damagedFileChangesNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    const QByteArray valid =
        SessionJson(SmallSession(), QStringLiteral("test"), QDateTime::currentDateTime());
    QTest::newRow("truncated") << valid.left(valid.size() / 2)
                               << QStringLiteral("it is not a session file (");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("it is not a session file (");
    QTest::newRow("not JSON") << QByteArray("folder=/home/ann\n")
                              << QStringLiteral("it is not a session file (");
    QTest::newRow("a list at the top")
        << QByteArray("[1, 2]") << QStringLiteral("it is not a session file (no object");
    QTest::newRow("newer format")
        << Spoiled([](QJsonObject& root) {
             root[QStringLiteral("format")] = 3;
             root.remove(QStringLiteral("groups"));
           })
        << QStringLiteral(
               "it was saved by a newer version of Twinsift (format 3; this version reads "
               "format 2 and older)");
    QTest::newRow("no format") << Spoiled([](QJsonObject& root) {
      root.remove(QStringLiteral("format"));
    }) << QStringLiteral("\"format\" is missing");
    QTest::newRow("size as text") << Spoiled([](QJsonObject& root) {
      QJsonArray groups = root[QStringLiteral("groups")].toArray();
      QJsonObject group = groups[1].toObject();
      group[QStringLiteral("size")] = QStringLiteral("3");
      groups[1] = group;
      root[QStringLiteral("groups")] = groups;
    }) << QStringLiteral("groups[1]: \"size\" should be a whole number of bytes above 0");
    QTest::newRow("option as text") << Spoiled([](QJsonObject& root) {
      root[QStringLiteral("options")] =
          QJsonObject{{QStringLiteral("hidden"), QStringLiteral("yes")}};
    }) << QStringLiteral("options: \"hidden\" should be true or false");
    QTest::newRow("inode missing")
        << Spoiled(SpoilFirstFile([](QJsonObject& f) { f.remove(QStringLiteral("inode")); }))
        << QStringLiteral("groups[0].files[0]: \"inode\" is missing");
    QTest::newRow("nanoseconds out of range") << Spoiled(SpoilFirstFile([](QJsonObject& f) {
      f[QStringLiteral("modified")] =
          QJsonObject{{QStringLiteral("seconds"), 5}, {QStringLiteral("nanoseconds"), 1e9}};
    })) << QStringLiteral("groups[0].files[0].modified: \"nanoseconds\" should be");
    QTest::newRow("change time missing")
        << Spoiled(SpoilFirstFile([](QJsonObject& f) { f.remove(QStringLiteral("changed")); }))
        << QStringLiteral("groups[0].files[0]: \"changed\" is missing");
    QTest::newRow("change time as text") << Spoiled(SpoilFirstFile([](QJsonObject& f) {
      f[QStringLiteral("changed")] = QStringLiteral("yesterday");
    })) << QStringLiteral("groups[0].files[0]: \"changed\" should be an object");
    QTest::newRow("name bytes not base64") << Spoiled(SpoilFirstFile([](QJsonObject& f) {
      f[QStringLiteral("name_b64")] = QStringLiteral("*&^");
    })) << QStringLiteral("groups[0].files[0]: \"name_b64\" should be base64 text");
    QTest::newRow("name with a slash") << Spoiled(SpoilFirstFile([](QJsonObject& f) {
      f[QStringLiteral("name")] = QStringLiteral("../a.jpg");
    })) << QStringLiteral("groups[0].files[0]: \"name\" should be a file name");
    QTest::newRow("marked reference file") << Spoiled(SpoilFirstFile([](QJsonObject& f) {
      f[QStringLiteral("reference")] = true;
      f[QStringLiteral("marked")] = true;
    })) << QStringLiteral("groups[0].files[0]: a file of a reference folder is marked");
    // Layouts of the result this reader does not know.
    QTest::newRow("files without groups") << Spoiled([](QJsonObject& root) {
      QJsonArray flat;
      for (const QJsonValue& g : root[QStringLiteral("groups")].toArray()) {
        for (const QJsonValue& f : g[QStringLiteral("files")].toArray()) flat.append(f);
      }
      root[QStringLiteral("groups")] = flat;
    }) << QStringLiteral("groups[0]: \"group\" is missing");
    QTest::newRow("groups as an object") << Spoiled([](QJsonObject& root) {
      root[QStringLiteral("groups")] = QJsonObject{{QStringLiteral("1"), QJsonArray()}};
    }) << QStringLiteral("\"groups\" should be a list");
    QTest::newRow("a group of one file") << Spoiled([](QJsonObject& root) {
      QJsonArray groups = root[QStringLiteral("groups")].toArray();
      QJsonObject group = groups[1].toObject();
      QJsonArray files = group[QStringLiteral("files")].toArray();
      files.removeLast();
      group[QStringLiteral("files")] = files;
      groups[1] = group;
      root[QStringLiteral("groups")] = groups;
    }) << QStringLiteral("groups[1]: group 2 holds fewer than two files");
    QTest::newRow("a group number twice") << Spoiled([](QJsonObject& root) {
      QJsonArray groups = root[QStringLiteral("groups")].toArray();
      QJsonObject group = groups[1].toObject();
      group[QStringLiteral("group")] = 1;
      groups[1] = group;
      root[QStringLiteral("groups")] = groups;
    }) << QStringLiteral("groups[1]: group 1 appears twice");
    QTest::newRow("a file in two groups")
        << Spoiled([](QJsonObject& root) {
             QJsonArray groups = root[QStringLiteral("groups")].toArray();
             QJsonObject group = groups[1].toObject();
             QJsonArray files = group[QStringLiteral("files")].toArray();
             files.append(groups[0][QStringLiteral("files")][0]);
             group[QStringLiteral("files")] = files;
             groups[1] = group;
             root[QStringLiteral("groups")] = groups;
           })
        << QStringLiteral(
               "groups[1].files[2]: the file \"/home/ann/Pictures/a.jpg\" is listed "
               "twice");
  }
  void damagedFileChangesNothing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    twinsift::testing::TempTree tree;
    tree.Write("a/x.txt", "same");
    tree.Write("b/x.txt", "same");
    CriteriaRow row;
    row.folder = tree.root();
    auto w = NewWindow();
    twinsift::testing::FindChild<QCheckBox>(*w, "byteCompareBox")->setChecked(true);
    Search(*w, {row});
    w->ResultList()->Model()->SetChecked(0, true);
    const WindowPicture before = Picture(*w);

    chosenFile_ = QString::fromStdString(tree.Write("damaged.twinsift", content.toStdString()));
    Trigger(*w, "loadSessionAction");
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith(
                 QStringLiteral("Cannot load the session \"%1\": %2").arg(chosenFile_, reason)),
             qPrintable(messages_[0]));
    QVERIFY(Picture(*w) == before);
    QVERIFY(changed_.isEmpty());
  }

  // A file that is not there is named too, and changes nothing.
  void missingFileChangesNothing() {
    auto w = NewWindow();
    const WindowPicture before = Picture(*w);
    chosenFile_ = QStringLiteral("/nonexistent/search.twinsift");
    Trigger(*w, "loadSessionAction");
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith(
                 QStringLiteral("Cannot load the session \"/nonexistent/search.twinsift\": ")),
             qPrintable(messages_[0]));
    QVERIFY(Picture(*w) == before);
  }

  // Files changed on disk after saving show as changed (the colour of a differing file in a
  // validation) and are named with the reason; the files still as saved are left alone.
  void changedOnDiskShowsAsChanged() {
    twinsift::testing::TempTree tree;
    for (const char* name : {"a/one.txt", "b/one.txt", "c/one.txt"}) tree.Write(name, "one-one");
    for (const char* name : {"a/two.bin", "b/two.bin", "c/two.bin"}) {
      tree.Write(name, std::string(3000, '2'));
    }
    CriteriaRow row;
    row.folder = tree.root();
    auto saver = NewWindow();
    Search(*saver, {row});
    QCOMPARE(saver->Records().size(), std::size_t{6});
    chosenFile_ = QString::fromStdString(tree.Path("s.twinsift"));
    Trigger(*saver, "saveSessionAction");
    QVERIFY(messages_.isEmpty());

    // Same size and bytes, but written again at another time.
    tree.Write("b/one.txt", "one-ONE");
    tree.SetModified("b/one.txt", 1'000'000'000);
    tree.Write("c/one.txt", "one-one and more");
    std::filesystem::remove(tree.Path("a/two.bin"));
    // Another file under the old name, with the old size and to the nanosecond the old time.
    struct stat old {};
    QCOMPARE(::stat(tree.Path("b/two.bin").c_str(), &old), 0);
    tree.Write("b/two.new", std::string(3000, '2'));
    std::filesystem::rename(tree.Path("b/two.new"), tree.Path("b/two.bin"));
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, tree.Path("b/two.bin").c_str(), times, 0), 0);

    auto loader = NewWindow();
    Trigger(*loader, "loadSessionAction");
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
    QCOMPARE(loader->Records().size(), std::size_t{6});
    const std::map<std::string, QString> expected = {
        {"b/one.txt", QStringLiteral("modified since the session was saved")},
        {"c/one.txt", QStringLiteral("size changed since the session was saved")},
        {"a/two.bin", QStringLiteral("gone since the session was saved")},
        {"b/two.bin",
         QStringLiteral("another file has taken its name since the session was saved")},
    };
    for (const char* name :
         {"a/one.txt", "b/one.txt", "c/one.txt", "a/two.bin", "b/two.bin", "c/two.bin"}) {
      const int row_of = RowOf(*loader, tree.Path(name));
      QVERIFY(row_of >= 0);
      const bool changed = expected.count(name) > 0;
      QCOMPARE(int{loader->ResultList()->Model()->Code(row_of)},
               int{changed ? twinsift::results::kDiffers : twinsift::results::kNotValidated});
    }
    QStringList lines;
    for (const auto& [name, why] : expected) {
      lines << QString::fromStdString(tree.Path(name)) + QStringLiteral(": ") + why;
    }
    lines.sort();
    changed_.sort();
    QCOMPARE(changed_, lines);
    QVERIFY2(changedSummary_.startsWith(QStringLiteral("4 files changed on disk")),
             qPrintable(changedSummary_));
  }

  // A file rewritten in place with its size and last-write time put back is found by its
  // change time, which sessions keep from format 2 on; a file left alone is not, and a format 1
  // session, which has no change time, still loads.
  void changeTimeOnLoad_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("rewrite");
    QTest::newRow("format 2, untouched") << 2 << false;
    QTest::newRow("format 2, rewritten in place") << 2 << true;
    QTest::newRow("format 1, untouched") << 1 << false;
    QTest::newRow("format 1, rewritten in place") << 1 << true;
  }
  void changeTimeOnLoad() {
    QFETCH(int, format);
    QFETCH(bool, rewrite);
    twinsift::testing::TempTree tree;
    for (const char* name : {"a/one.txt", "b/one.txt", "c/one.txt"}) tree.Write(name, "one-one");
    CriteriaRow row;
    row.folder = tree.root();
    auto saver = NewWindow();
    Search(*saver, {row});
    QCOMPARE(saver->Records().size(), std::size_t{3});
    chosenFile_ = QString::fromStdString(tree.Path("s.twinsift"));
    Trigger(*saver, "saveSessionAction");
    QVERIFY(messages_.isEmpty());
    if (format == 1) {
      // What an older Twinsift wrote: no change times.
      QFile file(chosenFile_);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
      file.close();
      QCOMPARE(root[QStringLiteral("format")].toInt(), 2);
      root[QStringLiteral("format")] = 1;
      QJsonArray groups = root[QStringLiteral("groups")].toArray();
      for (qsizetype g = 0; g < groups.size(); ++g) {
        QJsonObject group = groups[g].toObject();
        QJsonArray files = group[QStringLiteral("files")].toArray();
        for (qsizetype f = 0; f < files.size(); ++f) {
          QJsonObject o = files[f].toObject();
          QVERIFY(o[QStringLiteral("changed")].isObject());
          o.remove(QStringLiteral("changed"));
          files[f] = o;
        }
        group[QStringLiteral("files")] = files;
        groups[g] = group;
      }
      root[QStringLiteral("groups")] = groups;
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(QJsonDocument(root).toJson());
      file.close();
    }
    const std::string rewritten = tree.Path("b/one.txt");
    if (rewrite) {
      // Past the file clock's tick, so the change time moves; the same size, other bytes, and
      // the last-write time put back to the nanosecond.
      QThread::msleep(30);
      struct stat old {};
      QCOMPARE(::stat(rewritten.c_str(), &old), 0);
      tree.Write("b/one.txt", "one-ONE");
      const struct timespec times[2] = {old.st_atim, old.st_mtim};
      QCOMPARE(::utimensat(AT_FDCWD, rewritten.c_str(), times, 0), 0);
      struct stat now {};
      QCOMPARE(::stat(rewritten.c_str(), &now), 0);
      QCOMPARE(now.st_size, old.st_size);
      QVERIFY(now.st_ctim.tv_sec != old.st_ctim.tv_sec ||
              now.st_ctim.tv_nsec != old.st_ctim.tv_nsec);
    }

    auto loader = NewWindow();
    Trigger(*loader, "loadSessionAction");
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
    QCOMPARE(loader->Records().size(), std::size_t{3});
    for (const DuplicateFile& r : loader->Records()) QCOMPARE(r.changed.has_value(), format >= 2);
    const bool flagged = format >= 2 && rewrite;
    for (const char* name : {"a/one.txt", "b/one.txt", "c/one.txt"}) {
      const int row_of = RowOf(*loader, tree.Path(name));
      QVERIFY(row_of >= 0);
      const bool changed = flagged && tree.Path(name) == rewritten;
      QCOMPARE(int{loader->ResultList()->Model()->Code(row_of)},
               int{changed ? twinsift::results::kDiffers : twinsift::results::kNotValidated});
    }
    if (flagged) {
      QCOMPARE(changed_,
               QStringList{QString::fromStdString(rewritten) +
                           QStringLiteral(": changed since the session was saved, though its "
                                          "size and time are as they were")});
    } else {
      QVERIFY2(changed_.isEmpty(), qPrintable(changed_.join(QLatin1Char('\n'))));
    }
  }

  // The keep rule in use comes back with the session, and the load puts it in the window.
  void keepRuleRoundTrip_data() {
    using twinsift::fileops::KeepRule;
    using twinsift::fileops::KeepRuleKind;
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("pattern");
    QTest::newRow("first") << int(KeepRuleKind::kFirst) << QByteArray() << QByteArray();
    QTest::newRow("oldest") << int(KeepRuleKind::kOldest) << QByteArray() << QByteArray();
    QTest::newRow("newest") << int(KeepRuleKind::kNewest) << QByteArray() << QByteArray();
    QTest::newRow("shortest") << int(KeepRuleKind::kShortestPath) << QByteArray() << QByteArray();
    QTest::newRow("longest") << int(KeepRuleKind::kLongestPath) << QByteArray() << QByteArray();
    QTest::newRow("in a folder not UTF-8")
        << int(KeepRuleKind::kInFolder) << QByteArray("/media/b\xe9la") << QByteArray();
    QTest::newRow("name") << int(KeepRuleKind::kNameMatches) << QByteArray() << QByteArray("*.jpg");
  }
  void keepRuleRoundTrip() {
    QFETCH(int, kind);
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, pattern);
    Session session = SmallSession();
    twinsift::fileops::KeepRule rule;
    rule.kind = static_cast<twinsift::fileops::KeepRuleKind>(kind);
    rule.folder = folder.toStdString();
    rule.pattern = pattern.toStdString();
    session.keep_rule = rule;
    twinsift::testing::TempTree tree;
    chosenFile_ = QString::fromStdString(tree.Path("rule.twinsift"));
    QString error;
    QVERIFY2(WriteSessionFile(chosenFile_, session, &error), qPrintable(error));
    auto w = NewWindow();
    Trigger(*w, "loadSessionAction");
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
    const twinsift::fileops::KeepRule& loaded = w->ActiveKeepRule();
    QCOMPARE(int(loaded.kind), kind);
    QCOMPARE(QByteArray::fromStdString(loaded.folder), folder);
    QCOMPARE(QByteArray::fromStdString(loaded.pattern), pattern);
    // The files of the session are not on this disk: every one shows as changed.
    QCOMPARE(changed_.size(), 4);
  }

  // Numbers come back exact, including those no double holds: nanoseconds, times before 1970,
  // and 64-bit inode numbers.
  void numbersComeBackExact() {
    Session session = SmallSession();
    session.records[0].id = {0, (std::uint64_t{1} << 53) + 1};
    session.records[1].id = {~std::uint64_t{0}, ~std::uint64_t{0}};
    session.records[2].modified = {-1, 999'999'999};
    session.records[3].modified = {std::int64_t{1} << 40, 1};
    session.records[3].links = 7;
    session.records[1].changed = twinsift::platform::FileTime{-3, 999'999'999};
    session.records[2].changed = twinsift::platform::FileTime{std::int64_t{1} << 40, 7};
    session.records[2].shares_data = true;
    session.marks = {true, false, false, false};
    session.rows[0].min_size = std::int64_t{1} << 40;
    const QByteArray json = SessionJson(session, QStringLiteral("test"), QDateTime());
    QVERIFY(json.contains("\"inode\": \"18446744073709551615\""));
    SessionReader reader;
    const std::optional<Session> back = reader.ReadJson(json);
    QVERIFY2(back.has_value(), qPrintable(reader.Error()));
    for (std::size_t i = 0; i < session.records.size(); ++i) {
      session.records[i].extension = twinsift::fs::ExtensionOf(session.records[i].name);
    }
    QCOMPARE(DescribeAll(back->records), DescribeAll(session.records));
    QCOMPARE(back->marks, session.marks);
    QCOMPARE(DescribeAll(back->rows), DescribeAll(session.rows));
  }

  // The bytes of a saved session stay as earlier versions wrote them, odd names, escapes, big
  // counts and all, and such a file loads back to the same session.
  void bytesOfAnEarlierVersion() {
    Session session;
    CriteriaRow plain;
    plain.folder = "/home/ann/Pictures";
    plain.reference = true;
    CriteriaRow limited;
    limited.folder = "/media/b\xe9la";
    limited.sub_folders = false;
    limited.mask = "*.jpg;*.png";
    limited.min_size = 1024;
    limited.max_size = 10'485'760;
    limited.from_date = Day(2020, 1, 1);
    limited.to_date = Day(2024, 12, 31);
    CriteriaRow odd;
    odd.folder = std::string("/\xef\xbb\xbf") + "bom\x7f";
    odd.mask = "tab\there;\x01\x1f;\"q\";back\\slash;\xc3(";
    session.rows = {plain, limited, odd};
    session.options.IncludeHidden = true;
    session.options.ByteCompare = true;
    session.keep_rule = twinsift::fileops::KeepRule{};
    session.keep_rule->kind = twinsift::fileops::KeepRuleKind::kInFolder;
    session.keep_rule->folder = "/media/b\xe9la";
    DuplicateFile a = File(1, "/home/ann/Pictures/", "cat.jpg", 24576);
    a.reference = true;
    a.changed = twinsift::platform::FileTime{1'767'319'445, 123'456'789};
    DuplicateFile b = File(1, "/media/b\xe9la/", "new\nline \xe2\x82\xac\xff.jpg", 24576);
    b.shares_data = true;
    b.id = {~std::uint64_t{0}, (std::uint64_t{1} << 53) + 1};
    b.modified = {-86'401, 5};
    DuplicateFile lone = File(2, "/tmp/", "alone.txt", 3);
    DuplicateFile c = File(3, "/d/", "\xf0\x9f\x98\x80 caf\xc3\xa9", 1);
    DuplicateFile d = File(3, "/d/\xed\xa0\x80/", "\xc0\xaf\x7f", 1);
    d.links = 3;
    DuplicateFile e = File(3, "/d/", std::string("\xef\xbb\xbf") + "bom.txt", 1);
    session.records = {a, b, lone, c, d, e};
    session.marks = {false, true, false, false, true, false};
    const QDateTime saved(QDate(2026, 12, 15), QTime(20, 0, 0), Qt::OffsetFromUTC, 3600);
    const QByteArray json = SessionJson(session, QStringLiteral("Twinsift 2.65.0"), saved);
    QFile earlier(QStringLiteral(TWINSIFT_SOURCE_DIR "/tests/shell/session_format2.twinsift"));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    const QByteArray expected = earlier.readAll();
    QCOMPARE(json, expected);

    SessionReader reader;
    const std::optional<Session> back = reader.ReadJson(expected);
    QVERIFY2(back.has_value(), qPrintable(reader.Error()));
    session.records.erase(session.records.begin() + 2);  // a group of one is no group
    session.marks.erase(session.marks.begin() + 2);
    for (std::size_t i = 0; i < session.records.size(); ++i) {
      session.records[i].extension = twinsift::fs::ExtensionOf(session.records[i].name);
    }
    QCOMPARE(DescribeAll(back->records), DescribeAll(session.records));
    QCOMPARE(back->marks, session.marks);
    QCOMPARE(DescribeAll(back->rows), DescribeAll(session.rows));
    QVERIFY(back->keep_rule.has_value());
    QCOMPARE(QByteArray::fromStdString(back->keep_rule->folder), QByteArray("/media/b\xe9la"));
  }

  // Any session is written as Qt's own writer lays out the same values, empty lists included,
  // so files saved now read like the ones saved before.
  void laidOutAsEarlierVersions_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("nothing searched yet") << 0;
    QTest::newRow("two groups") << 1;
    QTest::newRow("rule by name, odd pattern") << 2;
  }
  void laidOutAsEarlierVersions() {
    QFETCH(int, which);
    Session session;
    if (which >= 1) session = SmallSession();
    if (which == 2) {
      session.keep_rule = twinsift::fileops::KeepRule{};
      session.keep_rule->kind = twinsift::fileops::KeepRuleKind::kNameMatches;
      session.keep_rule->pattern = "*\t\x7f\xe9?";
      session.rows.front().folder = "/\xef\xbb\xbf";
    }
    const QByteArray json = SessionJson(session, QStringLiteral("test \"1\""), QDateTime());
    QCOMPARE(json, QJsonDocument::fromJson(json).toJson(QJsonDocument::Indented));
  }

  // Files taken off the list stay off, and a group left with one file is no group any more:
  // the saved file holds what the list shows and loads again.
  void ignoredFilesStayOff() {
    twinsift::testing::TempTree tree;
    for (const char* name : {"a/one.txt", "b/one.txt", "c/one.txt"}) tree.Write(name, "one");
    for (const char* name : {"a/two.bin", "b/two.bin"}) tree.Write(name, "two-two");
    CriteriaRow row;
    row.folder = tree.root();
    auto saver = NewWindow();
    Search(*saver, {row});
    auto* rows = saver->ResultList()->Model();
    rows->SetChecked(RowOf(*saver, tree.Path("b/one.txt")), true);
    rows->SetChecked(RowOf(*saver, tree.Path("a/two.bin")), true);
    Trigger(*saver, "ignoreMarkedAction");
    QCOMPARE(rows->rowCount(), 3);
    chosenFile_ = QString::fromStdString(tree.Path("s.twinsift"));
    Trigger(*saver, "saveSessionAction");

    auto loader = NewWindow();
    Trigger(*loader, "loadSessionAction");
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
    QStringList loaded;
    for (const DuplicateFile& r : loader->Records()) {
      loaded << QString::fromStdString((r.Path()).substr(tree.root().size() + 1));
    }
    QCOMPARE(loaded, (QStringList{QStringLiteral("a/one.txt"), QStringLiteral("c/one.txt")}));
  }

  // A save never renames its file over a FIFO, a device node or a folder, nor writes through a
  // link; a load of any of them is refused at once instead of holding the window.
  void oddNamesAreLeftAlone_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"fifo", "link", "node", "folder"}) QTest::newRow(kind) << kind;
  }
  void oddNamesAreLeftAlone() {
    QFETCH(QString, kind);
    if (kind == QStringLiteral("node") && ::geteuid() != 0) {
      QSKIP("making a device node needs root");
    }
    twinsift::testing::TempTree tree;
    tree.Write("a/x.txt", "same");
    tree.Write("b/x.txt", "same");
    const std::string elsewhere = tree.Write("elsewhere.twinsift", "kept");
    const std::string target = tree.Path("odd.twinsift");
    QVERIFY(twinsift::testing::MakeOddName(kind.toStdString(), target, elsewhere));
    const auto before = twinsift::testing::Identity(target);
    CriteriaRow a, b;
    a.folder = tree.Path("a");
    b.folder = tree.Path("b");
    auto w = NewWindow();
    Search(*w, {a, b});
    const WindowPicture searched = Picture(*w);
    chosenFile_ = QString::fromStdString(target);
    const QString refusal =
        QStringLiteral("%1 is %2, not a regular file of yours")
            .arg(chosenFile_, QLatin1String(twinsift::testing::OddNameText(kind.toStdString())));
    for (const char* action : {"saveSessionAction", "loadSessionAction"}) {
      messages_.clear();
      Trigger(*w, action);
      QCOMPARE(messages_.size(), 1);
      QVERIFY2(messages_[0].contains(refusal), qPrintable(messages_[0]));
      QVERIFY(twinsift::testing::Identity(target) == before);
      QVERIFY(Picture(*w) == searched);
    }
    std::ifstream in(elsewhere);
    std::string kept;
    std::getline(in, kept);
    QCOMPARE(kept, std::string("kept"));
  }

  // The same as a person meets it: the FIFO's name typed into the real file dialog, the
  // overwrite question answered, and the refusal read in the real message box.
  void aFifoChosenInTheFileDialogIsRefusedInAMessageBox() {
    twinsift::testing::TempTree tree;
    tree.Write("a/x.txt", "same");
    tree.Write("b/x.txt", "same");
    const std::string target = tree.Path("odd.twinsift");
    QVERIFY(::mkfifo(target.c_str(), 0600) == 0);
    CriteriaRow a, b;
    a.folder = tree.Path("a");
    b.folder = tree.Path("b");
    auto w = std::make_unique<MainWindow>();
    twinsift::testing::Scripted(*w).runDialog = [](QDialog&) {
    };  // the search's summary is not what is tried here
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    Search(*w, {a, b});

    bool typed = false;
    QString refusal;
    // Each step is posted, not taken in the timer's slot: a click that opens the next modal
    // question would otherwise keep the slot, and so the timer, from running again.
    bool pending = false;
    const auto step = [&](std::function<void()> act) {
      pending = true;
      QTimer::singleShot(0, [&pending, act] {
        pending = false;
        act();
      });
    };
    QTimer driver;
    driver.setInterval(50);
    connect(&driver, &QTimer::timeout, [&] {
      if (pending) return;
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // The file dialog's own question first (the name exists), then the window's answer.
        if (box->text().contains(QStringLiteral("already exists"))) {
          QPointer<QAbstractButton> yes = box->button(QMessageBox::Yes);
          step([yes] {
            if (yes) QTest::mouseClick(yes, Qt::LeftButton);
          });
        } else {
          refusal = box->text();
          QPointer<QAbstractButton> ok = box->button(QMessageBox::Ok);
          step([ok] {
            if (ok) QTest::mouseClick(ok, Qt::LeftButton);
          });
        }
      } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        QPointer<QLineEdit> name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) return;
        const bool type = !typed;
        typed = true;
        // Typed once; Return again while the dialog stays, for a completion list in the way.
        step([name, type, &target] {
          if (!name) return;
          if (type) {
            name->setFocus();
            QTest::keyClicks(name, QString::fromStdString(target));
          }
          QTest::keyClick(name, Qt::Key_Return);
        });
      }
    });
    driver.start();
    Trigger(*w, "saveSessionAction");
    QTRY_VERIFY(!refusal.isEmpty());
    driver.stop();
    QVERIFY(typed);
    QVERIFY2(refusal.contains(QStringLiteral("%1 is a FIFO, not a regular file of yours")
                                  .arg(QString::fromStdString(target))),
             qPrintable(refusal));
    struct stat st {};
    QVERIFY(::lstat(target.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  }

  // A save that cannot be written says so, naming the file, and leaves no file behind.
  void saveFailureIsNamed() {
    twinsift::testing::TempTree tree;
    tree.Write("a/x.txt", "same");
    tree.Write("b/x.txt", "same");
    CriteriaRow row;
    row.folder = tree.root();
    auto w = NewWindow();
    Search(*w, {row});
    chosenFile_ = QString::fromStdString(tree.Path("missing/s.twinsift"));
    Trigger(*w, "saveSessionAction");
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith(
                 QStringLiteral("Cannot save the session \"%1\": ").arg(chosenFile_)),
             qPrintable(messages_[0]));
    QVERIFY(!std::filesystem::exists(tree.Path("missing")));
  }
};

QTEST_MAIN(SessionTest)
#include "session_test.moc"
