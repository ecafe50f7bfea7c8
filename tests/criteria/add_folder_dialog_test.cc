#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "criteria/add_folder_dialog.h"
#include "find_child.h"

namespace twinsift::criteria {
namespace {

const QStringList kSizeControls = {QStringLiteral("lblMinSize"), QStringLiteral("EdtMinSize"),
                                   QStringLiteral("lblMaxSize"), QStringLiteral("EdtMaxSize"),
                                   QStringLiteral("SizeCmbBx")};
const QStringList kDateControls = {
    QStringLiteral("lblMinDate"), QStringLiteral("MinDateTimePicker"), QStringLiteral("lblMaxDate"),
    QStringLiteral("MaxDateTimePicker")};

// A dialog whose warnings are collected instead of shown.
struct Fixture {
  TSTVForm dialog;
  QStringList warnings;

  Fixture() {
    dialog.showWarning = [this](const QString& text) { warnings << text; };
  }

  template <typename T = QWidget>
  T* get(const QString& name) {
    return twinsift::testing::FindChild<T>(dialog, name);
  }
  QTreeView* tree() { return get<QTreeView>(QStringLiteral("SearchTreeview")); }
  QFileSystemModel* model() { return qobject_cast<QFileSystemModel*>(tree()->model()); }
  QLineEdit* path() { return get<QLineEdit>(QStringLiteral("TntEdit1")); }
  QPushButton* ok() { return get<QPushButton>(QStringLiteral("BitBtn1")); }
  QAction* action(const char* name) { return get<QAction>(QLatin1String(name)); }
};

QString Canonical(const QTemporaryDir& dir) {
  return QFileInfo(dir.path()).canonicalFilePath();
}

}  // namespace

class AddFolderDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void startState() {
    Fixture f;
    QCOMPARE(f.dialog.windowTitle(), QStringLiteral("Add Folder"));
    QCOMPARE(f.dialog.size(), QSize(390, 537));
    QCOMPARE(f.dialog.minimumSize(), QSize(390, 537));
    QCOMPARE(f.dialog.maximumSize(), QSize(390, 537));
    QVERIFY(!f.dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(!f.dialog.Accepted());

    auto* group = f.get<QGroupBox>(QStringLiteral("GroupBox1"));
    QCOMPARE(group->title(), QStringLiteral("Select Folder to Search"));
    QTreeView* tree = f.tree();
    QVERIFY(group->isAncestorOf(tree));
    QFileSystemModel* model = f.model();
    QVERIFY(model);
    QCOMPARE(model->rootPath(), QStringLiteral("/"));
    QVERIFY(model->filter().testFlag(QDir::Dirs));
    QVERIFY(!model->filter().testFlag(QDir::Files));
    QVERIFY(!model->filter().testFlag(QDir::Hidden));
    QVERIFY(!model->isReadOnly());
    QVERIFY(!tree->isColumnHidden(0));
    for (int column = 1; column < model->columnCount(); ++column)
      QVERIFY(tree->isColumnHidden(column));
    QVERIFY(tree->expandsOnDoubleClick());
    QTRY_COMPARE(model->rowCount(tree->rootIndex()), 1);
    QCOMPARE(model->index(0, 0, tree->rootIndex()).data().toString(), QStringLiteral("/"));

    QVERIFY(f.path()->text().isEmpty());
    const std::pair<const char*, const char*> boxes[] = {{"SubFoldercbx", "Include Sub-&Folder(s)"},
                                                         {"AllSizecbx", "Search All File &Size"},
                                                         {"AllDatecbx", "Search All File &Date"}};
    for (const auto& [name, text] : boxes) {
      auto* box = f.get<QCheckBox>(QLatin1String(name));
      QCOMPARE(box->text(), QLatin1String(text));
      QVERIFY(box->isChecked());
      QVERIFY(box->isEnabled());
    }

    const std::pair<const char*, const char*> labels[] = {{"lblMinSize", "File Size Between"},
                                                          {"lblMaxSize", "-"},
                                                          {"lblMinDate", "File Date Between"},
                                                          {"lblMaxDate", "-"}};
    for (const auto& [name, text] : labels)
      QCOMPARE(f.get<QLabel>(QLatin1String(name))->text(), QLatin1String(text));
    auto* min_size = f.get<QLineEdit>(QStringLiteral("EdtMinSize"));
    auto* max_size = f.get<QLineEdit>(QStringLiteral("EdtMaxSize"));
    QVERIFY(min_size->text().isEmpty());
    QVERIFY(max_size->text().isEmpty());
    QCOMPARE(min_size->toolTip(),
             QStringLiteral("Leave blank or \"0\" for unlimited in lower size limit"));
    QCOMPARE(max_size->toolTip(),
             QStringLiteral("Leave blank or \"0\" for unlimited in upper size limit"));
    auto* unit = f.get<QComboBox>(QStringLiteral("SizeCmbBx"));
    QVERIFY(!unit->isEditable());
    QStringList units;
    for (int i = 0; i < unit->count(); ++i) units << unit->itemText(i);
    QCOMPARE(units,
             QStringList({QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")}));
    QCOMPARE(unit->currentText(), QStringLiteral("KB"));
    for (const char* name : {"MinDateTimePicker", "MaxDateTimePicker"}) {
      auto* picker = f.get<QDateEdit>(QLatin1String(name));
      QCOMPARE(picker->date(), QDate::currentDate());
      QVERIFY(picker->calendarPopup());
      QCOMPARE(picker->displayFormat(), QLocale::system().dateFormat(QLocale::ShortFormat));
    }
    for (const QString& name : kSizeControls + kDateControls)
      QVERIFY2(!f.get(name)->isEnabled(), qPrintable(name));
    for (const char* name : {"SearchTreeview", "TntEdit1", "BitBtn1", "BitBtn2"})
      QVERIFY2(f.get(QLatin1String(name))->isEnabled(), name);

    QCOMPARE(f.ok()->text(), QStringLiteral("&OK"));
    QVERIFY(f.ok()->isDefault());
    QCOMPARE(f.get<QPushButton>(QStringLiteral("BitBtn2"))->text(), QStringLiteral("&Cancel"));
  }

  void centredOnParent() {
    QWidget parent;
    parent.setGeometry(50, 20, 500, 570);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    TSTVForm dialog(&parent);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size(), QSize(390, 537));
    const QPoint offset = dialog.frameGeometry().center() - parent.frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
  }

  void checkBoxesEnableTheirControls_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("controls");
    QTest::newRow("sizes") << QStringLiteral("AllSizecbx") << kSizeControls;
    QTest::newRow("dates") << QStringLiteral("AllDatecbx") << kDateControls;
    QTest::newRow("sub-folders") << QStringLiteral("SubFoldercbx") << QStringList();
  }
  void checkBoxesEnableTheirControls() {
    QFETCH(QString, box);
    QFETCH(QStringList, controls);
    Fixture f;
    auto* check = f.get<QCheckBox>(box);
    check->click();
    QVERIFY(!check->isChecked());
    for (const QString& name : kSizeControls + kDateControls)
      QVERIFY2(f.get(name)->isEnabled() == controls.contains(name), qPrintable(name));
    check->click();
    for (const QString& name : kSizeControls + kDateControls)
      QVERIFY2(!f.get(name)->isEnabled(), qPrintable(name));
  }

  void okChecksTheFolder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("folder with blanks around") << QStringLiteral("folder") << true;
    QTest::newRow("link to a folder") << QStringLiteral("link") << true;
    QTest::newRow("empty") << QStringLiteral("empty") << false;
    QTest::newRow("blanks only") << QStringLiteral("blanks") << false;
    QTest::newRow("a file") << QStringLiteral("file") << false;
    QTest::newRow("missing") << QStringLiteral("missing") << false;
  }
  void okChecksTheFolder() {
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());
    QVERIFY(dir.mkdir(QStringLiteral("sub")));
    QFile file(dir.filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("link"))));
    const QHash<QString, QString> typed = {
        {QStringLiteral("folder"),
         QStringLiteral(" \t") + dir.filePath(QStringLiteral("sub")) + QStringLiteral("  ")},
        {QStringLiteral("link"), dir.filePath(QStringLiteral("link"))},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("blanks"), QStringLiteral("   ")},
        {QStringLiteral("file"), file.fileName()},
        {QStringLiteral("missing"), dir.filePath(QStringLiteral("gone"))},
    };

    Fixture f;
    f.dialog.show();
    f.path()->setText(typed[kind]);
    f.ok()->click();
    QCOMPARE(f.dialog.Accepted(), accepted);
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.dialog.result(), accepted ? int{QDialog::Accepted} : int{QDialog::Rejected});
    QCOMPARE(f.warnings, accepted ? QStringList() : QStringList{QStringLiteral("No such Folder!")});
    QCOMPARE(f.dialog.Fields().folder, typed[kind]);
  }

  void enterPressesOk() {
    QTemporaryDir temp;
    Fixture f;
    f.dialog.show();
    f.path()->setText(temp.path());
    QTest::keyClick(f.path(), Qt::Key_Return);
    QVERIFY(f.dialog.Accepted());
    QVERIFY(!f.dialog.isVisible());
  }

  void cancelCloses_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("cancel button") << false;
    QTest::newRow("escape key") << true;
  }
  void cancelCloses() {
    QFETCH(bool, escape);
    QTemporaryDir temp;
    Fixture f;
    f.dialog.show();
    f.path()->setText(temp.path());
    if (escape)
      QTest::keyClick(f.path(), Qt::Key_Escape);
    else
      f.get<QPushButton>(QStringLiteral("BitBtn2"))->click();
    QVERIFY(!f.dialog.Accepted());
    QVERIFY(!f.dialog.isVisible());
    QCOMPARE(f.dialog.result(), int{QDialog::Rejected});
    QVERIFY(f.warnings.isEmpty());
  }

  void refusedSizeKeepsDialogOpen_data() {
    QTest::addColumn<QString>("minSize");
    QTest::addColumn<QString>("maxSize");
    QTest::addColumn<QString>("badEdit");
    const QString lower = QStringLiteral("EdtMinSize"), upper = QStringLiteral("EdtMaxSize");
    QTest::newRow("lower fraction") << QStringLiteral("1.5") << QString() << lower;
    QTest::newRow("upper letters") << QString() << QStringLiteral("abc") << upper;
    QTest::newRow("upper beyond 32 bits")
        << QStringLiteral("10") << QStringLiteral("2147483648") << upper;
    QTest::newRow("lower below 32 bits")
        << QStringLiteral("-2147483649") << QStringLiteral("0") << lower;
    QTest::newRow("both wrong: lower first")
        << QStringLiteral("1e3") << QStringLiteral("x") << lower;
  }
  void refusedSizeKeepsDialogOpen() {
    QFETCH(QString, minSize);
    QFETCH(QString, maxSize);
    QFETCH(QString, badEdit);
    QTemporaryDir temp;
    Fixture f;
    f.dialog.show();
    f.dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.dialog));
    f.path()->setText(temp.path());
    f.get<QCheckBox>(QStringLiteral("AllSizecbx"))->click();
    auto* min_edit = f.get<QLineEdit>(QStringLiteral("EdtMinSize"));
    auto* max_edit = f.get<QLineEdit>(QStringLiteral("EdtMaxSize"));
    min_edit->setText(minSize);
    max_edit->setText(maxSize);
    f.ok()->click();

    QCOMPARE(f.warnings.size(), 1);
    const QString which =
        badEdit == min_edit->objectName() ? QStringLiteral("lower") : QStringLiteral("upper");
    QVERIFY2(f.warnings[0].contains(which), qPrintable(f.warnings[0]));
    QVERIFY(f.dialog.isVisible());
    QVERIFY(!f.dialog.Accepted());
    QCOMPARE(QApplication::focusWidget(), f.get(badEdit));

    // Once corrected, the same OK goes through.
    min_edit->setText(QStringLiteral(" 7 "));
    max_edit->setText(QString());
    f.ok()->click();
    QCOMPARE(f.warnings.size(), 1);
    QVERIFY(f.dialog.Accepted());
    QVERIFY(!f.dialog.isVisible());
  }

  void refusedSizeIgnoredWhileAllSizes() {
    QTemporaryDir temp;
    Fixture f;
    f.dialog.show();
    f.path()->setText(temp.path());
    f.get<QLineEdit>(QStringLiteral("EdtMinSize"))->setText(QStringLiteral("abc"));
    f.get<QLineEdit>(QStringLiteral("EdtMaxSize"))->setText(QStringLiteral("1.5"));
    f.ok()->click();
    QVERIFY(f.warnings.isEmpty());
    QVERIFY(f.dialog.Accepted());
  }

  // Without the hook the warning is a real box over the dialog; it must not hang the test.
  void defaultWarningIsAMessageBox() {
    TSTVForm dialog;
    dialog.show();
    QString caption, text;
    QWidget* owner = nullptr;
    QTimer::singleShot(0, &dialog, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      caption = box->windowTitle();
      text = box->text();
      owner = box->parentWidget();
      box->accept();
    });
    dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
    QCOMPARE(caption, QStringLiteral("Twinsift"));
    QCOMPARE(text, QStringLiteral("No such Folder!"));
    QCOMPARE(owner, &dialog);
    QVERIFY(!dialog.isVisible());
  }

  void fieldsReportTheControls() {
    Fixture f;
    f.path()->setText(QStringLiteral(" /x "));
    f.get<QCheckBox>(QStringLiteral("SubFoldercbx"))->click();
    f.get<QCheckBox>(QStringLiteral("AllSizecbx"))->click();
    f.get<QCheckBox>(QStringLiteral("AllDatecbx"))->click();
    f.get<QLineEdit>(QStringLiteral("EdtMinSize"))->setText(QStringLiteral("10"));
    f.get<QLineEdit>(QStringLiteral("EdtMaxSize"))->setText(QStringLiteral(" 20"));
    f.get<QComboBox>(QStringLiteral("SizeCmbBx"))->setCurrentIndex(2);
    f.get<QDateEdit>(QStringLiteral("MinDateTimePicker"))->setDate(QDate(2020, 1, 2));
    f.get<QDateEdit>(QStringLiteral("MaxDateTimePicker"))->setDate(QDate(2021, 3, 4));
    const AddFolderFields fields = f.dialog.Fields();
    QCOMPARE(fields.folder, QStringLiteral(" /x "));
    QVERIFY(!fields.subFolders);
    QVERIFY(!fields.allSizes);
    QVERIFY(!fields.allDates);
    QCOMPARE(fields.minSize, QStringLiteral("10"));
    QCOMPARE(fields.maxSize, QStringLiteral(" 20"));
    QCOMPARE(fields.unit, QStringLiteral("GB"));
    QCOMPARE(fields.minDate, QDate(2020, 1, 2));
    QCOMPARE(fields.maxDate, QDate(2021, 3, 4));
  }

  void treeSelectionFillsPath() {
    QTemporaryDir temp;
    const QString picked = Canonical(temp) + QStringLiteral("/picked");
    QVERIFY(QDir().mkdir(picked));
    Fixture f;
    QFileSystemModel* model = f.model();
    QTRY_VERIFY(model->index(picked).isValid());
    f.tree()->setCurrentIndex(model->index(picked));
    QCOMPARE(f.path()->text(), picked);
    f.tree()->setCurrentIndex(model->index(QStringLiteral("/")));
    QCOMPARE(f.path()->text(), QStringLiteral("/"));
    f.tree()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    QVERIFY(f.path()->text().isEmpty());
  }

  void newFolderCreatesNumberedFolders() {
    QTemporaryDir temp;
    const QString base = Canonical(temp);
    Fixture f;
    QFileSystemModel* model = f.model();
    QTRY_VERIFY(model->index(base).isValid());
    const QStringList expected = {QStringLiteral("New Folder"), QStringLiteral("New Folder (2)"),
                                  QStringLiteral("New Folder (3)")};
    for (const QString& name : expected) {
      f.tree()->setCurrentIndex(model->index(base));
      f.action("NewFolderAction")->trigger();
      QVERIFY2(QFileInfo(base + u'/' + name).isDir(), qPrintable(name));
      // The new folder is picked and its name opened for editing.
      QCOMPARE(f.path()->text(), base + u'/' + name);
      QVERIFY(f.tree()->indexWidget(f.tree()->currentIndex()) != nullptr);
    }
    QCOMPARE(QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot), expected);
    QVERIFY(f.warnings.isEmpty());
  }

  void renameInPlace() {
    QTemporaryDir temp;
    const QString base = Canonical(temp);
    QVERIFY(QDir(base).mkdir(QStringLiteral("old")));
    Fixture f;
    f.dialog.show();
    QFileSystemModel* model = f.model();
    const QString old_path = base + QStringLiteral("/old");
    QTRY_VERIFY(model->index(old_path).isValid());
    f.tree()->setCurrentIndex(model->index(old_path));
    f.action("RenameAction")->trigger();
    auto* editor = qobject_cast<QLineEdit*>(f.tree()->indexWidget(f.tree()->currentIndex()));
    QVERIFY(editor);
    editor->setText(QStringLiteral("renamed"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(QFileInfo(base + QStringLiteral("/renamed")).isDir());
    QVERIFY(!QFileInfo::exists(old_path));
    QCOMPARE(f.path()->text(), base + QStringLiteral("/renamed"));
    // Enter ends the edit; it must not press OK.
    QVERIFY(f.dialog.isVisible());
    QVERIFY(!f.dialog.Accepted());
  }
};

}  // namespace twinsift::criteria

QTEST_MAIN(twinsift::criteria::AddFolderDialogTest)
#include "add_folder_dialog_test.moc"
