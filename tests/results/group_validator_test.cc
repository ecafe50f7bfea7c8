#include <QSignalSpy>
#include <QtTest>
#include <map>

#include "results/group_validator.h"
#include "temp_tree.h"

using twinsift::results::GroupValidator;

class GroupValidatorTest : public QObject {
  Q_OBJECT

 private slots:
  // Each file of the group is compared with the chosen one beside the window's thread; every
  // answer arrives by signal, with the record it is about.
  void answersEachRecord() {
    twinsift::testing::TempTree tree;
    const std::string bytes = twinsift::testing::Bytes(300000, 7);
    std::string changed_last = bytes;
    changed_last.back() ^= 1;
    const std::string reference = tree.Write("ref", bytes);
    std::vector<GroupValidator::Item> items = {
        {10, tree.Write("same", bytes)},
        {11, tree.Write("last byte", changed_last)},
        {12, tree.Write("shorter", bytes.substr(1))},
        {13, tree.Path("gone")},
    };
    GroupValidator validator;
    std::map<std::int64_t, bool> answers;
    connect(&validator, &GroupValidator::compared, this,
            [&](std::int64_t record, bool same) { answers[record] = same; });
    QSignalSpy finished(&validator, &GroupValidator::finished);
    validator.Start(reference, items);
    QVERIFY(validator.Running());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY(!validator.Running());
    const std::map<std::int64_t, bool> expected = {
        {10, true}, {11, false}, {12, false}, {13, false}};
    QCOMPARE(answers, expected);
  }

  // After Stop nothing more arrives, even answers found before it: the records they name may
  // be renumbered right after.
  void stopDropsPendingAnswers() {
    twinsift::testing::TempTree tree;
    const std::string reference = tree.Write("ref", "content");
    std::vector<GroupValidator::Item> items;
    for (int i = 0; i < 20; ++i) {
      items.push_back({i, tree.Write("copy" + std::to_string(i), "content")});
    }
    GroupValidator validator;
    QSignalSpy compared(&validator, &GroupValidator::compared);
    QSignalSpy finished(&validator, &GroupValidator::finished);
    validator.Start(reference, items);
    validator.Stop();
    QVERIFY(!validator.Running());
    QCoreApplication::processEvents();
    QCOMPARE(compared.count(), 0);
    QCOMPARE(finished.count(), 0);

    // A new validation after a stopped one reports only its own answers.
    validator.Start(reference, {items[3]});
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCOMPARE(compared.count(), 1);
    QCOMPARE(compared.at(0).at(0).value<std::int64_t>(), std::int64_t{3});
    QCOMPARE(compared.at(0).at(1).toBool(), true);
  }
};

QTEST_MAIN(GroupValidatorTest)
#include "group_validator_test.moc"
