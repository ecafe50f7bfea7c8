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
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <set>

#include "criteria/add_folder_dialog.h"
#include "fileops/action_dialogs.h"
#include "fileops/empty_folder.h"
#include "fileops/operation_dialogs.h"
#include "fileops/rename_form.h"
#include "fs/path_utils.h"
#include "gui_common/path_text.h"
#include "platform/hash_key.h"
#include "resources/resources.h"
#include "results/not_checked_dialog.h"
#include "results/result_form.h"
#include "shell/about_form.h"
#include "shell/column_widths.h"
#include "shell/keep_rule_dialog.h"

namespace twinsift::shell {

namespace {

constexpr int kWindowWidth = 980;
constexpr int kWindowHeight = 650;
constexpr int kFolderColumns = 8;
const int kFolderColumnWidths[kFolderColumns] = {180, 108, 230, 70, 70, 80, 80, 70};

fs::NumberLocale UserNumberLocale() {
  const QLocale locale = QLocale::system();
  return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

QToolButton* MakeToolButton(const QString& icon, const QString& tooltip, const QString& name) {
  auto* button = new QToolButton;
  button->setObjectName(name);
  button->setIcon(resources::Icon(icon));
  button->setIconSize(QSize(32, 32));
  button->setFixedSize(40, 40);
  button->setToolTip(tooltip);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      run_(std::make_unique<engine::SearchRun>(platform::RealFileSystem(), UserNumberLocale())),
      validator_(platform::RealFileSystem()) {
  setObjectName(QStringLiteral("mainWindow"));
  resize(kWindowWidth, kWindowHeight);
  setMinimumSize(kWindowWidth, kWindowHeight);
  setWindowIcon(resources::Icon(QStringLiteral("twinsift")));

  spinnerTimer = new QTimer(this);
  spinnerTimer->setInterval(250);
  connect(spinnerTimer, &QTimer::timeout, this, &MainWindow::SpinnerTick);
  driverTimer = new QTimer(this);
  driverTimer->setInterval(2);
  connect(driverTimer, &QTimer::timeout, this, &MainWindow::Advance);
  progressTimer = new QTimer(this);
  progressTimer->setInterval(500);
  connect(progressTimer, &QTimer::timeout, this, &MainWindow::ProgressTick);

  BuildCommands();
  BuildMenus();
  BuildToolBar();
  BuildPages();
  BuildStatusBar();
  FormCreate();

  askForFolder = [this](criteria::AddFolderFields* fields) {
    criteria::AddFolderDialog dialog(this);
    dialog.exec();
    if (!dialog.Accepted()) return false;
    *fields = dialog.Fields();
    return true;
  };
  runDialog = [](QDialog& dialog) { dialog.exec(); };
  showMessage = [this](QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, QStringLiteral("Twinsift"), text, QMessageBox::Ok, this);
    box.exec();
  };
  validator_.SetBlockHook([] { QCoreApplication::processEvents(); });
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
  run_->Abort();
  // The list may still lay itself out while the widgets close, after the records are gone.
  ResultRows->Clear();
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
  OpenFile = command(QStringLiteral("Open File"), QStringLiteral("OpenFile"), key("Ctrl+O"));
  OpenFolder = command(QStringLiteral("Open Folder"), QStringLiteral("OpenFolder"), key("Ctrl+F"));
  FileProperties =
      command(QStringLiteral("File Properties"), QStringLiteral("FileProperties"), key("Ctrl+P"));
  GroupConfirm =
      command(QStringLiteral("Validate a Group"), QStringLiteral("GroupConfirm"), key("Ctrl+L"));
  connect(GroupConfirm, &QAction::triggered, this, &MainWindow::OnValidateGroup);
  AdvMarker =
      command(QStringLiteral("Mark by Rule..."), QStringLiteral("AdvMarker"), key("Ctrl+M"));
  connect(AdvMarker, &QAction::triggered, this, &MainWindow::OnMarkByRule);
  MarkAllFiles = command(QStringLiteral("Mark All"), QStringLiteral("MarkAllFiles"), key("Ctrl+A"));
  connect(MarkAllFiles, &QAction::triggered, this, &MainWindow::OnMarkAll);
  MarkSelected =
      command(QStringLiteral("Mark Selected"), QStringLiteral("MarkSelected"), key("Ctrl+S"));
  connect(MarkSelected, &QAction::triggered, this, &MainWindow::OnMarkSelected);
  InvertSelected =
      command(QStringLiteral("Invert Marks"), QStringLiteral("InvertSelected"), key("Ctrl+I"));
  connect(InvertSelected, &QAction::triggered, this, &MainWindow::OnInvertMarks);
  ClearAllSelected =
      command(QStringLiteral("Clear All Marks"), QStringLiteral("ClearAllSelected"), key("Ctrl+Z"));
  connect(ClearAllSelected, &QAction::triggered, this, &MainWindow::OnClearMarks);
  IgnoreSelected = command(QStringLiteral("Ignore Marked Files (remove from list)"),
                           QStringLiteral("IgnoreSelected"), key("Ctrl+G"));
  connect(IgnoreSelected, &QAction::triggered, this, &MainWindow::OnIgnoreMarked);
  CopyMarked = command(QStringLiteral("Copy Marked Files"), QStringLiteral("CopyMarked"),
                       key("Ctrl+C"), QStringLiteral("copy"));
  MoveMarked = command(QStringLiteral("Move Marked Files"), QStringLiteral("MoveMarked"),
                       key("Ctrl+V"), QStringLiteral("move"));
  DeleteMarked = command(QStringLiteral("Delete Marked Files"), QStringLiteral("DeleteMarked"),
                         QKeySequence(Qt::Key_Delete), QStringLiteral("delete"));
  LinkMarked = command(QStringLiteral("Replace with Hard Links"), QStringLiteral("LinkMarked"), {});
  LinkMarked->setToolTip(QStringLiteral(
      "Each marked file becomes another name of the copy that stays: the space is freed, and a "
      "change through one name shows through all"));
  ReflinkMarked =
      command(QStringLiteral("Replace with Reflinks"), QStringLiteral("ReflinkMarked"), {});
  ReflinkMarked->setToolTip(QStringLiteral(
      "Each marked file shares its data with the copy that stays until one of them is changed "
      "(Btrfs, XFS and others that can share data)"));
  connect(LinkMarked, &QAction::triggered, this, &MainWindow::OnLink);
  connect(ReflinkMarked, &QAction::triggered, this, &MainWindow::OnReflink);
  RenameFile = command(QStringLiteral("Rename"), QStringLiteral("RenameFile"), key("Ctrl+R"),
                       QStringLiteral("rename"));
  ExportFile = command(QStringLiteral("Export Result"), QStringLiteral("ExportFile"), key("Ctrl+E"),
                       QStringLiteral("export"));
  connect(ExportFile, &QAction::triggered, this, &MainWindow::ExportClick);
  connect(DeleteMarked, &QAction::triggered, this, &MainWindow::OnDelete);
  connect(MoveMarked, &QAction::triggered, this, &MainWindow::OnMove);
  connect(CopyMarked, &QAction::triggered, this, &MainWindow::OnCopy);
  connect(RenameFile, &QAction::triggered, this, &MainWindow::OnRename);
  connect(OpenFile, &QAction::triggered, this, &MainWindow::OnOpenFile);
  connect(OpenFolder, &QAction::triggered, this, &MainWindow::OnOpenFolder);
  connect(FileProperties, &QAction::triggered, this, &MainWindow::OnProperties);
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

  FileMnu = bar->addMenu(QStringLiteral("&File"));
  FileMnu->setObjectName(QStringLiteral("FileMnu"));
  NewSearch =
      action(FileMnu, QStringLiteral("Start a &New Search"), QStringLiteral("MnuNewSearch"));
  NewSearch->setIcon(resources::Icon(QStringLiteral("new_search")));
  connect(NewSearch, &QAction::triggered, this, &MainWindow::NewSearchClick);
  CancelSearch =
      action(FileMnu, QStringLiteral("Stop Searching"), QStringLiteral("MnuCancelSearch"));
  CancelSearch->setIcon(resources::Icon(QStringLiteral("stop")));
  connect(CancelSearch, &QAction::triggered, this, &MainWindow::StopClick);
  notCheckedAction =
      action(FileMnu, QStringLiteral("Files Not Checked..."), QStringLiteral("notCheckedAction"));
  connect(notCheckedAction, &QAction::triggered, this, &MainWindow::OnNotChecked);
  FileMnu->addSeparator();
  MnuLoadSession =
      action(FileMnu, QStringLiteral("Load Session"), QStringLiteral("MnuLoadSession"));
  MnuLoadSession->setVisible(false);
  MnuSaveSessionAs =
      action(FileMnu, QStringLiteral("Save Session As"), QStringLiteral("MnuSaveSessionAs"));
  MnuSaveSessionAs->setVisible(false);
  FileMnu->addSeparator();
  MnuOptions = action(FileMnu, QStringLiteral("Options"), QStringLiteral("MnuOptions"));
  connect(MnuOptions, &QAction::triggered, this, &MainWindow::OnOptions);
  MnuExit = action(FileMnu, QStringLiteral("Exit"), QStringLiteral("MnuExit"));
  connect(MnuExit, &QAction::triggered, this, &MainWindow::OnExit);

  ArchiveMnu = bar->addMenu(QStringLiteral("A&rchive"));
  ArchiveMnu->setObjectName(QStringLiteral("ArchiveMnu"));
  ArchiveMnu->addActions({OpenFile, OpenFolder, FileProperties, GroupConfirm});

  MarkMnu = bar->addMenu(QStringLiteral("&Mark"));
  MarkMnu->setObjectName(QStringLiteral("MarkMnu"));
  MarkMnu->addActions(
      {AdvMarker, MarkAllFiles, MarkSelected, InvertSelected, ClearAllSelected, IgnoreSelected});

  ActionMnu = bar->addMenu(QStringLiteral("&Action"));
  ActionMnu->setObjectName(QStringLiteral("ActionMnu"));
  ActionMnu->addActions(
      {CopyMarked, MoveMarked, DeleteMarked, LinkMarked, ReflinkMarked, RenameFile, ExportFile});

  HelpMnu = bar->addMenu(QStringLiteral("&Help"));
  HelpMnu->setObjectName(QStringLiteral("HelpMnu"));
  connect(action(HelpMnu, QStringLiteral("&Contents"), QStringLiteral("MnuContents")),
          &QAction::triggered, this, &MainWindow::OnManual);
  HelpMnu->addSeparator();
  connect(action(HelpMnu, QStringLiteral("&About"), QStringLiteral("MnuAbout")),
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
  connect(newSearchButton, &QToolButton::clicked, this, &MainWindow::NewSearchClick);
  stopButton =
      MakeToolButton(QStringLiteral("stop"), QStringLiteral("Stop"), QStringLiteral("stopButton"));
  connect(stopButton, &QToolButton::clicked, this, &MainWindow::StopClick);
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
  connect(copyButton, &QToolButton::clicked, CopyMarked, &QAction::trigger);
  connect(moveButton, &QToolButton::clicked, MoveMarked, &QAction::trigger);
  connect(deleteButton, &QToolButton::clicked, DeleteMarked, &QAction::trigger);
  connect(renameButton, &QToolButton::clicked, RenameFile, &QAction::trigger);
  connect(exportButton, &QToolButton::clicked, ExportFile, &QAction::trigger);
  bar->addWidget(newSearchButton);
  bar->addWidget(stopButton);
  bar->addSeparator();
  for (QToolButton* b : {copyButton, moveButton, deleteButton, renameButton, exportButton}) {
    bar->addWidget(b);
  }
  bar->addSeparator();

  imagePreviewBox = new QCheckBox;
  imagePreviewBox->setObjectName(QStringLiteral("imagePreviewBox"));
  connect(imagePreviewBox, &QCheckBox::toggled, this, &MainWindow::ImagePreviewClick);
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

  criteriaPage = new QWidget;
  criteriaPage->setObjectName(QStringLiteral("criteriaPage"));
  auto* criteria_layout = new QVBoxLayout(criteriaPage);
  auto* top_row = new QHBoxLayout;

  auto* file_type = new QGroupBox(QStringLiteral("File Type"));
  file_type->setObjectName(QStringLiteral("FileTypeFrame"));
  auto* file_type_layout = new QHBoxLayout(file_type);
  AnyRadio = new QRadioButton(QStringLiteral("Any"));
  AnyRadio->setObjectName(QStringLiteral("AnyRadio"));
  file_type_layout->addWidget(AnyRadio);
  file_type_layout->addStretch();
  top_row->addWidget(file_type, 1, Qt::AlignTop);

  auto* buttons = new QVBoxLayout;
  addFolderButton = MakeToolButton(QStringLiteral("add_folder"), QStringLiteral("Add Folder"),
                                QStringLiteral("addFolderButton"));
  addFolderButton->setAutoRaise(false);
  connect(addFolderButton, &QToolButton::clicked, this, &MainWindow::AddFolderClick);
  removeFolderButton = MakeToolButton(QStringLiteral("remove_folder"), QStringLiteral("Remove Folder"),
                                QStringLiteral("removeFolderButton"));
  removeFolderButton->setAutoRaise(false);
  connect(removeFolderButton, &QToolButton::clicked, this, &MainWindow::RemoveFolderClick);
  buttons->addWidget(addFolderButton);
  buttons->addWidget(removeFolderButton);
  top_row->addLayout(buttons);

  startSearchButton = new QPushButton(resources::Icon(QStringLiteral("start_search")),
                            QStringLiteral("Start Searching"));
  startSearchButton->setObjectName(QStringLiteral("startSearchButton"));
  startSearchButton->setIconSize(QSize(32, 32));
  startSearchButton->setFixedSize(170, 84);
  connect(startSearchButton, &QPushButton::clicked, this, &MainWindow::StartSearchClick);
  top_row->addWidget(startSearchButton, 0, Qt::AlignTop);
  criteria_layout->addLayout(top_row);

  FolderListView = new QTableWidget(0, kFolderColumns);
  FolderListView->setObjectName(QStringLiteral("FolderListView"));
  FolderListView->setHorizontalHeaderLabels(
      {QStringLiteral("Folder"), QStringLiteral("Inc. Sub-Folder(s)"), QStringLiteral("File Type"),
       QStringLiteral("Min. Size"), QStringLiteral("Max. Size"), QStringLiteral("From Filedate"),
       QStringLiteral("To Filedate"), QStringLiteral("Reference")});
  FolderListView->verticalHeader()->hide();
  FolderListView->setShowGrid(true);
  FolderListView->setWordWrap(false);
  FolderListView->verticalHeader()->setDefaultSectionSize(22);
  FolderListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FolderListView->setSelectionMode(QAbstractItemView::SingleSelection);
  FolderListView->setEditTriggers(QAbstractItemView::DoubleClicked |
                                  QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::SelectedClicked);
  FolderListView->horizontalHeader()->setStretchLastSection(false);
  FolderListView->horizontalHeader()->setSectionsClickable(false);
  FolderListView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int c = 0; c < kFolderColumns; ++c)
    FolderListView->setColumnWidth(c, kFolderColumnWidths[c]);
  criteria_layout->addWidget(FolderListView, 1);
  pages->addTab(criteriaPage, QStringLiteral("Search Criteria"));

  resultPage = new QWidget;
  resultPage->setObjectName(QStringLiteral("resultPage"));
  auto* result_layout = new QVBoxLayout(resultPage);
  ResultRows = new results::ResultModel(this);
  ResultRows->SetLocale(QLocale::system());
  ResultRows->SetColoursFrom(palette());
  resultList = new results::ResultView(ResultRows);
  auto separator = [this] {
    auto* a = new QAction(this);
    a->setSeparator(true);
    return a;
  };
  resultList->addActions({OpenFile, OpenFolder, FileProperties, GroupConfirm, separator(), AdvMarker,
                   MarkAllFiles, MarkSelected, InvertSelected, ClearAllSelected, IgnoreSelected,
                   separator(), CopyMarked, DeleteMarked, MoveMarked, LinkMarked, ReflinkMarked,
                   RenameFile, ExportFile});
  connect(ResultRows, &results::ResultModel::marksChanged, this,
          &MainWindow::RefreshMarkStatistics);
  // Marks set by hand have no rule behind them: a group with every copy marked keeps its first.
  connect(ResultRows, &results::ResultModel::marksChanged, this, [this] {
    if (!marking_by_rule_) keep_rule_ = fileops::KeepRule{};
  });
  connect(resultList, &QAbstractItemView::clicked, this, &MainWindow::ResultClick);
  connect(resultList, &QAbstractItemView::doubleClicked, this, &MainWindow::ResultDoubleClick);
  result_layout->addWidget(resultList);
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

void MainWindow::FormCreate() {
  imageViewer = new results::ImageViewerWindow(this);
  imageViewer->hide();
  setWindowTitle(QStringLiteral("Twinsift ") + QStringLiteral("Desktop Edition"));
  QApplication::setApplicationDisplayName(QString());
  imagePreviewBox->setText(QStringLiteral(" Image \nPreview"));
  ApplyStates(CommandStates::Idle());
  SetNotChecked({});
  AnyRadio->setChecked(true);
  // "Any" is the only file type: it cannot be unchecked.
  connect(AnyRadio, &QRadioButton::toggled, AnyRadio, [this](bool on) {
    if (!on) AnyRadio->setChecked(true);
  });
  AnyRadio->setAutoExclusive(false);
  pages->setCurrentWidget(criteriaPage);
}

void MainWindow::ApplyStates(const CommandStates& s) {
  states_ = s;
  startSearchButton->setEnabled(s.criteria);
  addFolderButton->setEnabled(s.criteria);
  removeFolderButton->setEnabled(s.criteria);
  searchOptionsGroup->setEnabled(s.searchOptions);
  newSearchButton->setEnabled(s.newSearch);
  NewSearch->setEnabled(s.newSearch);
  MnuLoadSession->setEnabled(s.newSearch);
  stopButton->setEnabled(s.stop);
  CancelSearch->setEnabled(s.stop);
  for (QToolButton* b : {copyButton, moveButton, deleteButton, renameButton, exportButton}) {
    b->setEnabled(s.fileCommands);
  }
  MnuOptions->setEnabled(s.options);
  ArchiveMnu->setEnabled(s.resultMenus);
  MarkMnu->setEnabled(s.resultMenus);
  ActionMnu->setEnabled(s.resultMenus);
  MnuSaveSessionAs->setEnabled(s.saveSession);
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
  FormResize();
}

void MainWindow::FormResize() {
  const int outer_width = frameGeometry().width();
  FolderListView->setColumnWidth(0, FolderColumnWidth(outer_width));
  const auto widths = ResultColumnWidths(outer_width);
  for (int c = 0; c < 6; ++c) resultList->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && ResultRows != nullptr) {
    ResultRows->SetColoursFrom(palette());
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A validation holds on to rows; it ends at its next block, then the window closes.
  if (validating_) {
    close_after_validation_ = true;
    stop_validation_ = true;
    event->ignore();
    return;
  }
  QuitRoutine();
  event->accept();
}

void MainWindow::QuitRoutine() {
  help_->CloseAll();
  // The workers must be gone before anything they use is released.
  run_->Abort();
  screenSaver->Release();
  spinnerTimer->stop();
  driverTimer->stop();
  progressTimer->stop();
  ResultRows->Clear();
  run_->Duplicates().clear();
  run_->Duplicates().shrink_to_fit();
}

void MainWindow::OnExit() {
  close();
}

// ---- Criteria list ----

void MainWindow::AppendRow(const criteria::RowTexts& row) {
  const int r = FolderListView->rowCount();
  FolderListView->insertRow(r);
  const QString texts[kFolderColumns] = {row.folder,  row.subFolders, row.fileType, row.minSize,
                                         row.maxSize, row.fromDate,   row.toDate,   row.reference};
  for (int c = 0; c < kFolderColumns; ++c) {
    auto* item = new QTableWidgetItem(texts[c]);
    // Only the folder can be edited in place.
    if (c > 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (c == 1 || c == 7) item->setTextAlignment(Qt::AlignCenter);
    FolderListView->setItem(r, c, item);
  }
}

int MainWindow::RowCount() const {
  return FolderListView->rowCount();
}

criteria::RowTexts MainWindow::Row(int index) const {
  auto text = [&](int c) { return FolderListView->item(index, c)->text(); };
  return {text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7)};
}

void MainWindow::AddFolderClick() {
  criteria::AddFolderFields fields;
  if (askForFolder && askForFolder(&fields)) {
    AppendRow(criteria::BuildRowTexts(fields, QLocale::system()));
  }
}

void MainWindow::RemoveFolderClick() {
  const auto selected = FolderListView->selectionModel()->selectedRows();
  if (selected.size() == 1) FolderListView->removeRow(selected.front().row());
}

// ---- The run ----

engine::RunOptions MainWindow::SearchOptionsFromBoxes() const {
  return {hiddenFilesBox->isChecked(), protectSystemBox->isChecked(), byteCompareBox->isChecked()};
}

void MainWindow::StartSearchClick() {
  if (RowCount() == 0) return;
  std::vector<engine::RunRow> rows;
  const QLocale locale = QLocale::system();
  const engine::DateReader read_date = [&locale](std::string_view text) {
    return criteria::ReadShortDate(locale, text);
  };
  QStringList refused;
  for (int i = 0; i < RowCount(); ++i) {
    engine::RunRow row;
    std::string error;
    if (engine::ConvertRow(criteria::ToCriteriaRow(Row(i)), read_date, &row, &error)) {
      rows.push_back(std::move(row));
    } else {
      refused << QStringLiteral("Cannot search \"%1\": %2.")
                     .arg(Row(i).folder, QString::fromStdString(error));
    }
  }
  // Searching the other rows alone would look like a full search that found less.
  if (!refused.isEmpty()) {
    showMessage(QMessageBox::Warning, refused.join(QLatin1Char('\n')));
    return;
  }
  // A stopped scan may still be finishing; it is of no further use.
  if (run_->Running()) run_->Abort();
  // The rows point into the records that the new run is about to replace.
  ResultRows->Clear();
  searchOptionsGroup->setEnabled(false);
  platform::HashKey key;
  std::string key_error;
  // A key that cannot be kept is still good for this run; only the next run gets another one.
  platform::LoadOrCreateHashKey(platform::DefaultHashKeyFile(), &key, &key_error);
  run_->SetHashKey(key);
  SetNotChecked({});
  if (!run_->Start(std::move(rows), SearchOptionsFromBoxes())) return;
  Auto();
}

void MainWindow::Auto() {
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
  TimeStart();
  spinnerTimer->start();
  progressTimer->start();
  driverTimer->start();
}

void MainWindow::Advance() {
  const engine::DriverEvent event = run_->Advance();
  // Every 2 ms: ask only the flag, not for a copy of the progress line under its lock.
  if (spinnerTimer->isActive() && !run_->Scanning()) spinnerTimer->stop();
  switch (event) {
    case engine::DriverEvent::kNone:
      break;
    case engine::DriverEvent::kCompareStarted:
      spinnerTimer->stop();
      PlaceProgressBar();
      break;
    case engine::DriverEvent::kCancelled:
      RunCancelled();
      break;
    case engine::DriverEvent::kCompleted:
      RunCompleted();
      break;
  }
}

void MainWindow::RunCancelled() {
  spinnerTimer->stop();
  driverTimer->stop();
  progressTimer->stop();
  FreeProgressBar();
  screenSaver->Release();
  messagePanel->setText(QStringLiteral("Search Cancelled."));
  elapsedPanel->setText(QString());
}

void MainWindow::RunCompleted() {
  spinnerTimer->stop();
  driverTimer->stop();
  progressTimer->stop();
  TimeStop();
  messagePanel->setText(QStringLiteral("Search Completed."));
  FreeProgressBar();
  const auto records = static_cast<long long>(run_->Duplicates().size());
  ApplyStates(states_.Completed(records));
  if (records >= 2) EnableResultCommands();
  searchOptionsGroup->setEnabled(true);
  screenSaver->Release();
  ResultRows->SetRecords(&run_->Duplicates());
  pages->setCurrentWidget(resultPage);
  if (options_.NotifyBySound) playCompletionSound();
  SetNotChecked(results::NotCheckedRows(run_->NotCheckedItems()));
  ShowResult();
}

void MainWindow::ShowResult() {
  const QLocale locale = QLocale::system();
  progressPanelText->setText(
      results::SummaryStatusText(run_->ExtraFiles(), run_->ExtraBytes(), locale));
  results::ResultSummaryDialog dialog(results::SummaryFilesText(run_->DupFiles(), run_->DupBytes(), locale),
                              results::SummaryGroupsText(run_->DupFiles(), run_->GroupCount()),
                              this);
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
  for (int row = 0; row < ResultRows->rowCount(); ++row) {
    ResultRows->SetChecked(row, ResultRows->Record(row).Marked == 1);
  }
  resultList->setUpdatesEnabled(true);
}

// ---- Marks ----

void MainWindow::RefreshMarkStatistics() {
  messagePanel->setText(results::StatisticsText(ResultRows->Statistics(), QLocale::system()));
}

void MainWindow::OnMarkAll() {
  ResultRows->MarkAll();
}

void MainWindow::OnMarkSelected() {
  std::vector<int> rows;
  for (const QModelIndex& index : resultList->selectionModel()->selectedRows())
    rows.push_back(index.row());
  ResultRows->MarkRows(rows);
}

void MainWindow::OnInvertMarks() {
  ResultRows->InvertMarks();
}

void MainWindow::OnClearMarks() {
  ResultRows->ClearMarks();
}

void MainWindow::OnIgnoreMarked() {
  if (validating_) return;  // the validation still holds rows of this list
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int scroll = resultList->verticalScrollBar()->value();
  ResultRows->RemoveChecked();
  resultList->verticalScrollBar()->setValue(scroll);
  QApplication::restoreOverrideCursor();
}

void MainWindow::OnValidateGroup() {
  const QModelIndex focused = resultList->currentIndex();
  if (!focused.isValid() || validating_) return;
  validating_ = true;
  stop_validation_ = false;
  resultList->SetSortingBlocked(true);
  const int reference_row = focused.row();
  ResultRows->SetCode(reference_row, results::kReference);
  const engine::DuplicateFile& reference = ResultRows->Record(reference_row);
  const engine::PathString reference_path = reference.Folder + reference.FileName;
  const std::int64_t group = reference.Group;
  for (int row = 0; row < ResultRows->rowCount() && !stop_validation_; ++row) {
    const engine::DuplicateFile& r = ResultRows->Record(row);
    const engine::PathString path = r.Folder + r.FileName;
    if (r.Group != group || path == reference_path) continue;
    const bool same = validator_.CompareFiles(path, reference_path, &stop_validation_);
    ResultRows->SetCode(row, same ? results::kIdentical : results::kDiffers);
  }
  resultList->SetSortingBlocked(false);
  validating_ = false;
  resultList->viewport()->update();
  if (close_after_validation_) close();
}

// ---- File commands ----

bool MainWindow::AnyMarked() {
  for (const engine::DuplicateFile& r : run_->Duplicates()) {
    if (r.Marked == 1) return true;
  }
  showMessage(QMessageBox::Information, QStringLiteral("No marked file(s)."));
  return false;
}

engine::DuplicateFile* MainWindow::FocusedRecord() {
  const QModelIndex focused = resultList->currentIndex();
  if (!focused.isValid()) return nullptr;
  return &run_->Duplicates()[static_cast<std::size_t>(ResultRows->RecordIndex(focused.row()))];
}

void MainWindow::OnDelete() {
  if (validating_ || !AnyMarked()) return;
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
  if (validating_ || !AnyMarked()) return;
  fileops::MoveCopyOptions options;
  if (!askMoveOptions(copy, &options)) return;
  const platform::PathString destination = QFile::encodeName(options.Destination).toStdString();
  if (destination.empty() || !fs::FolderExists(destination)) {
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
  if (validating_ || !AnyMarked()) return;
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
  std::vector<engine::DuplicateFile>& records = run_->Duplicates();
  if (static_cast<std::size_t>(ResultRows->rowCount()) == records.size()) return;
  std::vector<bool> listed(records.size(), false);
  for (int row = 0; row < ResultRows->rowCount(); ++row) {
    listed[static_cast<std::size_t>(ResultRows->RecordIndex(row))] = true;
  }
  std::vector<engine::DuplicateFile> kept;
  kept.reserve(static_cast<std::size_t>(ResultRows->rowCount()));
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (listed[i]) kept.push_back(std::move(records[i]));
  }
  ResultRows->Clear();
  records = std::move(kept);
  // A group the user thinned to one file is no longer a group of twins.
  fileops::FollowDisk(records, fileops::GroupsOf(records), fileops::ActionReport{});
  ResultRows->RebindRecords(&records);
}

void MainWindow::ShowRecordsAgain() {
  std::vector<engine::DuplicateFile>& records = run_->Duplicates();
  const int scroll = resultList->verticalScrollBar()->value();
  ResultRows->RebindRecords(&records);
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
  std::vector<engine::DuplicateFile>& records = run_->Duplicates();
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
    fileops::EmptyFolderStep empty_folders(*operationUi);
    std::set<platform::PathString> tried;
    for (const fileops::Outcome& o : report.outcomes) {
      if (!o.done) continue;
      const platform::PathString folder = fs::FolderPartOf(o.path);
      if (!tried.insert(folder).second) continue;
      if (const int error = empty_folders.RemoveEmptyFolder(folder); error != 0) {
        not_done << gui_common::ShownPath(folder) + QStringLiteral(": emptied, but not removed: ") +
                        fileops::SystemErrorText(error).replace(QLatin1Char('\n'),
                                                                QLatin1Char(' '));
      }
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

void MainWindow::ImagePreviewClick() {
  if (!imagePreviewBox->isChecked()) {
    imageViewer->Picture()->hide();
    imageViewer->hide();
  }
}

void MainWindow::ResultClick(const QModelIndex&) {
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

void MainWindow::ResultDoubleClick(const QModelIndex& index) {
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
  if (validating_) return;  // the validation still holds rows of this list
  DropUnlistedRecords();
  std::vector<engine::DuplicateFile>& records = run_->Duplicates();
  KeepRuleDialog dialog(fileops::GroupsOf(records), keep_rule_, this);
  runDialog(dialog);
  if (!dialog.Applied()) return;
  for (const fileops::Group& group : dialog.Groups()) {
    for (const fileops::GroupFile& f : group.files) records[f.record].Marked = f.marked ? 1 : 0;
  }
  marking_by_rule_ = true;
  const int scroll = resultList->verticalScrollBar()->value();
  ResultRows->RebindRecords(&records);
  resultList->verticalScrollBar()->setValue(scroll);
  marking_by_rule_ = false;
  keep_rule_ = dialog.Rule();
}

void MainWindow::ExportClick() {
  showMessage(QMessageBox::Warning,
              QStringLiteral("Exporting the search result is not available in this program."));
}

void MainWindow::StopClick() {
  run_->Cancel();
  ApplyStates(states_.Stopped());
}

void MainWindow::NewSearchClick() {
  if (validating_) return;  // the validation still holds rows of this list
  // A stopped scan may still be listing files: nothing of it is wanted any more.
  if (run_->Running()) {
    run_->Abort();
    screenSaver->Release();
    spinnerTimer->stop();
    driverTimer->stop();
    progressTimer->stop();
    FreeProgressBar();
  }
  ResultRows->Clear();
  FolderListView->setRowCount(0);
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

void MainWindow::ProgressTick() {
  const engine::ProgressValues p = run_->Progress();
  // While files are listed the spinner owns panel 0.
  if (!p.Scanning) {
    messagePanel->setText(QString::fromStdString(p.ProgressText));
    if (progressBar && progressBar->isVisible()) {
      progressBar->setMaximum(static_cast<int>(std::min<std::int64_t>(p.TotalToCheck, INT32_MAX)));
      progressBar->setValue(static_cast<int>(std::min<std::int64_t>(p.DoneCount, INT32_MAX)));
    }
  }
  TimeCount();
}

void MainWindow::TimeStart() {
  started_.start();
}

void MainWindow::TimeCount() {
  elapsedPanel->setText(ElapsedPanelText(started_.elapsed()));
}

void MainWindow::TimeStop() {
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
