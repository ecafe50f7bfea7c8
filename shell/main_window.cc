#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "fileops/action_dialogs.h"
#include "fileops/empty_folder.h"
#include "fileops/operation_dialogs.h"
#include "fileops/rename_dialog.h"
#include "fs/path_utils.h"
#include "gui_common/path_text.h"
#include "gui_common/tool_button.h"
#include "platform/hash_key.h"
#include "resources/resources.h"
#include "results/not_checked_dialog.h"
#include "results/result_summary_dialog.h"
#include "shell/about_dialog.h"
#include "shell/column_widths.h"
#include "shell/keep_rule_dialog.h"

namespace twinsift::shell {

namespace {

constexpr int kWindowWidth = 980;
constexpr int kWindowHeight = 650;

using gui_common::MakeToolButton;

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      search_(new SearchController(platform::RealFileSystem(), this)),
      validator_(new results::GroupValidator(platform::RealFileSystem(), this)) {
  setObjectName(QStringLiteral("mainWindow"));
  resize(kWindowWidth, kWindowHeight);
  setMinimumSize(kWindowWidth, kWindowHeight);
  setWindowIcon(resources::Icon(QStringLiteral("twinsift")));

  spinnerTimer = new QTimer(this);
  spinnerTimer->setInterval(250);
  connect(spinnerTimer, &QTimer::timeout, this, &MainWindow::SpinnerTick);
  connect(search_, &SearchController::listingEnded, spinnerTimer, &QTimer::stop);
  connect(search_, &SearchController::compareStarted, this, &MainWindow::PlaceProgressBar);
  connect(search_, &SearchController::progressed, this, &MainWindow::ShowProgress);
  connect(search_, &SearchController::cancelled, this, &MainWindow::RunCancelled);
  connect(search_, &SearchController::completed, this, &MainWindow::RunCompleted);
  connect(validator_, &results::GroupValidator::compared, this,
          [this](std::int64_t record, bool same) {
            const int row = resultModel->RowOfRecord(record);
            if (row >= 0) resultModel->SetCode(row, same ? results::kIdentical : results::kDiffers);
          });

  BuildCommands();
  BuildMenus();
  BuildToolBar();
  BuildPages();
  BuildStatusBar();
  FinishSetUp();

  runDialog = [](QDialog& dialog) { dialog.exec(); };
  showMessage = [this](QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QStringLiteral("Twinsift"), text, QMessageBox::Ok, this);
    box.exec();
  };
  askDeleteOptions = [this](fileops::DeleteOptions* options) {
    fileops::DeleteDialog dialog(this);
    dialog.exec();
    *options = dialog.Options();
    return dialog.Accepted();
  };
  askMoveOptions = [this](bool copy, fileops::MoveCopyOptions* options) {
    fileops::MoveDialog dialog(copy, this);
    dialog.exec();
    *options = dialog.Options();
    return dialog.Accepted();
  };
  askNewName = [this](const QString& full_path, const QString& name, QString* new_name) {
    fileops::RenameDialog dialog(full_path, name, this);
    dialog.exec();
    *new_name = dialog.NewName();
    return dialog.Accepted();
  };
  openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  showProperties = [this](const platform::PathString& path) {
    if (fileops::ShowPropertiesThroughFileManager(
            QFile::decodeName(QByteArray::fromStdString(path)))) {
      return;
    }
    fileops::PropertiesDialog dialog(path, this);
    runDialog(dialog);
  };
  askOnSkip = [this](fileops::ActionKind action, const fileops::Outcome& outcome) {
    return fileops::AskOnSkip(this, action, outcome);
  };
  askConfirm = [this](fileops::ActionKind action, const fileops::Outcome& outcome) {
    return fileops::AskConfirm(this, action, outcome);
  };
  askToProceed = [this](const QString& question) {
    return QMessageBox::question(this, QStringLiteral("Twinsift"), question) == QMessageBox::Yes;
  };
  showReport = [this](const QString& summary, const QStringList& not_done) {
    QMessageBox box(not_done.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
                    QStringLiteral("Twinsift"), summary, QMessageBox::Ok, this);
    if (!not_done.isEmpty()) {
      box.setInformativeText(QStringLiteral("Every file not acted on is listed with its reason."));
      box.setDetailedText(not_done.join(QLatin1Char('\n')));
    }
    box.exec();
  };
  operationUi = std::make_unique<fileops::QtOperationUi>(this);
  screenSaver = std::make_unique<DBusScreenSaver>();
  playCompletionSound = [this] { completion_sound_.Play(); };
  help_ = std::make_unique<HelpLauncher>(this);
  help_->showMessage = [this](const QString& text) { showMessage(QMessageBox::Critical, text); };
  imageViewer->showError = [this](const QString& text) { showMessage(QMessageBox::Critical, text); };
}

MainWindow::~MainWindow() {
  search_->Abort();
  validator_->Stop();
  // The list may still lay itself out while the widgets close, after the records are gone.
  resultModel->Clear();
}

void MainWindow::BuildCommands() {
  auto command = [this](const QString& text, const QString& name, const QKeySequence& shortcut,
                        const QString& icon = {}) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    // The list's commands answer their keys while the list has the focus, whatever state the
    // menu bar is in.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (!icon.isEmpty()) a->setIcon(resources::Icon(icon));
    return a;
  };
  auto key = [](const char* text) { return QKeySequence(QLatin1String(text)); };
  openFileAction = command(QStringLiteral("Open File"), QStringLiteral("openFileAction"), key("Ctrl+O"));
  openFolderAction = command(QStringLiteral("Open Folder"), QStringLiteral("openFolderAction"), key("Ctrl+F"));
  propertiesAction =
      command(QStringLiteral("File Properties"), QStringLiteral("propertiesAction"), key("Ctrl+P"));
  validateGroupAction =
      command(QStringLiteral("Validate a Group"), QStringLiteral("validateGroupAction"), key("Ctrl+L"));
  connect(validateGroupAction, &QAction::triggered, this, &MainWindow::OnValidateGroup);
  markByRuleAction =
      command(QStringLiteral("Mark by Rule..."), QStringLiteral("markByRuleAction"), key("Ctrl+M"));
  connect(markByRuleAction, &QAction::triggered, this, &MainWindow::OnMarkByRule);
  markAllAction = command(QStringLiteral("Mark All"), QStringLiteral("markAllAction"), key("Ctrl+A"));
  connect(markAllAction, &QAction::triggered, this, &MainWindow::OnMarkAll);
  markSelectedAction =
      command(QStringLiteral("Mark Selected"), QStringLiteral("markSelectedAction"), key("Ctrl+S"));
  connect(markSelectedAction, &QAction::triggered, this, &MainWindow::OnMarkSelected);
  invertMarksAction =
      command(QStringLiteral("Invert Marks"), QStringLiteral("invertMarksAction"), key("Ctrl+I"));
  connect(invertMarksAction, &QAction::triggered, this, &MainWindow::OnInvertMarks);
  clearMarksAction =
      command(QStringLiteral("Clear All Marks"), QStringLiteral("clearMarksAction"), key("Ctrl+Z"));
  connect(clearMarksAction, &QAction::triggered, this, &MainWindow::OnClearMarks);
  ignoreMarkedAction = command(QStringLiteral("Ignore Marked Files (remove from list)"),
                           QStringLiteral("ignoreMarkedAction"), key("Ctrl+G"));
  connect(ignoreMarkedAction, &QAction::triggered, this, &MainWindow::OnIgnoreMarked);
  copyAction = command(QStringLiteral("Copy Marked Files"), QStringLiteral("copyAction"),
                       key("Ctrl+C"), QStringLiteral("copy"));
  moveAction = command(QStringLiteral("Move Marked Files"), QStringLiteral("moveAction"),
                       key("Ctrl+V"), QStringLiteral("move"));
  deleteAction = command(QStringLiteral("Delete Marked Files"), QStringLiteral("deleteAction"),
                         QKeySequence(Qt::Key_Delete), QStringLiteral("delete"));
  linkAction = command(QStringLiteral("Replace with Hard Links"), QStringLiteral("linkAction"), {});
  linkAction->setToolTip(QStringLiteral(
      "Each marked file becomes another name of the copy that stays: the space is freed, and a "
      "change through one name shows through all"));
  reflinkAction =
      command(QStringLiteral("Replace with Reflinks"), QStringLiteral("reflinkAction"), {});
  reflinkAction->setToolTip(QStringLiteral(
      "Each marked file shares its data with the copy that stays until one of them is changed "
      "(Btrfs, XFS and others that can share data)"));
  connect(linkAction, &QAction::triggered, this, &MainWindow::OnLink);
  connect(reflinkAction, &QAction::triggered, this, &MainWindow::OnReflink);
  renameAction = command(QStringLiteral("Rename"), QStringLiteral("renameAction"), key("Ctrl+R"),
                       QStringLiteral("rename"));
  exportAction = command(QStringLiteral("Export Result"), QStringLiteral("exportAction"), key("Ctrl+E"),
                       QStringLiteral("export"));
  connect(exportAction, &QAction::triggered, this, &MainWindow::OnExport);
  connect(deleteAction, &QAction::triggered, this, &MainWindow::OnDelete);
  connect(moveAction, &QAction::triggered, this, &MainWindow::OnMove);
  connect(copyAction, &QAction::triggered, this, &MainWindow::OnCopy);
  connect(renameAction, &QAction::triggered, this, &MainWindow::OnRename);
  connect(openFileAction, &QAction::triggered, this, &MainWindow::OnOpenFile);
  connect(openFolderAction, &QAction::triggered, this, &MainWindow::OnOpenFolder);
  connect(propertiesAction, &QAction::triggered, this, &MainWindow::OnProperties);
}

void MainWindow::BuildMenus() {
  auto action = [this](QMenu* menu, const QString& text, const QString& name,
                       const QKeySequence& shortcut = {}) {
    QAction* a = menu->addAction(text);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    return a;
  };
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("menuBar"));

  fileMenu = bar->addMenu(QStringLiteral("&File"));
  fileMenu->setObjectName(QStringLiteral("fileMenu"));
  newSearchAction =
      action(fileMenu, QStringLiteral("Start a &New Search"), QStringLiteral("newSearchAction"));
  newSearchAction->setIcon(resources::Icon(QStringLiteral("new_search")));
  connect(newSearchAction, &QAction::triggered, this, &MainWindow::OnNewSearch);
  stopAction =
      action(fileMenu, QStringLiteral("Stop Searching"), QStringLiteral("stopAction"));
  stopAction->setIcon(resources::Icon(QStringLiteral("stop")));
  connect(stopAction, &QAction::triggered, this, &MainWindow::OnStop);
  notCheckedAction =
      action(fileMenu, QStringLiteral("Files Not Checked..."), QStringLiteral("notCheckedAction"));
  connect(notCheckedAction, &QAction::triggered, this, &MainWindow::OnNotChecked);
  fileMenu->addSeparator();
  loadSessionAction =
      action(fileMenu, QStringLiteral("Load Session"), QStringLiteral("loadSessionAction"));
  loadSessionAction->setVisible(false);
  saveSessionAction =
      action(fileMenu, QStringLiteral("Save Session As"), QStringLiteral("saveSessionAction"));
  saveSessionAction->setVisible(false);
  fileMenu->addSeparator();
  optionsAction = action(fileMenu, QStringLiteral("Options"), QStringLiteral("optionsAction"));
  connect(optionsAction, &QAction::triggered, this, &MainWindow::OnOptions);
  exitAction = action(fileMenu, QStringLiteral("Exit"), QStringLiteral("exitAction"));
  connect(exitAction, &QAction::triggered, this, &MainWindow::OnExit);

  archiveMenu = bar->addMenu(QStringLiteral("A&rchive"));
  archiveMenu->setObjectName(QStringLiteral("archiveMenu"));
  archiveMenu->addActions({openFileAction, openFolderAction, propertiesAction, validateGroupAction});

  markMenu = bar->addMenu(QStringLiteral("&Mark"));
  markMenu->setObjectName(QStringLiteral("markMenu"));
  markMenu->addActions(
      {markByRuleAction, markAllAction, markSelectedAction, invertMarksAction, clearMarksAction, ignoreMarkedAction});

  actionMenu = bar->addMenu(QStringLiteral("&Action"));
  actionMenu->setObjectName(QStringLiteral("actionMenu"));
  actionMenu->addActions(
      {copyAction, moveAction, deleteAction, linkAction, reflinkAction, renameAction, exportAction});

  helpMenu = bar->addMenu(QStringLiteral("&Help"));
  helpMenu->setObjectName(QStringLiteral("helpMenu"));
  connect(action(helpMenu, QStringLiteral("&Contents"), QStringLiteral("contentsAction")),
          &QAction::triggered, this, &MainWindow::OnManual);
  helpMenu->addSeparator();
  connect(action(helpMenu, QStringLiteral("&About"), QStringLiteral("aboutAction")),
          &QAction::triggered, this, &MainWindow::OnAbout);
}

void MainWindow::BuildToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("toolBar"));
  bar->setObjectName(QStringLiteral("toolBar"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(32, 32));

  newSearchButton = MakeToolButton(QStringLiteral("new_search"), QStringLiteral("Start a New Search"),
                               QStringLiteral("newSearchButton"));
  connect(newSearchButton, &QToolButton::clicked, this, &MainWindow::OnNewSearch);
  stopButton =
      MakeToolButton(QStringLiteral("stop"), QStringLiteral("Stop"), QStringLiteral("stopButton"));
  connect(stopButton, &QToolButton::clicked, this, &MainWindow::OnStop);
  copyButton =
      MakeToolButton(QStringLiteral("copy"), QStringLiteral("Copy"), QStringLiteral("copyButton"));
  moveButton =
      MakeToolButton(QStringLiteral("move"), QStringLiteral("Move"), QStringLiteral("moveButton"));
  deleteButton = MakeToolButton(QStringLiteral("delete"), QStringLiteral("Delete"),
                               QStringLiteral("deleteButton"));
  renameButton = MakeToolButton(QStringLiteral("rename"), QStringLiteral("Rename"),
                               QStringLiteral("renameButton"));
  exportButton = MakeToolButton(QStringLiteral("export"), QStringLiteral("Export"),
                               QStringLiteral("exportButton"));
  connect(copyButton, &QToolButton::clicked, copyAction, &QAction::trigger);
  connect(moveButton, &QToolButton::clicked, moveAction, &QAction::trigger);
  connect(deleteButton, &QToolButton::clicked, deleteAction, &QAction::trigger);
  connect(renameButton, &QToolButton::clicked, renameAction, &QAction::trigger);
  connect(exportButton, &QToolButton::clicked, exportAction, &QAction::trigger);
  bar->addWidget(newSearchButton);
  bar->addWidget(stopButton);
  bar->addSeparator();
  for (QToolButton* b : {copyButton, moveButton, deleteButton, renameButton, exportButton}) {
    bar->addWidget(b);
  }
  bar->addSeparator();

  imagePreviewBox = new QCheckBox;
  imagePreviewBox->setObjectName(QStringLiteral("imagePreviewBox"));
  connect(imagePreviewBox, &QCheckBox::toggled, this, &MainWindow::OnImagePreviewToggled);
  bar->addWidget(imagePreviewBox);
  bar->addSeparator();

  searchOptionsGroup = new QGroupBox(QStringLiteral("Search Options"));
  searchOptionsGroup->setObjectName(QStringLiteral("searchOptionsGroup"));
  auto* options = new QGridLayout(searchOptionsGroup);
  options->setContentsMargins(6, 2, 6, 2);
  options->setVerticalSpacing(0);
  hiddenFilesBox = new QCheckBox(QStringLiteral("Include Hidden Folders and Files"));
  hiddenFilesBox->setObjectName(QStringLiteral("hiddenFilesBox"));
  protectSystemBox = new QCheckBox(QStringLiteral("Protect System Folder"));
  protectSystemBox->setObjectName(QStringLiteral("protectSystemBox"));
  protectSystemBox->setChecked(true);
  protectSystemBox->setToolTip(QStringLiteral(
      "Protect the system's own folders (/bin, /boot, /dev, /etc, /lib, /proc, /run, /sbin, "
      "/sys, /usr) and pseudo file systems such as /proc"));
  byteCompareBox = new QCheckBox(QStringLiteral("True Byte-by-Byte Comparison"));
  byteCompareBox->setObjectName(QStringLiteral("byteCompareBox"));
  options->addWidget(hiddenFilesBox, 0, 0);
  options->addWidget(protectSystemBox, 0, 1);
  options->addWidget(byteCompareBox, 1, 0);
  bar->addWidget(searchOptionsGroup);
}

void MainWindow::BuildPages() {
  pages = new QTabWidget;
  pages->setObjectName(QStringLiteral("pages"));
  setCentralWidget(pages);

  criteriaPage = new criteria::CriteriaPage;
  connect(criteriaPage, &criteria::CriteriaPage::startRequested, this,
          &MainWindow::StartSearch);
  pages->addTab(criteriaPage, QStringLiteral("Search Criteria"));

  resultPage = new results::ResultPage;
  resultModel = resultPage->Model();
  resultList = resultPage->View();
  auto separator = [this] {
    auto* a = new QAction(this);
    a->setSeparator(true);
    return a;
  };
  resultList->addActions({openFileAction, openFolderAction, propertiesAction, validateGroupAction, separator(), markByRuleAction,
                   markAllAction, markSelectedAction, invertMarksAction, clearMarksAction, ignoreMarkedAction,
                   separator(), copyAction, deleteAction, moveAction, linkAction, reflinkAction,
                   renameAction, exportAction});
  connect(resultModel, &results::ResultModel::marksChanged, this,
          &MainWindow::RefreshMarkStatistics);
  // Marks set by hand have no rule behind them: a group with every copy marked keeps its first.
  connect(resultModel, &results::ResultModel::marksChanged, this, [this] {
    if (!marking_by_rule_) keep_rule_ = fileops::KeepRule{};
  });
  connect(resultList, &QAbstractItemView::clicked, this, &MainWindow::OnResultClicked);
  connect(resultList, &QAbstractItemView::doubleClicked, this, &MainWindow::OnResultDoubleClicked);
  pages->addTab(resultPage, QStringLiteral("Search Result"));
}

void MainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar"));
  bar->setSizeGripEnabled(true);
  messagePanel = new QLabel(QStringLiteral(" "));
  messagePanel->setObjectName(QStringLiteral("messagePanel"));
  messagePanel->setFixedWidth(330);
  messagePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  progressPanel = new QWidget;
  progressPanel->setObjectName(QStringLiteral("progressPanel"));
  progressPanel->setFixedWidth(250);
  auto* panel1_layout = new QHBoxLayout(progressPanel);
  panel1_layout->setContentsMargins(0, 0, 0, 0);
  progressPanelText = new QLabel(QStringLiteral(" "));
  progressPanelText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel1_layout->addWidget(progressPanelText);
  elapsedPanel = new QLabel(QStringLiteral(" "));
  elapsedPanel->setObjectName(QStringLiteral("elapsedPanel"));
  elapsedPanel->setMinimumWidth(50);
  elapsedPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  notCheckedNote = new QLabel;
  notCheckedNote->setObjectName(QStringLiteral("notCheckedNote"));
  notCheckedNote->setTextFormat(Qt::RichText);
  notCheckedNote->setToolTip(QStringLiteral("Show the folders and files that were not checked"));
  connect(notCheckedNote, &QLabel::linkActivated, this, &MainWindow::OnNotChecked);
  bar->addWidget(messagePanel);
  bar->addWidget(progressPanel);
  bar->addWidget(elapsedPanel, 1);
  bar->addPermanentWidget(notCheckedNote);
}

void MainWindow::FinishSetUp() {
  imageViewer = new results::ImageViewerWindow(this);
  imageViewer->hide();
  setWindowTitle(QStringLiteral("Twinsift ") + QStringLiteral("Desktop Edition"));
  QApplication::setApplicationDisplayName(QString());
  imagePreviewBox->setText(QStringLiteral(" Image \nPreview"));
  ApplyStates(CommandStates::Idle());
  SetNotChecked({});
  pages->setCurrentWidget(criteriaPage);
}

void MainWindow::ApplyStates(const CommandStates& s) {
  states_ = s;
  criteriaPage->SetEditable(s.criteria);
  searchOptionsGroup->setEnabled(s.searchOptions);
  newSearchButton->setEnabled(s.newSearch);
  newSearchAction->setEnabled(s.newSearch);
  loadSessionAction->setEnabled(s.newSearch);
  stopButton->setEnabled(s.stop);
  stopAction->setEnabled(s.stop);
  for (QToolButton* b : {copyButton, moveButton, deleteButton, renameButton, exportButton}) {
    b->setEnabled(s.fileCommands);
  }
  optionsAction->setEnabled(s.options);
  archiveMenu->setEnabled(s.resultMenus);
  markMenu->setEnabled(s.resultMenus);
  actionMenu->setEnabled(s.resultMenus);
  saveSessionAction->setEnabled(s.saveSession);
}

void MainWindow::EnableResultCommands() {
  CommandStates s = states_;
  s.newSearch = true;
  s.stop = false;
  s.fileCommands = true;
  ApplyStates(s);
}

void MainWindow::DisableResultCommands() {
  CommandStates s = states_;
  s.newSearch = false;
  s.stop = true;
  s.fileCommands = false;
  ApplyStates(s);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FitColumns();
}

void MainWindow::FitColumns() {
  const int outer_width = frameGeometry().width();
  criteriaPage->SetFolderColumnWidth(FolderColumnWidth(outer_width));
  const auto widths = ResultColumnWidths(outer_width);
  for (int c = 0; c < 6; ++c) resultList->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  ShutDown();
  event->accept();
}

void MainWindow::ShutDown() {
  help_->CloseAll();
  // The workers must be gone before anything they use is released.
  search_->Abort();
  validator_->Stop();
  screenSaver->Release();
  spinnerTimer->stop();
  resultModel->Clear();
}

void MainWindow::OnExit() {
  close();
}

// ---- The run ----

engine::RunOptions MainWindow::SearchOptionsFromBoxes() const {
  return {hiddenFilesBox->isChecked(), protectSystemBox->isChecked(), byteCompareBox->isChecked()};
}

void MainWindow::StartSearch() {
  std::vector<engine::CriteriaRow> rows = criteriaPage->Model().Rows();
  if (rows.empty()) return;
  QStringList refused;
  for (const engine::CriteriaRow& row : rows) {
    if (const std::optional<std::string> problem = engine::RowProblem(row)) {
      refused << QStringLiteral("Cannot search \"%1\": %2.")
                     .arg(gui_common::ShownPath(row.folder.native()),
                          QString::fromStdString(*problem));
    }
  }
  // Searching the other rows alone would look like a full search that found less.
  if (!refused.isEmpty()) {
    showMessage(QMessageBox::Warning, refused.join(QLatin1Char('\n')));
    return;
  }
  validator_->Stop();
  resultModel->Clear();
  searchOptionsGroup->setEnabled(false);
  SetNotChecked({});
  if (!search_->Start(std::move(rows), SearchOptionsFromBoxes())) return;
  ShowSearching();
}

void MainWindow::ShowSearching() {
  CommandStates s = states_.Searching();
  ApplyStates(s);
  DisableResultCommands();
  FreeProgressBar();
  progressBar = new QProgressBar(this);
  progressBar->setObjectName(QStringLiteral("progressBar"));
  progressBar->setTextVisible(false);
  progressBar->hide();
  messagePanel->setText(QStringLiteral(" "));
  if (options_.DisableScreenSaver) screenSaver->Inhibit();
  StartClock();
  spinnerTimer->start();
}

void MainWindow::RunCancelled() {
  spinnerTimer->stop();
  FreeProgressBar();
  screenSaver->Release();
  messagePanel->setText(QStringLiteral("Search Cancelled."));
  elapsedPanel->setText(QString());
}

void MainWindow::RunCompleted() {
  spinnerTimer->stop();
  ShowDoneTime();
  messagePanel->setText(QStringLiteral("Search Completed."));
  FreeProgressBar();
  auto records = std::make_shared<std::vector<engine::DuplicateFile>>(search_->TakeDuplicates());
  const auto count = static_cast<long long>(records->size());
  ApplyStates(states_.Completed(count));
  if (count >= 2) EnableResultCommands();
  searchOptionsGroup->setEnabled(true);
  screenSaver->Release();
  resultModel->SetRecords(std::move(records));
  pages->setCurrentWidget(resultPage);
  if (options_.NotifyBySound) playCompletionSound();
  SetNotChecked(results::NotCheckedRows(search_->Run().NotCheckedItems()));
  ShowResult();
}

void MainWindow::ShowResult() {
  const QLocale locale = QLocale::system();
  const engine::SearchRun& run = search_->Run();
  progressPanelText->setText(
      results::SummaryStatusText(run.ExtraFiles(), run.ExtraBytes(), locale));
  results::ResultSummaryDialog dialog(
      results::SummaryFilesText(run.DupFiles(), run.DupBytes(), locale),
      results::SummaryGroupsText(run.DupFiles(), run.GroupCount()), this);
  dialog.onShow = [this] { SyncChecksFromRecords(); };
  if (!notChecked_.empty()) {
    dialog.AddNotCheckedLine(results::NotCheckedSummaryText(notChecked_));
    connect(&dialog, &results::ResultSummaryDialog::notCheckedRequested, this,
            [this, &dialog] { ShowNotChecked(&dialog); });
  }
  runDialog(dialog);
}

void MainWindow::SetNotChecked(std::vector<results::NotCheckedRow> rows) {
  notChecked_ = std::move(rows);
  notCheckedAction->setEnabled(!notChecked_.empty());
  notCheckedNote->setVisible(!notChecked_.empty());
  notCheckedNote->setText(QStringLiteral("<a href=\"not-checked\">%1</a>")
                              .arg(results::NotCheckedSummaryText(notChecked_).toHtmlEscaped()));
}

void MainWindow::OnNotChecked() {
  if (!notChecked_.empty()) ShowNotChecked(this);
}

void MainWindow::ShowNotChecked(QWidget* parent) {
  results::NotCheckedDialog dialog(notChecked_, parent);
  runDialog(dialog);
}

void MainWindow::SyncChecksFromRecords() {
  // Through the regular setter: only rows whose state really changes raise the check event.
  resultList->setUpdatesEnabled(false);
  for (int row = 0; row < resultModel->rowCount(); ++row) {
    resultModel->SetChecked(row, resultModel->Record(row).Marked == 1);
  }
  resultList->setUpdatesEnabled(true);
}

// ---- Marks ----

void MainWindow::RefreshMarkStatistics() {
  messagePanel->setText(results::StatisticsText(resultModel->Statistics(), QLocale::system()));
}

void MainWindow::OnMarkAll() {
  resultModel->MarkAll();
}

void MainWindow::OnMarkSelected() {
  std::vector<int> rows;
  for (const QModelIndex& index : resultList->selectionModel()->selectedRows())
    rows.push_back(index.row());
  resultModel->MarkRows(rows);
}

void MainWindow::OnInvertMarks() {
  resultModel->InvertMarks();
}

void MainWindow::OnClearMarks() {
  resultModel->ClearMarks();
}

void MainWindow::OnIgnoreMarked() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int scroll = resultList->verticalScrollBar()->value();
  resultModel->RemoveChecked();
  resultList->verticalScrollBar()->setValue(scroll);
  QApplication::restoreOverrideCursor();
}

void MainWindow::OnValidateGroup() {
  const QModelIndex focused = resultList->currentIndex();
  if (!focused.isValid()) return;
  const int reference_row = focused.row();
  const engine::DuplicateFile& reference = resultModel->Record(reference_row);
  const engine::PathString reference_path = reference.Folder + reference.FileName;
  std::vector<results::GroupValidator::Item> items;
  for (int row = 0; row < resultModel->rowCount(); ++row) {
    const engine::DuplicateFile& r = resultModel->Record(row);
    const engine::PathString path = r.Folder + r.FileName;
    if (r.Group != reference.Group || path == reference_path) continue;
    items.push_back({resultModel->RecordIndex(row), path});
  }
  resultModel->SetCode(reference_row, results::kReference);
  validator_->Start(reference_path, std::move(items));
}

// ---- File commands ----

bool MainWindow::AnyMarked() {
  for (const engine::DuplicateFile& r : *resultModel->SharedRecords()) {
    if (r.Marked == 1) return true;
  }
  showMessage(QMessageBox::Information, QStringLiteral("No marked file(s)."));
  return false;
}

engine::DuplicateFile* MainWindow::FocusedRecord() {
  const QModelIndex focused = resultList->currentIndex();
  if (!focused.isValid()) return nullptr;
  return &(*resultModel->SharedRecords())[static_cast<std::size_t>(
      resultModel->RecordIndex(focused.row()))];
}

void MainWindow::OnDelete() {
  if (!AnyMarked()) return;
  fileops::DeleteOptions options;
  if (!askDeleteOptions(&options)) return;
  // No method chosen counts as the trash: only an explicit choice deletes for good.
  const bool for_good = options.DeletePermanently && !options.ToRecycleBin;
  fileops::ActionOptions action_options;
  action_options.confirm_each = !options.YesToAll;
  RunAction(for_good ? fileops::ActionKind::kDelete : fileops::ActionKind::kTrash, action_options,
            options.RemoveEmptyDirectory);
}

void MainWindow::OnMove() {
  MoveOrCopy(false);
}

void MainWindow::OnCopy() {
  MoveOrCopy(true);
}

void MainWindow::MoveOrCopy(bool copy) {
  if (!AnyMarked()) return;
  fileops::MoveCopyOptions options;
  if (!askMoveOptions(copy, &options)) return;
  const platform::PathString destination = QFile::encodeName(options.Destination).toStdString();
  if (!fileops::DestinationReady(destination)) {
    showMessage(QMessageBox::Information, QStringLiteral("You haven't selected a folder."));
    return;
  }
  fileops::ActionOptions action_options;
  action_options.destination = destination;
  action_options.keep_structure = options.KeepDirectoryStructure;
  action_options.confirm_each = !options.YesToAll;
  if (!RunAction(copy ? fileops::ActionKind::kCopy : fileops::ActionKind::kMove, action_options,
                 !copy && options.RemoveEmptyDirectory)) {
    return;
  }
  if (options.OpenDestination) openUrl(QUrl::fromLocalFile(options.Destination));
}

void MainWindow::OnLink() {
  ReplaceWithLinks(fileops::ActionKind::kLink);
}

void MainWindow::OnReflink() {
  ReplaceWithLinks(fileops::ActionKind::kReflink);
}

void MainWindow::ReplaceWithLinks(fileops::ActionKind action) {
  if (!AnyMarked()) return;
  const QString question =
      action == fileops::ActionKind::kLink
          ? QStringLiteral(
                "Replace each marked file with a hard link to the copy that stays?\n\n"
                "Every file is first compared byte for byte with that copy. Afterwards "
                "the names share one file: a change through one shows through all.")
          : QStringLiteral(
                "Replace each marked file with a reflink of the copy that stays?\n\n"
                "Every file is first compared byte for byte with that copy. Afterwards "
                "the files share their data until one of them is changed.");
  if (!askToProceed(question)) return;
  RunAction(action, {}, false);
}

void MainWindow::DropUnlistedRecords() {
  // The records are about to be renumbered: answers of a validation would land on other rows.
  validator_->Stop();
  const std::shared_ptr<std::vector<engine::DuplicateFile>> shared = resultModel->SharedRecords();
  std::vector<engine::DuplicateFile>& records = *shared;
  if (static_cast<std::size_t>(resultModel->rowCount()) == records.size()) return;
  std::vector<bool> listed(records.size(), false);
  for (int row = 0; row < resultModel->rowCount(); ++row) {
    listed[static_cast<std::size_t>(resultModel->RecordIndex(row))] = true;
  }
  std::vector<engine::DuplicateFile> kept;
  kept.reserve(static_cast<std::size_t>(resultModel->rowCount()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (listed[i]) kept.push_back(std::move(records[i]));
  }
  resultModel->Clear();
  records = std::move(kept);
  // A group the user thinned to one file is no longer a group of twins.
  fileops::FollowDisk(records, fileops::GroupsOf(records), fileops::ActionReport{});
  resultModel->RebindRecords(shared);
}

void MainWindow::ShowRecordsAgain() {
  const std::shared_ptr<std::vector<engine::DuplicateFile>> shared = resultModel->SharedRecords();
  const std::vector<engine::DuplicateFile>& records = *shared;
  const int scroll = resultList->verticalScrollBar()->value();
  resultModel->RebindRecords(shared);
  resultList->verticalScrollBar()->setValue(scroll);
  const results::ResultCounts counts = results::CountsOf(records);
  progressPanelText->setText(
      results::SummaryStatusText(counts.extra_files, counts.extra_bytes, QLocale::system()));
  RefreshMarkStatistics();
  if (records.size() < 2) {
    CommandStates s = states_;
    s.fileCommands = s.resultMenus = false;
    ApplyStates(s);
  }
}

bool MainWindow::RunAction(fileops::ActionKind action, const fileops::ActionOptions& options,
                           bool remove_empty_folders) {
  DropUnlistedRecords();
  const std::shared_ptr<std::vector<engine::DuplicateFile>> shared = resultModel->SharedRecords();
  std::vector<engine::DuplicateFile>& records = *shared;
  std::vector<fileops::Group> groups = fileops::GroupsOf(records);
  fileops::Plan plan = fileops::MakePlan(groups, action);
  QStringList not_done;
  std::size_t skipped_in_groups = 0;
  if (!plan.whole_groups.empty()) {
    fileops::WholeGroupsDialog dialog(groups, plan.whole_groups, action, keep_rule_, this);
    runDialog(dialog);
    switch (dialog.Chosen()) {
      case fileops::WholeGroupsDialog::Answer::kCancel:
        return false;
      case fileops::WholeGroupsDialog::Answer::kKeepOne:
        fileops::KeepOneOf(groups, plan.whole_groups, keep_rule_);
        // The kept file shows unmarked from now on.
        for (std::size_t g : plan.whole_groups) {
          for (const fileops::GroupFile& f : groups[g].files) {
            records[f.record].Marked = f.marked ? 1 : 0;
          }
        }
        plan = fileops::MakePlan(groups, action);
        break;
      case fileops::WholeGroupsDialog::Answer::kSkipGroups:
        for (std::size_t g : plan.whole_groups) {
          for (const fileops::GroupFile& f : groups[g].files) {
            ++skipped_in_groups;
            not_done << gui_common::ShownPath(f.path) +
                            QStringLiteral(": every copy in its group was marked (group skipped)");
          }
        }
        break;
    }
  }
  fileops::QtActionUi ui(
      this, [this, action](const fileops::Outcome& o) { return askOnSkip(action, o); },
      [this, action](const fileops::Outcome& o) { return askConfirm(action, o); });
  const fileops::ActionReport report =
      fileops::Execute(groups, plan, options, ui, platform::RealFileSystem(), ui.StopFlag());
  not_done = fileops::NotDoneLines(report) + not_done;
  QString summary = QString::fromStdString(fileops::SummaryText(report));
  if (skipped_in_groups > 0) {
    summary +=
        QStringLiteral(", %1 skipped: every copy in its group was marked").arg(skipped_in_groups);
  }
  if (remove_empty_folders && action != fileops::ActionKind::kCopy &&
      action != fileops::ActionKind::kLink && action != fileops::ActionKind::kReflink) {
    for (const fileops::FolderNotRemoved& f : fileops::RemoveEmptiedFolders(report, *operationUi)) {
      not_done << gui_common::ShownPath(f.folder) + QStringLiteral(": emptied, but not removed: ") +
                      fileops::SystemErrorText(f.error).replace(QLatin1Char('\n'),
                                                                QLatin1Char(' '));
    }
  }
  fileops::FollowDisk(records, groups, report);
  ShowRecordsAgain();
  showReport(summary, not_done);
  return true;
}

void MainWindow::OnRename() {
  engine::DuplicateFile* record = FocusedRecord();
  if (record == nullptr) return;
  QString new_name;
  if (!askNewName(gui_common::ShownPath(record->Folder + record->FileName),
                  gui_common::ShownPath(record->FileName), &new_name)) {
    return;
  }
  // The dialog was the question: a rename asks nothing more.
  if (fileops::RenameRecord(*record, QFile::encodeName(new_name).toStdString()) != 0) {
    showMessage(
        QMessageBox::Critical,
        QStringLiteral("The file cannot be renamed. May be a file called this name already."));
  }
  resultList->viewport()->update();
}

void MainWindow::OnOpenFile() {
  const engine::DuplicateFile* record = FocusedRecord();
  if (record == nullptr) return;
  const platform::PathString path = record->Folder + record->FileName;
  if (fileops::WouldRunRatherThanOpen(path)) {
    showMessage(QMessageBox::Warning,
                QStringLiteral(
                    "This is an executable file. Twinsift will not open it for safety behavior."));
    return;
  }
  openUrl(QUrl::fromLocalFile(gui_common::ShownPath(path)));
}

void MainWindow::OnOpenFolder() {
  const engine::DuplicateFile* record = FocusedRecord();
  if (record == nullptr) return;
  openUrl(QUrl::fromLocalFile(gui_common::ShownPath(fs::WithoutTrailingDelimiter(record->Folder))));
}

void MainWindow::OnProperties() {
  const engine::DuplicateFile* record = FocusedRecord();
  if (record == nullptr) return;
  showProperties(record->Folder + record->FileName);
}

// ---- Preview, options, help ----

void MainWindow::OnImagePreviewToggled() {
  if (!imagePreviewBox->isChecked()) {
    imageViewer->Picture()->hide();
    imageViewer->hide();
  }
}

void MainWindow::OnResultClicked(const QModelIndex&) {
  if (!imagePreviewBox->isChecked()) {
    if (imageViewer->isActiveWindow()) imageViewer->hide();
    return;
  }
  const engine::DuplicateFile* record = FocusedRecord();
  if (record == nullptr) return;
  const platform::PathString path = record->Folder + record->FileName;
  if (path.empty()) return;
  imageViewer->Preview(path, gui_common::ShownPath(record->FileName));
}

void MainWindow::OnResultDoubleClicked(const QModelIndex& index) {
  if (index.column() != results::ResultModel::kFileName) return;
  const engine::DuplicateFile* record = FocusedRecord();
  if (record == nullptr) return;
  const platform::PathString path = record->Folder + record->FileName;
  // A double click never starts a program, and says nothing when it refuses.
  if (path.empty() || fileops::WouldRunRatherThanOpen(path)) return;
  openUrl(QUrl::fromLocalFile(gui_common::ShownPath(path)));
}

void MainWindow::OnOptions() {
  OptionsUniversal(options_, runDialog, this);
}

void MainWindow::OnManual() {
  help_->OnManual();
}

void MainWindow::OnAbout() {
  AboutDialog dialog(this);
  dialog.openUrl = openUrl;
  runDialog(dialog);
}

void MainWindow::OnMarkByRule() {
  DropUnlistedRecords();
  const std::shared_ptr<std::vector<engine::DuplicateFile>> shared = resultModel->SharedRecords();
  std::vector<engine::DuplicateFile>& records = *shared;
  KeepRuleDialog dialog(fileops::GroupsOf(records), keep_rule_, this);
  runDialog(dialog);
  if (!dialog.Applied()) return;
  for (const fileops::Group& group : dialog.Groups()) {
    for (const fileops::GroupFile& f : group.files) records[f.record].Marked = f.marked ? 1 : 0;
  }
  marking_by_rule_ = true;
  const int scroll = resultList->verticalScrollBar()->value();
  resultModel->RebindRecords(shared);
  resultList->verticalScrollBar()->setValue(scroll);
  marking_by_rule_ = false;
  keep_rule_ = dialog.Rule();
}

void MainWindow::OnExport() {
  showMessage(QMessageBox::Warning,
              QStringLiteral("Exporting the search result is not available in this program."));
}

void MainWindow::OnStop() {
  search_->Stop();
  ApplyStates(states_.Stopped());
}

void MainWindow::OnNewSearch() {
  validator_->Stop();
  // A stopped scan may still be listing files: nothing of it is wanted any more.
  if (search_->Running()) {
    search_->Abort();
    screenSaver->Release();
    spinnerTimer->stop();
    FreeProgressBar();
  }
  resultModel->Clear();
  criteriaPage->Model().Clear();
  ApplyStates(states_.NewSearch());
  SetNotChecked({});
  messagePanel->setText(QStringLiteral(" "));
  progressPanelText->setText(QStringLiteral(" "));
  elapsedPanel->setText(QStringLiteral(" "));
  pages->setCurrentWidget(criteriaPage);
}

// ---- Progress display ----

void MainWindow::SpinnerTick() {
  messagePanel->setText(spinner_.Tick());
}

void MainWindow::ShowProgress(const engine::ProgressValues& p) {
  // While files are listed the spinner owns panel 0.
  if (!p.scanning) {
    messagePanel->setText(CompareProgressText(p, QLocale::system()));
    if (progressBar && progressBar->isVisible()) {
      progressBar->setMaximum(static_cast<int>(std::min<std::int64_t>(p.total, INT32_MAX)));
      progressBar->setValue(static_cast<int>(std::min<std::int64_t>(p.done, INT32_MAX)));
    }
  }
  ShowElapsed();
}

void MainWindow::StartClock() {
  started_.start();
}

void MainWindow::ShowElapsed() {
  elapsedPanel->setText(ElapsedPanelText(started_.elapsed()));
}

void MainWindow::ShowDoneTime() {
  elapsedPanel->setText(DonePanelText(started_.elapsed()));
}

void MainWindow::PlaceProgressBar() {
  if (!progressBar) return;
  progressPanelText->setText(QString());
  progressBar->setParent(progressPanel);
  progressBar->setGeometry(progressPanel->rect());
  progressBar->raise();
  progressBar->setRange(0, 0);
  progressBar->show();
}

void MainWindow::FreeProgressBar() {
  if (progressBar) delete progressBar.data();
}

QString MainWindow::StatusText(int panel) const {
  switch (panel) {
    case 0:
      return messagePanel->text();
    case 1:
      return progressPanelText->text();
    default:
      return elapsedPanel->text();
  }
}

}  // namespace twinsift::shell
