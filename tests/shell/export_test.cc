// Export Result: the result list of a real search written as JSON and CSV, read back the way
// another program would, and the errors the window shows.
#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "find_child.h"
#include "odd_names.h"
#include "scripted_prompts.h"
#include "shell/main_window.h"
#include "shell/result_export.h"
#include "temp_tree.h"
#include "twinsift/version.h"

using twinsift::shell::MainWindow;

namespace {

// A file that cannot be opened reads as empty, so a missing export shows up as a JSON parse error
// or a missing CSV header in the calling test.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

// Tests that need a result list call Search() first and then Export(), which plays the user's
// answer to the file dialog; they judge the outcome by messages_ and by what is on disk.
class ExportTest : public QObject {
  Q_OBJECT

 private:
  // Members are destroyed in reverse order, so the window goes before the tree its records refer
  // to.
  std::unique_ptr<twinsift::testing::TempTree> tree_;
  std::unique_ptr<MainWindow> w_;
  QStringList messages_;
  QString exportTo_, exportFilter_;
  int asked_ = 0;

  // Group 1: two copies, one under a name that is not UTF-8; group 2: a name with a comma, a
  // quote and a line break beside a plain one. A folder that does not exist is not checked.
  void Search() {
    tree_ = std::make_unique<twinsift::testing::TempTree>();
    // The byte 0xE9 followed by a dot is not valid UTF-8. The hex escape ends at the dot, which is
    // no hex digit.
    tree_->Write("a/caf\xe9.txt", "0123456789");
    tree_->Write("b/plain.txt", "0123456789");
    tree_->Write("a/x,\"y\"\nz.bin", std::string(3000, 'y'));
    tree_->Write("c/y.bin", std::string(3000, 'y'));
    w_ = std::make_unique<MainWindow>();
    // Dialogs run through this hook return at once; a modal one would wait for a user and hang the
    // test.
    twinsift::testing::Scripted(*w_).runDialog = [](QDialog&) {};
    twinsift::testing::Scripted(*w_).showMessage = [this](QMessageBox::Icon, const QString& text) {
      messages_ << text;
    };
    // Stands in for the file dialog: the path is the return value and the chosen filter goes out
    // through the pointer. An empty path means the user cancelled.
    twinsift::testing::Scripted(*w_).askExportFile = [this](QString* filter) {
      ++asked_;
      *filter = exportFilter_;
      return exportTo_;
    };
    twinsift::engine::CriteriaRow row;
    row.folder = tree_->root();
    w_->Criteria().Model().Append(row);
    row.folder = tree_->Path("missing");
    w_->Criteria().Model().Append(row);
    twinsift::testing::FindChild<QPushButton>(*w_, "startSearchButton")->click();
    // The search finishes while the event loop runs, so this keeps processing events until the
    // text appears or the wait times out.
    QTRY_COMPARE(w_->StatusText(0), QStringLiteral("Search Completed."));
    QCOMPARE(w_->Records().size(), std::size_t{4});
  }
  void Export(const QString& path, const QString& filter) {
    // Both answers must be set before the trigger, because the askExportFile hook reads them while
    // the action runs.
    exportTo_ = path;
    exportFilter_ = filter;
    twinsift::testing::FindChild<QAction>(*w_, "exportAction")->trigger();
  }

 private slots:
  // Qt Test runs this before each test function and each data row. The tree and the window are not
  // reset here; Search() replaces them.
  void init() {
    messages_.clear();
    asked_ = 0;
  }

  void formatFollowsExtensionThenFilter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QString>("written");
    const QString csv = QStringLiteral("CSV files (*.csv)"),
                  json = QStringLiteral("JSON files (*.json)");
    QTest::newRow("json by extension") << "/t/r.json" << csv << true << "/t/r.json";
    QTest::newRow("csv by extension, any case") << "/t/r.CSV" << json << false << "/t/r.CSV";
    QTest::newRow("json by filter") << "/t/r" << json << true << "/t/r.json";
    // An extension that names neither format is kept as part of the name, and the filter's
    // extension is added after it: r.txt becomes r.txt.csv.
    QTest::newRow("csv by filter") << "/t/r.txt" << csv << false << "/t/r.txt.csv";
    QTest::newRow("no filter") << "/t/r" << QString() << false << "/t/r.csv";
  }
  void formatFollowsExtensionThenFilter() {
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(bool, json);
    QFETCH(QString, written);
    // Ties the rows to the filters really offered: a reworded filter fails here. The row without a
    // filter checks the CSV entry, the format it falls back to.
    QVERIFY(twinsift::shell::ExportFilters()
                .split(QStringLiteral(";;"))
                .contains(filter.isEmpty() ? QStringLiteral("CSV files (*.csv)") : filter));
    // name is both input and output: the call may append an extension, which the comparison with
    // written checks.
    const auto format = twinsift::shell::ExportFormatFor(&name, filter);
    QCOMPARE(format == twinsift::engine::ReportFormat::kJson, json);
    QCOMPARE(name, written);
  }

  void jsonReadsBackWithEveryName() {
    Search();
    QTemporaryDir out;
    // The name has no extension, so the filter decides the format and the file to read back is
    // result.json.
    Export(out.filePath(QStringLiteral("result")), QStringLiteral("JSON files (*.json)"));
    QCOMPARE(asked_, 1);
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(ReadAll(out.filePath(QStringLiteral("result.json"))), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject top = doc.object();
    QCOMPARE(top[u"format"].toInt(), 1);
    QCOMPARE(top[u"program"].toString(),
             QStringLiteral("twinsift ") + QLatin1String(twinsift::build::kVersionText));
    QVERIFY(QDateTime::fromString(top[u"created"].toString(), Qt::ISODate).isValid());
    const QJsonArray folders = top[u"folders"].toArray();
    // Both criteria rows are listed, including the folder that does not exist; that one appears
    // again under not_checked.
    QCOMPARE(folders.size(), 2);
    QCOMPARE(folders[0][u"path"].toString(), QString::fromStdString(tree_->root()));
    // A missing key would read as Undefined, so this requires max_size to be present and
    // explicitly null when no limit is set.
    QCOMPARE(folders[0][u"max_size"].type(), QJsonValue::Null);
    QCOMPARE(top[u"options"][u"protect_system"].toBool(), true);

    // Every name of the list comes back byte for byte, from path_b64 where it is not UTF-8.
    QSet<QByteArray> names;
    const QJsonArray groups = top[u"groups"].toArray();
    QCOMPARE(groups.size(), 2);
    for (const QJsonValue& group : groups) {
      // A 32-bit checksum takes eight hex digits, so a fixed length means leading zeros are kept.
      QCOMPARE(group[u"crc32"].toString().size(), 8);
      QCOMPARE(group[u"hash"].toString().size(), 32);
      QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$"))
                  .match(group[u"hash"].toString())
                  .hasMatch());
      for (const QJsonValue& file : group[u"files"].toArray()) {
        const QString path = file[u"path"].toString();
        // Only the sign is tested: a present-day time in nanoseconds is above 2^53, so a double
        // cannot hold each value exactly.
        QVERIFY(file[u"mtime_ns"].toDouble() > 0);
        QVERIFY(file[u"inode"].toDouble() > 0);
        // path_b64 is there only for names that do not survive as text; path then shows U+FFFD for
        // the bad byte, and the base64 carries the real bytes.
        if (file.toObject().contains(u"path_b64")) {
          QVERIFY(path.contains(QChar(0xFFFD)));
          names << QByteArray::fromBase64(file[u"path_b64"].toString().toLatin1());
        } else {
          names << path.toUtf8();
        }
      }
    }
    QSet<QByteArray> expected;
    for (const char* name : {"a/caf\xe9.txt", "b/plain.txt", "a/x,\"y\"\nz.bin", "c/y.bin"})
      expected << QByteArray::fromStdString(tree_->Path(name));
    // Sets make the order of groups and files irrelevant. They would also hide a repeated file,
    // which the file count in the summary guards against.
    QCOMPARE(names, expected);

    const QJsonArray not_checked = top[u"not_checked"].toArray();
    QCOMPARE(not_checked.size(), 1);
    QCOMPARE(not_checked[0][u"path"].toString(), QString::fromStdString(tree_->Path("missing")));
    QCOMPARE(not_checked[0][u"reason"].toString(), QStringLiteral("no such folder"));
    const QJsonObject summary = top[u"summary"].toObject();
    QCOMPARE(summary[u"groups"].toInt(), 2);
    QCOMPARE(summary[u"files"].toInt(), 4);
    QCOMPARE(summary[u"extra_files"].toInt(), 2);
    // One copy in each group counts as the original, so the extras are one file of 10 bytes and
    // one of 3000.
    QCOMPARE(summary[u"extra_bytes"].toInt(), 3010);
    QCOMPARE(summary[u"not_checked"].toInt(), 1);
  }

  void csvQuotesOnlyWhatNeedsIt() {
    Search();
    QTemporaryDir out;
    // The extension wins over the filter.
    Export(out.filePath(QStringLiteral("result.csv")), QStringLiteral("JSON files (*.json)"));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join(QLatin1Char('\n'))));
    const QByteArray csv = ReadAll(out.filePath(QStringLiteral("result.csv")));
    QVERIFY(csv.startsWith("group,size,modified,path\r\n"));
    const QByteArray root = QByteArray::fromStdString(tree_->root());
    // The CSV has no second column for odd names: the raw 0xE9 byte is written as it is, and the
    // field needs no quotes.
    QVERIFY(csv.contains("," + root + "/a/caf\xe9.txt\r\n"));
    // The field is quoted and its inner quotes are doubled. The line break in the name stays a
    // bare \n, while the record ends with \r\n.
    QVERIFY(csv.contains(",\"" + root + "/a/x,\"\"y\"\"\nz.bin\"\r\n"));
  }

  // An export never renames its file over a FIFO, a device node or a folder, nor writes
  // through a link.
  void oddNamesAreLeftAlone_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"fifo", "link", "node", "folder"}) QTest::newRow(kind) << kind;
  }
  void oddNamesAreLeftAlone() {
    QFETCH(QString, kind);
    if (kind == QStringLiteral("node") && ::geteuid() != 0) {
      QSKIP("making a device node needs root");
    }
    Search();
    // Written after the search, so it cannot change the four records expected there. It is the
    // file handed to MakeOddName to show whether an export wrote through a link.
    const std::string elsewhere = tree_->Write("out/elsewhere.csv", "kept");
    const std::string target = tree_->Path("out/odd.csv");
    QVERIFY(twinsift::testing::MakeOddName(kind.toStdString(), target, elsewhere));
    // Taken before the export, since a file renamed over the target would leave the same path but
    // a different object.
    const auto before = twinsift::testing::Identity(target);
    Export(QString::fromStdString(target), QStringLiteral("CSV files (*.csv)"));
    QCOMPARE(messages_.size(), 1);
    const QString refusal =
        QStringLiteral("%1 is %2, not a regular file of yours")
            .arg(QString::fromStdString(target),
                 QLatin1String(twinsift::testing::OddNameText(kind.toStdString())));
    QVERIFY2(messages_[0].contains(refusal), qPrintable(messages_[0]));
    QVERIFY(twinsift::testing::Identity(target) == before);
    std::ifstream in(elsewhere);
    std::string kept;
    std::getline(in, kept);
    QCOMPARE(kept, std::string("kept"));
  }

  void failureNamesTheFileAndTheReason() {
    Search();
    QTemporaryDir out;
    // The name already ends in .json, so it is not extended and the message can be searched for
    // this exact path.
    const QString missing = out.filePath(QStringLiteral("no/such/folder/result.json"));
    Export(missing, QStringLiteral("JSON files (*.json)"));
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains(missing), qPrintable(messages_[0]));
    QVERIFY2(messages_[0].contains(QStringLiteral("No such file or directory")),
             qPrintable(messages_[0]));
    QVERIFY(!QFile::exists(missing));

    // Cancelled: nothing said, nothing written.
    Export(QString(), QString());
    // Still the one message from the failed export above; cancelling adds none.
    QCOMPARE(messages_.size(), 1);
    // An empty folder also rules out a leftover temporary file and a partly created
    // no/such/folder.
    QVERIFY(QDir(out.path()).isEmpty());
  }
};

QTEST_MAIN(ExportTest)
#include "export_test.moc"
