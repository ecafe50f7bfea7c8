// The program's texts reach the translator under the context lupdate wrote into
// translations/twinsift_en.ts, and a compiled translation changes what the dialogs show.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "criteria/add_folder_dialog.h"
#include "criteria/criteria_model.h"
#include "criteria/folder_arguments.h"
#include "fileops/action_dialogs.h"
#include "fileops/delete_dialog.h"
#include "fileops/move_dialog.h"
#include "fileops/operation_dialogs.h"
#include "fileops/rename_dialog.h"
#include "find_child.h"
#include "results/not_checked_dialog.h"
#include "results/not_checked_list.h"
#include "results/picture_reader.h"
#include "results/result_model.h"
#include "results/result_summary_dialog.h"
#include "shell/about_dialog.h"
#include "shell/help_window.h"
#include "shell/keep_rule_dialog.h"
#include "shell/main_window.h"
#include "shell/options_dialog.h"
#include "shell/progress_display.h"
#include "shell/result_export.h"
#include "shell/session_file.h"
#include "translations/translation_loader.h"

namespace twinsift {
namespace {

// Marked() looks for these two brackets at the ends of a text, so they have to be characters that
// the program's own texts do not use there.
const QString kOpen = QStringLiteral("\u27e6");
const QString kClose = QStringLiteral("\u27e7");

using Message = QPair<QString, QString>;  // context, source text

// The current (not vanished) messages of a .ts file.
QSet<Message> MessagesOf(const QString& ts_path) {
  // Reads the file as a stream: the context name comes once and holds for the messages after it,
  // while source and current are set anew for each message. A file that cannot be read or parsed
  // ends the whole run, since every later check depends on this set.
  QFile file(ts_path);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(ts_path));
  QSet<Message> messages;
  QXmlStreamReader xml(&file);
  QString context, source;
  bool current = true;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == u"name") context = xml.readElementText();
      // Without this reset, a message without a translation element would inherit the vanished
      // state of the one before it.
      if (xml.name() == u"message") current = true, source.clear();
      if (xml.name() == u"source") source = xml.readElementText();
      if (xml.name() == u"translation") {
        // Only vanished and obsolete entries are left out. A message of type "unfinished" still
        // counts, because its text is in use even though nobody has translated it yet.
        const auto type = xml.attributes().value(QStringLiteral("type"));
        current = type != u"vanished" && type != u"obsolete";
      }
    } else if (xml.isEndElement() && xml.name() == u"message" && current) {
      // The message is stored at its end tag because the translation element, which carries the
      // type, follows the source. A set keeps one entry where the same text occurs twice in a
      // context.
      messages.insert({context, source});
    }
  }
  // atEnd() is also true after a parse error, so a truncated file leaves the loop like a complete
  // one and is told apart only here.
  if (xml.hasError()) qFatal("%s: %s", qPrintable(ts_path), qPrintable(xml.errorString()));
  return messages;
}

// Wraps every text the .ts file lists in marks; a text of ours it does not list (a context that
// differs from lupdate's, or a .ts file left behind) is noted and stays as it was.
class MarkingTranslator : public QTranslator {
 public:
  explicit MarkingTranslator(QSet<Message> known) : known_(std::move(known)) {}

  // There are three outcomes: a listed text comes back in marks, an unlisted one under a
  // twinsift:: context is noted, and anything else, such as Qt's own texts, passes silently. The
  // null string returned for the last two lets Qt ask the next translator and finally fall back to
  // the source text. The count n is not needed, since Qt itself fills in %n afterwards.
  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override {
    Q_UNUSED(disambiguation);
    Q_UNUSED(n);
    const Message message{QString::fromUtf8(context), QString::fromUtf8(source)};
    if (known_.contains(message)) return kOpen + message.second + kClose;
    if (message.first.startsWith(u"twinsift::"))
      unknown_ << message.first + QStringLiteral(": ") + message.second;
    return {};
  }
  // No .qm data is loaded, so the base class would report an empty translator, and
  // installTranslator() would then return false.
  bool isEmpty() const override { return false; }

  // Handing over the list also clears it, so a text missed in one test row does not fail the rows
  // after it.
  QStringList TakeUnknown() { return std::exchange(unknown_, {}); }

 private:
  QSet<Message> known_;
  // Mutable because translate() is const in the base class but has to note what it misses.
  mutable QStringList unknown_;
};

// Only the two ends are checked, so a translated sentence passes with numbers or other marked
// texts inside it, while "4 ⟦files⟧" fails because its start was never translated. An empty text
// fails too.
bool Marked(const QString& text) {
  return text.startsWith(kOpen) && text.endsWith(kClose);
}

// Every text a user reads in the window: its title, labels, buttons, group titles, tabs,
// placeholders and the actions of its menus.
QStringList ShownTexts(const QWidget& window) {
  // A form's fields show a file's own data, not the program's words.
  QSet<const QWidget*> fields;
  for (const QFormLayout* form : window.findChildren<QFormLayout*>()) {
    for (int row = 0; row < form->rowCount(); ++row) {
      // itemAt() gives null for a row without a field, and widget() gives null when the field is a
      // layout. A null in the set matches no label.
      if (const QLayoutItem* item = form->itemAt(row, QFormLayout::FieldRole))
        fields.insert(item->widget());
    }
  }
  // The title goes in first, and mainWindowTextsAreTranslated() relies on that when it takes the
  // first entry off the list.
  QStringList texts{window.windowTitle()};
  // isHidden() is true only for a label hidden explicitly. isVisible() would not do here, as it is
  // false for every label of a window that has not been shown.
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    // A label hidden on purpose (a note with nothing to say) shows nothing.
    if (!fields.contains(label) && !label->isHidden()) texts << label->text();
  }
  // Each line is judged by itself, so a line built without the translator cannot hide between two
  // marked ones.
  for (const QPlainTextEdit* edit : window.findChildren<QPlainTextEdit*>())
    texts << edit->toPlainText().split(QLatin1Char('\n'));
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
    texts << button->text();
  for (const QGroupBox* group : window.findChildren<QGroupBox*>()) texts << group->title();
  for (const QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
    for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
  }
  for (const QLineEdit* edit : window.findChildren<QLineEdit*>()) texts << edit->placeholderText();
  for (const QAction* action : window.findChildren<QAction*>()) texts << action->text();
  texts.removeAll(QString());
  // A dash between two fields holds no words to translate.
  texts.removeIf([](const QString& text) {
    // The rule covers every text without a letter: "10 - 20" is dropped, while "10 KB" stays and
    // must be marked.
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
  });
  return texts;
}

// The column titles a model shows.
QStringList HeaderTexts(const QAbstractItemModel& model) {
  // Empty titles are kept here, unlike in ShownTexts(), so a column without a title fails the
  // check for marks.
  QStringList texts;
  for (int column = 0; column < model.columnCount(); ++column)
    texts << model.headerData(column, Qt::Horizontal).toString();
  return texts;
}

// The folders come first: one folder and two files give /data/0 as the folder and /data/1 and
// /data/2 as files.
std::vector<results::NotCheckedRow> NotCheckedRows(int folders, int files) {
  std::vector<results::NotCheckedRow> rows;
  for (int i = 0; i < folders + files; ++i)
    rows.push_back(
        {QStringLiteral("/data/%1").arg(i), QStringLiteral("Permission denied"), i < folders});
  return rows;
}

fileops::Group TwoFileGroup(std::int64_t number) {
  fileops::Group group;
  group.number = number;
  for (const char* path : {"/data/a.jpg", "/data/b.jpg"}) {
    fileops::GroupFile file;
    file.path = path;
    file.size = 1000;
    group.files.push_back(file);
  }
  return group;
}

// Runs ask() with a timer that reads and answers the message box it opens.
// The box's text and, unless they are Qt's own standard ones, its buttons'.
QStringList MessageBoxTexts(const std::function<void()>& ask, bool own_buttons = true) {
  // ask() blocks in the box's own event loop, so the timer has to be set before the call. It fires
  // inside that loop, when the box is the active modal widget. ask() must open its box before it
  // returns, because the timer's function writes to this local list. If no box is found the list
  // stays empty, which the test rejects.
  QStringList texts;
  QTimer::singleShot(0, [&texts, own_buttons] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    texts << box->text();
    if (own_buttons)
      for (QAbstractButton* button : box->buttons()) texts << button->text();
    // Closing the box ends its event loop and lets ask() return, without a click on any of the
    // buttons just read.
    box->done(0);
  });
  ask();
  return texts;
}

}  // namespace

// The marking translator stays installed for the whole run, so each test builds its windows or
// texts and then looks for marks. cleanup() runs after every data row and catches texts missing
// from the .ts file even where no test looked at them. The two tests of real translations take the
// marker out and must put it back for the tests that follow.
class TranslationTest : public QObject {
  Q_OBJECT

 private slots:
  // The marker goes in before any window exists, because a dialog that sets its texts while it is
  // built keeps whatever the translator returned then.
  void initTestCase() {
    marker_ = std::make_unique<MarkingTranslator>(
        MessagesOf(QStringLiteral(TWINSIFT_SOURCE_DIR "/translations/twinsift_en.ts")));
    QCoreApplication::installTranslator(marker_.get());
  }
  void cleanupTestCase() { QCoreApplication::removeTranslator(marker_.get()); }
  // Whatever a row asked for, nothing of ours may have missed the .ts file.
  void cleanup() { QCOMPARE(marker_->TakeUnknown(), QStringList()); }

  void dialogTextsAreTranslated_data() {
    QTest::addColumn<QString>("kind");
    // Each name must match a branch in the test below; one without a branch leaves the window null
    // and fails there.
    for (const char* kind : {"delete", "move", "copy", "rename", "whole groups", "properties",
                             "properties of a vanished file", "options", "keep rule", "help",
                             "add folder", "search summary", "files not checked"}) {
      QTest::newRow(kind) << QString::fromLatin1(kind);
    }
  }
  void dialogTextsAreTranslated() {
    QFETCH(QString, kind);
    // The folder and the groups are declared before the window, so they are destroyed after it and
    // stay valid for as long as it lives.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::vector<fileops::Group> groups{TwoFileGroup(1), TwoFileGroup(2)};
    std::unique_ptr<QWidget> window;
    if (kind == u"delete") window = std::make_unique<fileops::DeleteDialog>();
    if (kind == u"move") window = std::make_unique<fileops::MoveDialog>(false);
    if (kind == u"copy") window = std::make_unique<fileops::MoveDialog>(true);
    if (kind == u"rename")
      window = std::make_unique<fileops::RenameDialog>(QStringLiteral("/data/a.jpg"),
                                                       QStringLiteral("a.jpg"));
    if (kind == u"whole groups")
      window = std::make_unique<fileops::WholeGroupsDialog>(
          groups, std::vector<std::size_t>{0, 1}, fileops::ActionKind::kTrash, fileops::KeepRule{});
    if (kind == u"properties")
      window = std::make_unique<fileops::PropertiesDialog>(dir.path().toStdString());
    if (kind == u"properties of a vanished file")
      window = std::make_unique<fileops::PropertiesDialog>(
          dir.filePath(QStringLiteral("gone")).toStdString());
    if (kind == u"options") window = std::make_unique<shell::OptionsDialog>();
    if (kind == u"keep rule")
      window = std::make_unique<shell::KeepRuleDialog>(groups, fileops::KeepRule{});
    if (kind == u"help") {
      QFile manual(dir.filePath(QStringLiteral("manual.html")));
      QVERIFY(manual.open(QIODevice::WriteOnly) && manual.write("<p>Manual</p>") > 0);
      // Closing writes out the buffered text, so the help window finds the complete manual on
      // disk.
      manual.close();
      window = std::make_unique<shell::HelpWindow>(manual.fileName());
    }
    if (kind == u"add folder") window = std::make_unique<criteria::AddFolderDialog>();
    if (kind == u"search summary") {
      const QLocale c(QLocale::C);
      auto summary = std::make_unique<results::ResultSummaryDialog>(
          results::SummaryFilesText(4, 5000, c), results::SummaryGroupsText(4, 2));
      summary->AddNotCheckedLine(results::NotCheckedSummaryText(NotCheckedRows(1, 2)));
      window = std::move(summary);
    }
    if (kind == u"files not checked")
      window = std::make_unique<results::NotCheckedDialog>(NotCheckedRows(2, 1));
    QVERIFY(window);

    const QStringList texts = ShownTexts(*window);
    // An empty list would let the loop below pass without having checked anything.
    QVERIFY(!texts.isEmpty());
    for (const QString& text : texts) QVERIFY2(Marked(text), qPrintable(text));
  }

  // The texts are made here, while the rows are built, and not in the test itself. That works
  // because Qt Test calls initTestCase(), which installs the marker, before it asks for data.
  // Texts noted as unknown here are reported by the cleanup() after the first row.
  void messageTextsAreTranslated_data() {
    QTest::addColumn<QStringList>("texts");
    fileops::Outcome outcome;
    outcome.path = "/data/b.jpg";
    outcome.kept = "/data/a.jpg";
    outcome.reason = "changed since the search";
    QTest::newRow("skip question") << MessageBoxTexts(
        [&] { fileops::AskOnSkip(nullptr, fileops::ActionKind::kDelete, outcome); });
    QTest::newRow("confirmation") << MessageBoxTexts(
        [&] { fileops::AskConfirm(nullptr, fileops::ActionKind::kLink, outcome); });
    fileops::MoveDialog move(false);
    // The click on OK has to bring up a warning about this destination; without a box the row
    // would be empty and fail.
    testing::FindChild<QLineEdit>(move, "destinationEdit")->setText(QStringLiteral("relative"));
    QTest::newRow("move warning") << MessageBoxTexts(
        [&] { testing::FindChild<QPushButton>(move, "okButton")->click(); }, false);
    QTest::newRow("keep rule texts")
        << QStringList{fileops::KeepRuleDescription({fileops::KeepRuleKind::kOldest, {}, {}}),
                       fileops::KeepRuleDescription({fileops::KeepRuleKind::kInFolder, "/d", {}}),
                       shell::MarkPreviewText({1, 1, 1}), shell::MarkPreviewText({3, 4, 5000})};
    QTest::newRow("system error") << QStringList{fileops::SystemErrorText(2)};
    QTest::newRow("missing manual") << QStringList{shell::MissingHelpText()};
    shell::Spinner spinner;
    const QLocale c(QLocale::C);
    // Sizes come as 100 bytes and as 5 << 20, which is 5,242,880 bytes, so a text that words small
    // and large sizes differently is checked both ways.
    QTest::newRow("result counts") << QStringList{results::SummaryStatusText(1, 100, c),
                                                  results::SummaryStatusText(3, 5 << 20, c),
                                                  results::SummaryFilesText(4, 100, c),
                                                  results::SummaryFilesText(4, 5 << 20, c),
                                                  results::SummaryGroupsText(4, 2),
                                                  results::StatisticsText({1, 4, 100}, c),
                                                  results::StatisticsText({1, 4, 5 << 20}, c),
                                                  results::LinksNote(3)};
    QStringList not_checked;
    // The eight pairs are every mix of none, one and several folders and files except none of
    // both, so singular and plural forms are each met alone and together.
    for (const auto& [folders, files] :
         {std::pair{1, 0}, {2, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 1}, {2, 2}})
      not_checked << results::NotCheckedSummaryText(NotCheckedRows(folders, files));
    QTest::newRow("not checked counts") << not_checked;
    QTest::newRow("start folders")
        << QStringList{criteria::MissingFoldersText({QStringLiteral("/nowhere")}),
                       results::TooLargeText(QSize(20000, 10000)), shell::ExportFilters()};
    QStringList session_errors;
    // Each of these texts must be refused by the reader. A place such as "criteria[0]: " is cut
    // off the front of the error, as Marked() would otherwise see an unmarked start.
    for (const char* json : {"[", "[]", R"({"format": 99})", R"({"format": "one"})",
                             R"({"format": 1})", R"({"format": 1, "criteria": [1]})"}) {
      shell::SessionReader reader;
      // The place in the file ("criteria[0]: ") is the file's own words.
      if (!reader.ReadJson(QByteArray(json)))
        session_errors << QString(reader.Error())
                              .remove(QRegularExpression(QStringLiteral("^[a-z_.\\[\\]0-9]+: ")));
    }
    // A text that the reader accepted would add no error and go unnoticed in the loop, so the
    // count is checked against the six inputs.
    QCOMPARE(session_errors.size(), 6);
    QTest::newRow("session errors") << session_errors;
    // The two times left are 40 seconds and 11,100 seconds, which is 3 hours and 5 minutes, so
    // both a short and a long wait are put into words.
    QTest::newRow("progress") << QStringList{
        spinner.Tick(), shell::ElapsedPanelText(1500), shell::DonePanelText(61000),
        shell::TimeLeftText(std::chrono::seconds(40)),
        shell::TimeLeftText(std::chrono::seconds(3 * 3600 + 300))};
  }
  void messageTextsAreTranslated() {
    QFETCH(QStringList, texts);
    QVERIFY(!texts.isEmpty());
    for (const QString& text : texts) QVERIFY2(Marked(text), qPrintable(text));
  }

  void progressLineMarksItsOwnPart() {
    // Four of ten files and 1 MiB of 4 MiB are done. The count text must begin with unmarked
    // words, and the space after the 4 in the expected start rules out a longer number such as 40.
    engine::ProgressValues values;
    values.done = 4;
    values.total = 10;
    values.bytes_done = 1 << 20;
    values.bytes_total = 4 << 20;
    const QLocale c(QLocale::C);
    // The counts come from the search's own line; the bytes read are the window's.
    QVERIFY(shell::CompareCountText(values, c).startsWith(QStringLiteral("Searching of Files 4 ")));
    // The read text must carry its marks both without an estimate of the time left and with one of
    // 90 seconds.
    for (const auto& left : {std::optional<std::chrono::seconds>(),
                             std::optional<std::chrono::seconds>(std::chrono::seconds(90))}) {
      const QString text = shell::CompareReadText(values, c, left);
      QVERIFY2(Marked(text), qPrintable(text));
    }
  }

  void tableTextsAreTranslated() {
    criteria::CriteriaModel criteria;
    // A default row is needed because the cells of three columns are read below; the column titles
    // alone would need no rows, as with the empty result model.
    criteria.Append({});
    QStringList texts = HeaderTexts(criteria);
    for (int column : {criteria::CriteriaModel::kSubFolders, criteria::CriteriaModel::kMinSize,
                       criteria::CriteriaModel::kReference})
      texts << criteria.index(0, column).data().toString();
    results::ResultModel result;
    texts << HeaderTexts(result);
    results::NotCheckedModel not_checked(NotCheckedRows(1, 1));
    texts << HeaderTexts(not_checked);
    for (const QString& text : texts) QVERIFY2(Marked(text), qPrintable(text));
  }

  // The window's own words: menus, their commands, the toolbar, the search options, the pages
  // and the column titles of both lists. The title's product name is a name, not a word.
  void mainWindowTextsAreTranslated() {
    shell::MainWindow window;
    QStringList texts = ShownTexts(window);
    // The title is taken off the list because only its second part is translated, so it would fail
    // the check for marks at both ends.
    QCOMPARE(texts.takeFirst(),
             QStringLiteral("Twinsift ") + kOpen + QStringLiteral("Desktop Edition") + kClose);
    for (const QAction* menu : window.menuBar()->actions()) texts << menu->text();
    // An action without a tooltip of its own returns its text without the mnemonic, so "⟦&Open⟧"
    // gives "⟦Open⟧". That differs from the text and is added, but it still carries both marks.
    for (const QAction* action : window.findChildren<QAction*>())
      if (!action->toolTip().isEmpty() && action->toolTip() != action->text())
        texts << action->toolTip();
    // The model is dereferenced, so every table in the window must have one by the time the
    // constructor returns.
    for (const QTableView* list : window.findChildren<QTableView*>())
      texts << HeaderTexts(*list->model());
    // This floor makes the test fail if the search for widgets and actions comes back nearly
    // empty, when the loop below would have little to check.
    QVERIFY(texts.size() > 50);
    for (const QString& text : texts) QVERIFY2(Marked(text), qPrintable(text));
  }

  void aboutTextsAreTranslated() {
    shell::AboutDialog about;
    // The order matters: the title is entry 0 and the edition label entry 1, which the last check
    // reads by its index.
    QStringList texts{about.windowTitle()};
    for (const char* name : {"EditionLabel", "YearLabel", "PromoLabel"})
      texts << testing::FindChild<QLabel>(about, name)->text();
    for (const QAbstractButton* button : about.findChildren<QAbstractButton*>())
      texts << button->text();
    for (const QString& text : texts) QVERIFY2(Marked(text), qPrintable(text));
    // The edition's own name goes through the translator inside the sentence that holds it.
    QVERIFY(texts[1].contains(kOpen + QStringLiteral("Desktop Edition") + kClose));
  }

  // The real pipeline: a .ts compiled by lrelease at build time, found by the loader for the
  // locale's language.
  void compiledTranslationReplacesTheTexts() {
    // With the marker still installed, a text that the German file leaves out would fall through
    // to it and come back in marks instead of in plain English.
    QCoreApplication::removeTranslator(marker_.get());
    const QList<QTranslator*> installed = translations::InstallTranslators(
        QLocale(QLocale::German, QLocale::Germany), QStringLiteral(":/test-i18n"));
    QVERIFY(!installed.isEmpty());
    {
      // The dialogs live in a block of their own, so they are gone before the translators are
      // deleted.
      fileops::DeleteDialog remove;
      QCOMPARE(remove.windowTitle(), QStringLiteral("Markierte Dateien löschen"));
      QCOMPARE(testing::FindChild<QPushButton>(remove, "cancelButton")->text(),
               QStringLiteral("Abbrechen"));
      shell::OptionsDialog options;
      QCOMPARE(options.findChild<QTabWidget*>()->tabText(0), QStringLiteral("Allgemein"));
      // A text the translation leaves out stays English.
      QCOMPARE(options.findChild<QCheckBox*>(QStringLiteral("soundBox"))->text(),
               QStringLiteral("Notify by sound when search completed"));
    }
    // A translator removes itself from the application when it is deleted, so the next dialog is
    // built in English again.
    for (QTranslator* t : installed) delete t;
    fileops::DeleteDialog english;
    QCOMPARE(english.windowTitle(), QStringLiteral("Delete Marked Files"));
    QCoreApplication::installTranslator(marker_.get());
  }

  void languageWithoutTranslationStaysEnglish() {
    QCoreApplication::removeTranslator(marker_.get());
    // The list is not compared with an empty one, because Qt's own Japanese texts may be installed
    // on the machine even though the program has none.
    const QList<QTranslator*> installed =
        translations::InstallTranslators(QLocale(QLocale::Japanese), QStringLiteral(":/test-i18n"));
    fileops::DeleteDialog remove;
    QCOMPARE(remove.windowTitle(), QStringLiteral("Delete Marked Files"));
    for (QTranslator* t : installed) delete t;
    QCoreApplication::installTranslator(marker_.get());
    // The program's own English file is built in, ready for the lupdate-made entries.
    QVERIFY(QFile::exists(translations::BuiltInFolder() + QStringLiteral("/twinsift_en.qm")));
  }

 private:
  // The test owns the marker and the application holds only a pointer to it, which is why
  // cleanupTestCase() takes it out.
  std::unique_ptr<MarkingTranslator> marker_;
};

}  // namespace twinsift

// The macro creates the application object before the test object, as widgets and installed
// translators both need one.
QTEST_MAIN(twinsift::TranslationTest)
#include "translation_test.moc"
