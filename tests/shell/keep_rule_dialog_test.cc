// The Mark by Rule dialog on a small table of groups: the preview counts what a rule would mark,
// and Apply marks all but the kept file of each group.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "find_child.h"
#include "shell/keep_rule_dialog.h"

using twinsift::fileops::Group;
using twinsift::fileops::GroupFile;
using twinsift::shell::KeepRuleDialog;

namespace {

GroupFile File(const std::string& path, std::int64_t size, std::int64_t modified,
               bool reference = false) {
  GroupFile f;
  f.path = path;
  f.size = size;
  f.modified = {modified, 0};
  f.reference = reference;
  return f;
}

// Group 1: three 100-byte files of different ages and path lengths; group 2: two 2000-byte
// files; group 3: a 10-byte file beside one in a reference folder.
std::vector<Group> Table() {
  return {{1,
           {File("/data/b/photo.jpg", 100, 300), File("/data/a/long/photo.jpg", 100, 100),
            File("/x/photo.png", 100, 200)}},
          {2, {File("/data/a/doc.txt", 2000, 50), File("/data/b/doc copy.txt", 2000, 60)}},
          {3, {File("/data/b/n.txt", 10, 1), File("/ref/n.txt", 10, 2, true)}}};
}

// Indexes of the unmarked files of each group.
std::vector<std::vector<std::size_t>> Kept(const std::vector<Group>& groups) {
  std::vector<std::vector<std::size_t>> kept;
  for (const Group& g : groups) {
    kept.emplace_back();
    for (std::size_t i = 0; i < g.files.size(); ++i) {
      if (!g.files[i].marked) kept.back().push_back(i);
    }
  }
  return kept;
}

}  // namespace

using KeptTable = std::vector<std::vector<std::size_t>>;
Q_DECLARE_METATYPE(KeptTable)

class KeepRuleDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void previewAndApply_data() {
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("field");  // typed into the rule's field, if it has one
    QTest::addColumn<KeptTable>("kept");
    // The reference file of group 3 always stays, whatever the rule.
    QTest::newRow("first") << "firstRadio"
                           << "" << KeptTable{{0}, {0}, {1}};
    QTest::newRow("oldest") << "oldestRadio"
                            << "" << KeptTable{{1}, {0}, {1}};
    QTest::newRow("newest") << "newestRadio"
                            << "" << KeptTable{{0}, {1}, {1}};
    QTest::newRow("shortest") << "shortestRadio"
                              << "" << KeptTable{{2}, {0}, {1}};
    QTest::newRow("longest") << "longestRadio"
                             << "" << KeptTable{{1}, {1}, {1}};
    QTest::newRow("in folder") << "folderRadio"
                               << "/data/b/" << KeptTable{{0}, {1}, {1}};
    QTest::newRow("name") << "nameRadio"
                          << "*.png" << KeptTable{{2}, {0}, {1}};
  }
  void previewAndApply() {
    QFETCH(QString, radio);
    QFETCH(QString, field);
    QFETCH(KeptTable, kept);
    KeepRuleDialog dialog(Table(), {});
    twinsift::testing::FindChild<QRadioButton>(dialog, radio)->setChecked(true);
    if (radio == QStringLiteral("folderRadio")) {
      twinsift::testing::FindChild<QLineEdit>(dialog, "folderEdit")->setText(field);
    } else if (radio == QStringLiteral("nameRadio")) {
      twinsift::testing::FindChild<QLineEdit>(dialog, "patternEdit")->setText(field);
    }
    // Every rule marks all but one file of each group: 2 x 100 + 2000 + 10 bytes.
    QCOMPARE(dialog.PreviewText(), QStringLiteral("Marks 4 files (2.16 KB) in 3 groups."));
    twinsift::testing::FindChild<QPushButton>(dialog, "applyButton")->click();
    QVERIFY(dialog.Applied());
    QCOMPARE(Kept(dialog.Groups()), kept);
  }

  // The preview follows the rule while it is edited; a rule missing its folder or pattern
  // cannot be applied rather than quietly keeping every first file.
  void previewFollowsEditsAndIncompleteRulesWait() {
    KeepRuleDialog dialog(Table(), {});
    auto* apply = twinsift::testing::FindChild<QPushButton>(dialog, "applyButton");
    auto* pattern = twinsift::testing::FindChild<QLineEdit>(dialog, "patternEdit");
    QTest::keyClicks(pattern, "*.txt");  // typing chooses the name rule
    QVERIFY(twinsift::testing::FindChild<QRadioButton>(dialog, "nameRadio")->isChecked());
    QCOMPARE(dialog.Rule().pattern, std::string("*.txt"));
    pattern->clear();
    QVERIFY(!apply->isEnabled());
    QCOMPARE(dialog.PreviewText(), QStringLiteral("Type a name pattern of the copies to keep."));

    dialog.chooseFolder = [](const QString&) { return QStringLiteral("/x"); };
    twinsift::testing::FindChild<QPushButton>(dialog, "browseButton")->click();
    QVERIFY(twinsift::testing::FindChild<QRadioButton>(dialog, "folderRadio")->isChecked());
    QVERIFY(apply->isEnabled());
    QCOMPARE(dialog.Rule().folder, std::string("/x"));

    // A table where the only groups hold reference files: the rule marks just their twins.
    KeepRuleDialog refs({{7, {File("/ref/a", 1, 0, true), File("/b/a", 1, 0)}}}, {});
    QCOMPARE(refs.PreviewText(), QStringLiteral("Marks 1 file (1 byte) in 1 group."));
  }

  void cancelMarksNothingAndStartsFromTheActiveRule() {
    twinsift::fileops::KeepRule rule;
    rule.kind = twinsift::fileops::KeepRuleKind::kNameMatches;
    rule.pattern = "*.png";
    KeepRuleDialog dialog(Table(), rule);
    QVERIFY(twinsift::testing::FindChild<QRadioButton>(dialog, "nameRadio")->isChecked());
    QCOMPARE(twinsift::testing::FindChild<QLineEdit>(dialog, "patternEdit")->text(),
             QStringLiteral("*.png"));
    twinsift::testing::FindChild<QPushButton>(dialog, "cancelButton")->click();
    QVERIFY(!dialog.Applied());
    for (const Group& g : dialog.Groups()) {
      for (const GroupFile& f : g.files) QVERIFY(!f.marked);
    }
  }
};

QTEST_MAIN(KeepRuleDialogTest)
#include "keep_rule_dialog_test.moc"
