/*
 * Builds the main window and carries a search from its criteria to the list of duplicates and the
 * commands on them. StartSearch hands the rows and options to the search controller, whose signals
 * drive the status bar until RunCompleted fills the result model. File actions pass through
 * RunAction, which plans, runs, compares the list with the disk and reports. The window and the
 * model share one vector of records that is changed in place, so rows, record numbers and marks
 * must be brought back in step whenever records are dropped. The enabled commands follow one
 * stored set of states, applied as a whole.
 */
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "fileops/action_dialogs.h"
#include "fileops/destination.h"
#include "fileops/disk_changes.h"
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
#include "shell/product_info.h"
#include "shell/remembered.h"
#include "shell/window_placement.h"

namespace twinsift::shell {

namespace {

// The size PlaceOnScreen asks for; without a screen to fit it to, it is used as it stands.
constexpr int kWindowWidth = 980;
constexpr int kWindowHeight = 650;

using gui_common::MakeToolButton;

}  // namespace

// The build steps depend on their order. The menus, toolbar and result list reuse the actions made
// by BuildCommands, and FinishSetUp applies states to widgets from each of the steps before it, so
// a step moved ahead of its parts would use pointers not yet set.
MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent),
      search_(new SearchController(platform::RealFileSystem(), this)),
      validator_(new results::GroupValidator(platform::RealFileSystem(), this)),
      prompts_(std::make_unique<WindowPrompts>(this, &completion_sound_)),
      action_runner_(this) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowIcon(resources::Icon(QStringLiteral("twinsift")));

  spinner_timer_ = new QTimer(this);
  spinner_timer_->setInterval(250);
  connect(spinner_timer_, &QTimer::timeout, this, &MainWindow::SpinnerTick);
  // Once listing has ended, the spinner gives up the message panel, and ShowProgress writes the
  // compare counts there.
  connect(search_, &SearchController::listingEnded, spinner_timer_, &QTimer::stop);
  connect(search_, &SearchController::compareStarted, this, &MainWindow::PlaceProgressBar);
  connect(search_, &SearchController::progressed, this, &MainWindow::ShowProgress);
  connect(search_, &SearchController::cancelled, this, &MainWindow::RunCancelled);
  connect(search_, &SearchController::completed, this, &MainWindow::RunCompleted);
  connect(validator_, &results::GroupValidator::compared, this,
          [this](std::int64_t record, bool same) {
            // Answers name a record, not a row, because the list may have been sorted or thinned
            // since the validation began. A negative row means that the record is no longer
            // listed, and the answer is dropped.
            const int row = result_model_->RowOfRecord(record);
            if (row >= 0)
              result_model_->SetCode(row, same ? results::kIdentical : results::kDiffers);
          });

  BuildCommands();
  BuildMenus();
  BuildToolBar();
  BuildPages();
  BuildStatusBar();
  FinishSetUp();
  SetUpSessions();
  PlaceOnScreen();

  operationUi = std::make_unique<fileops::QtOperationUi>(this);
  screenSaver = std::make_unique<DBusScreenSaver>();
  help_ = std::make_unique<HelpLauncher>(this);
  // Replaces the launcher's own message box, so that a missing manual is reported through the same
  // prompts as the window's other messages.
  help_->showMessage = [this](const QString& text) {
    prompts_->ShowMessage(QMessageBox::Critical, text);
  };
}

MainWindow::~MainWindow() {
  // After an ordinary close ShutDown has done this already, and the calls come a second time; a
  // window destroyed without being closed stops its workers here.
  search_->Abort();
  validator_->Stop();
  // The list may still lay itself out while the widgets close, after the records are gone.
  result_model_->Clear();
}

// Creates the commands that several places share. Each is one action owned by the window, which
// the menus, the list and the toolbar buttons all lead to, so that its text, key and slot are set
// just once.
void MainWindow::BuildCommands() {
  auto command = [this](const QString& text, const QString& name, const QKeySequence& shortcut,
                        const QString& icon = {}) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    // The list's commands answer their keys while the list has the focus, whatever state the
    // menu bar is in.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Commands made without an icon name keep no icon.
    if (!icon.isEmpty()) a->setIcon(resources::Icon(icon));
    return a;
  };
  auto key = [](const char* text) { return QKeySequence(QLatin1String(text)); };
  open_file_action_ = command(tr("Open File"), QStringLiteral("openFileAction"), key("Ctrl+O"));
  open_folder_action_ =
      command(tr("Open Folder"), QStringLiteral("openFolderAction"), key("Ctrl+F"));
  properties_action_ =
      command(tr("File Properties"), QStringLiteral("propertiesAction"), key("Ctrl+P"));
  validate_group_action_ =
      command(tr("Validate a Group"), QStringLiteral("validateGroupAction"), key("Ctrl+L"));
  connect(validate_group_action_, &QAction::triggered, this, &MainWindow::OnValidateGroup);
  mark_by_rule_action_ =
      command(tr("Mark by Rule..."), QStringLiteral("markByRuleAction"), key("Ctrl+M"));
  connect(mark_by_rule_action_, &QAction::triggered, this, &MainWindow::OnMarkByRule);
  mark_all_action_ = command(tr("Mark All"), QStringLiteral("markAllAction"), key("Ctrl+A"));
  connect(mark_all_action_, &QAction::triggered, this, &MainWindow::OnMarkAll);
  mark_selected_action_ =
      command(tr("Mark Selected"), QStringLiteral("markSelectedAction"), key("Ctrl+S"));
  connect(mark_selected_action_, &QAction::triggered, this, &MainWindow::OnMarkSelected);
  invert_marks_action_ =
      command(tr("Invert Marks"), QStringLiteral("invertMarksAction"), key("Ctrl+I"));
  connect(invert_marks_action_, &QAction::triggered, this, &MainWindow::OnInvertMarks);
  clear_marks_action_ =
      command(tr("Clear All Marks"), QStringLiteral("clearMarksAction"), key("Ctrl+Z"));
  connect(clear_marks_action_, &QAction::triggered, this, &MainWindow::OnClearMarks);
  ignore_marked_action_ = command(tr("Ignore Marked Files (remove from list)"),
                                  QStringLiteral("ignoreMarkedAction"), key("Ctrl+G"));
  connect(ignore_marked_action_, &QAction::triggered, this, &MainWindow::OnIgnoreMarked);
  copy_action_ = command(tr("Copy Marked Files"), QStringLiteral("copyAction"), key("Ctrl+C"),
                         QStringLiteral("copy"));
  move_action_ = command(tr("Move Marked Files"), QStringLiteral("moveAction"), key("Ctrl+V"),
                         QStringLiteral("move"));
  delete_action_ = command(tr("Delete Marked Files"), QStringLiteral("deleteAction"),
                           QKeySequence(Qt::Key_Delete), QStringLiteral("delete"));
  link_action_ = command(tr("Replace with Hard Links"), QStringLiteral("linkAction"), {});
  link_action_->setToolTip(
      tr("Each marked file becomes another name of the copy that stays: the space is freed, and a "
         "change through one name shows through all"));
  reflink_action_ = command(tr("Replace with Reflinks"), QStringLiteral("reflinkAction"), {});
  reflink_action_->setToolTip(
      tr("Each marked file shares its data with the copy that stays until one of them is changed "
         "(Btrfs, XFS and others that can share data)"));
  connect(link_action_, &QAction::triggered, this, &MainWindow::OnLink);
  connect(reflink_action_, &QAction::triggered, this, &MainWindow::OnReflink);
  rename_action_ = command(tr("Rename"), QStringLiteral("renameAction"), key("Ctrl+R"),
                           QStringLiteral("rename"));
  export_action_ = command(tr("Export Result"), QStringLiteral("exportAction"), key("Ctrl+E"),
                           QStringLiteral("export"));
  connect(export_action_, &QAction::triggered, this, &MainWindow::OnExport);
  connect(delete_action_, &QAction::triggered, this, &MainWindow::OnDelete);
  connect(move_action_, &QAction::triggered, this, &MainWindow::OnMove);
  connect(copy_action_, &QAction::triggered, this, &MainWindow::OnCopy);
  connect(rename_action_, &QAction::triggered, this, &MainWindow::OnRename);
  connect(open_file_action_, &QAction::triggered, this, &MainWindow::OnOpenFile);
  connect(open_folder_action_, &QAction::triggered, this, &MainWindow::OnOpenFolder);
  connect(properties_action_, &QAction::triggered, this, &MainWindow::OnProperties);
}

// The helper makes actions that live in one menu; the rest come ready from BuildCommands. Archive,
// Mark and Action are kept as members because ApplyStates enables or disables them as whole menus.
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

  file_menu_ = bar->addMenu(tr("&File"));
  file_menu_->setObjectName(QStringLiteral("fileMenu"));
  new_search_action_ =
      action(file_menu_, tr("Start a &New Search"), QStringLiteral("newSearchAction"));
  new_search_action_->setIcon(resources::Icon(QStringLiteral("new_search")));
  connect(new_search_action_, &QAction::triggered, this, &MainWindow::OnNewSearch);
  stop_action_ = action(file_menu_, tr("Stop Searching"), QStringLiteral("stopAction"));
  stop_action_->setIcon(resources::Icon(QStringLiteral("stop")));
  connect(stop_action_, &QAction::triggered, this, &MainWindow::OnStop);
  not_checked_action_ =
      action(file_menu_, tr("Files Not Checked..."), QStringLiteral("notCheckedAction"));
  connect(not_checked_action_, &QAction::triggered, this, &MainWindow::OnNotChecked);
  file_menu_->addAction(export_action_);
  file_menu_->addSeparator();
  load_session_action_ =
      action(file_menu_, tr("Load Session"), QStringLiteral("loadSessionAction"));
  save_session_action_ =
      action(file_menu_, tr("Save Session As"), QStringLiteral("saveSessionAction"));
  file_menu_->addSeparator();
  options_action_ = action(file_menu_, tr("Options"), QStringLiteral("optionsAction"));
  connect(options_action_, &QAction::triggered, this, &MainWindow::OnOptions);
  exit_action_ = action(file_menu_, tr("Exit"), QStringLiteral("exitAction"));
  exit_action_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
  connect(exit_action_, &QAction::triggered, this, &MainWindow::OnExit);

  archive_menu_ = bar->addMenu(tr("A&rchive"));
  archive_menu_->setObjectName(QStringLiteral("archiveMenu"));
  archive_menu_->addActions(
      {open_file_action_, open_folder_action_, properties_action_, validate_group_action_});

  mark_menu_ = bar->addMenu(tr("&Mark"));
  mark_menu_->setObjectName(QStringLiteral("markMenu"));
  mark_menu_->addActions({mark_by_rule_action_, mark_all_action_, mark_selected_action_,
                          invert_marks_action_, clear_marks_action_, ignore_marked_action_});

  action_menu_ = bar->addMenu(tr("&Action"));
  action_menu_->setObjectName(QStringLiteral("actionMenu"));
  action_menu_->addActions({copy_action_, move_action_, delete_action_, link_action_,
                            reflink_action_, rename_action_, export_action_});

  help_menu_ = bar->addMenu(tr("&Help"));
  help_menu_->setObjectName(QStringLiteral("helpMenu"));
  connect(action(help_menu_, tr("&Contents"), QStringLiteral("contentsAction")),
          &QAction::triggered, this, &MainWindow::OnManual);
  help_menu_->addSeparator();
  connect(action(help_menu_, tr("&About"), QStringLiteral("aboutAction")), &QAction::triggered,
          this, &MainWindow::OnAbout);
}

void MainWindow::BuildToolBar() {
  // The title names the bar in the window's context menu.
  QToolBar* bar = addToolBar(tr("Toolbar"));
  // The name is used elsewhere: saveState and restoreState recognise a toolbar by it, and
  // ArrangeSearchOptions finds the bar with it. Changing it would lose the remembered state and
  // make that lookup return null.
  bar->setObjectName(QStringLiteral("toolBar"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(32, 32));

  new_search_button_ = MakeToolButton(QStringLiteral("new_search"), tr("Start a New Search"),
                                      QStringLiteral("newSearchButton"));
  connect(new_search_button_, &QToolButton::clicked, this, &MainWindow::OnNewSearch);
  stop_button_ = MakeToolButton(QStringLiteral("stop"), tr("Stop"), QStringLiteral("stopButton"));
  connect(stop_button_, &QToolButton::clicked, this, &MainWindow::OnStop);
  copy_button_ = MakeToolButton(QStringLiteral("copy"), tr("Copy"), QStringLiteral("copyButton"));
  move_button_ = MakeToolButton(QStringLiteral("move"), tr("Move"), QStringLiteral("moveButton"));
  delete_button_ =
      MakeToolButton(QStringLiteral("delete"), tr("Delete"), QStringLiteral("deleteButton"));
  rename_button_ =
      MakeToolButton(QStringLiteral("rename"), tr("Rename"), QStringLiteral("renameButton"));
  export_button_ =
      MakeToolButton(QStringLiteral("export"), tr("Export"), QStringLiteral("exportButton"));
  // The buttons trigger the shared actions rather than calling the slots, so a click takes the
  // same path as the menu entry and the key.
  connect(copy_button_, &QToolButton::clicked, copy_action_, &QAction::trigger);
  connect(move_button_, &QToolButton::clicked, move_action_, &QAction::trigger);
  connect(delete_button_, &QToolButton::clicked, delete_action_, &QAction::trigger);
  connect(rename_button_, &QToolButton::clicked, rename_action_, &QAction::trigger);
  connect(export_button_, &QToolButton::clicked, export_action_, &QAction::trigger);
  bar->addWidget(new_search_button_);
  bar->addWidget(stop_button_);
  bar->addSeparator();
  for (QToolButton* b :
       {copy_button_, move_button_, delete_button_, rename_button_, export_button_}) {
    bar->addWidget(b);
  }
  bar->addSeparator();

  // Created without a text; FinishSetUp sets it.
  image_preview_box_ = new QCheckBox;
  image_preview_box_->setObjectName(QStringLiteral("imagePreviewBox"));
  connect(image_preview_box_, &QCheckBox::toggled, this, &MainWindow::OnImagePreviewToggled);
  bar->addWidget(image_preview_box_);
  bar->addSeparator();

  search_options_group_ = new QGroupBox(tr("Search Options"));
  search_options_group_->setObjectName(QStringLiteral("searchOptionsGroup"));
  auto* options = new QGridLayout(search_options_group_);
  options->setContentsMargins(6, 2, 6, 2);
  options->setVerticalSpacing(0);
  hidden_files_box_ = new QCheckBox(tr("Include Hidden Folders and Files"));
  hidden_files_box_->setObjectName(QStringLiteral("hiddenFilesBox"));
  protect_system_box_ = new QCheckBox(tr("Protect System Folder"));
  protect_system_box_->setObjectName(QStringLiteral("protectSystemBox"));
  // The state until RememberWith loads the user's choice. The box guards more than the search:
  // MoveOrCopy passes it on when it checks a destination.
  protect_system_box_->setChecked(true);
  protect_system_box_->setToolTip(
      tr("Protect the system's own folders (/bin, /boot, /dev, /etc, /lib, /proc, /run, /sbin, "
         "/sys, /usr) and pseudo file systems such as /proc"));
  byte_compare_box_ = new QCheckBox(tr("True Byte-by-Byte Comparison"));
  byte_compare_box_->setObjectName(QStringLiteral("byteCompareBox"));
  // This is the two-column form. ArrangeSearchOptions takes an empty cell at row 0, column 1 as
  // the sign of the one-column form, so the cells used here and there must agree.
  options->addWidget(hidden_files_box_, 0, 0);
  options->addWidget(protect_system_box_, 0, 1);
  options->addWidget(byte_compare_box_, 1, 0);
  bar->addWidget(search_options_group_);
}

void MainWindow::BuildPages() {
  pages_ = new QTabWidget;
  pages_->setObjectName(QStringLiteral("pages"));
  setCentralWidget(pages_);

  criteria_page_ = new criteria::CriteriaPage;
  connect(criteria_page_, &criteria::CriteriaPage::startRequested, this, &MainWindow::StartSearch);
  // F5 starts a search from anywhere in the window, when Start Searching could.
  auto* start_key = new QAction(this);
  start_key->setObjectName(QStringLiteral("startSearchAction"));
  start_key->setShortcut(QKeySequence(Qt::Key_F5));
  connect(start_key, &QAction::triggered, this, [this] {
    // The action itself is never disabled here, so the state is asked at the moment the key is
    // pressed.
    if (states_.criteria) StartSearch();
  });
  addAction(start_key);
  pages_->addTab(criteria_page_, tr("Search Criteria"));

  result_page_ = new results::ResultPage;
  result_model_ = result_page_->Model();
  result_list_ = result_page_->View();
  // Keeps a width the user has dragged, as a share of the window's outer width. Widths set by
  // FitColumns are passed over, since they follow from the shares and must not redefine them.
  connect(result_list_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column, int, int width) {
            if (fitting_columns_ || column < 0 || column >= 6) return;
            const auto c = static_cast<std::size_t>(column);
            // The room FitColumns took from or gave to the column is undone first. If the share
            // alone gives 300 pixels and the column was cut to 260, the difference kept is 40;
            // dragged to 280, it is stored as a share for 320.
            column_shares_[c] = ColumnShare(width + column_room_given_[c], frameGeometry().width());
            SaveSettingsSoon();
          });
  // An action appears once in a widget's list, so each dividing line needs an object of its own.
  auto separator = [this] {
    auto* a = new QAction(this);
    a->setSeparator(true);
    return a;
  };
  // Being added to the list is what makes the shared actions' keys work there, because their
  // shortcuts are limited to the widget that holds them and its children.
  result_list_->addActions({open_file_action_, open_folder_action_, properties_action_,
                            validate_group_action_, separator(), mark_by_rule_action_,
                            mark_all_action_, mark_selected_action_, invert_marks_action_,
                            clear_marks_action_, ignore_marked_action_, separator(), copy_action_,
                            delete_action_, move_action_, link_action_, reflink_action_,
                            rename_action_, export_action_});
  connect(result_model_, &results::ResultModel::marksChanged, this,
          &MainWindow::RefreshMarkStatistics);
  // The widest cells are looked up before the columns are fitted, because ColumnNeeds measures the
  // texts found there.
  connect(result_model_, &QAbstractItemModel::modelReset, this, [this] {
    FindWidestCells();
    FitColumns();
  });
  // Marks set by hand have no rule behind them: a group with every copy marked keeps its first.
  connect(result_model_, &results::ResultModel::marksChanged, this, [this] {
    // OnMarkByRule raises the flag while it puts its marks into the model; without it, the change
    // would throw away the rule behind those very marks.
    if (!marking_by_rule_) keep_rule_ = fileops::KeepRule{};
  });
  connect(result_list_, &QAbstractItemView::clicked, this, &MainWindow::OnResultClicked);
  connect(result_list_, &QAbstractItemView::doubleClicked, this,
          &MainWindow::OnResultDoubleClicked);
  pages_->addTab(result_page_, tr("Search Result"));
}

// Lays out the panels that StatusText later reads by number. The message and progress panels may
// shrink to 120 and 60 pixels and grow to 330 and 250.
void MainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("statusBar"));
  bar->setSizeGripEnabled(true);
  message_panel_ = new StatusField(QStringLiteral(" "));
  message_panel_->setObjectName(QStringLiteral("messagePanel"));
  // The panels keep their design widths where there is room and give way on small screens.
  message_panel_->setMinimumWidth(120);
  message_panel_->setMaximumWidth(330);
  message_panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  progress_panel_ = new QWidget;
  progress_panel_->setObjectName(QStringLiteral("progressPanel"));
  progress_panel_->setMinimumWidth(60);
  progress_panel_->setMaximumWidth(250);
  auto* panel1_layout = new QHBoxLayout(progress_panel_);
  panel1_layout->setContentsMargins(0, 0, 0, 0);
  progress_panel_text_ = new QLabel(QStringLiteral(" "));
  progress_panel_text_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel1_layout->addWidget(progress_panel_text_);
  // The bytes read and the time left, and the time taken, are never cut: they are as wide as
  // their texts, and the counts before them give way.
  read_panel_ = new QLabel;
  read_panel_->setObjectName(QStringLiteral("readPanel"));
  read_panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  read_panel_->hide();
  elapsed_panel_ = new QLabel(QStringLiteral(" "));
  elapsed_panel_->setObjectName(QStringLiteral("elapsedPanel"));
  elapsed_panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  not_checked_note_ = new QLabel;
  not_checked_note_->setObjectName(QStringLiteral("notCheckedNote"));
  // Rich text makes the note a link that can be clicked. It also means that its text is read as
  // HTML, which is why SetNotChecked escapes it.
  not_checked_note_->setTextFormat(Qt::RichText);
  not_checked_note_->setToolTip(tr("Show the folders and files that were not checked"));
  connect(not_checked_note_, &QLabel::linkActivated, this, &MainWindow::OnNotChecked);
  // The stretch factors share out spare room in the proportion of the design widths. The read
  // panel is added without one and stays as wide as its text.
  bar->addWidget(message_panel_, 330);
  bar->addWidget(progress_panel_, 250);
  bar->addWidget(read_panel_);
  bar->addWidget(elapsed_panel_, 50);
  // A permanent widget stands at the right end and is not covered by the status bar's temporary
  // messages.
  bar->addPermanentWidget(not_checked_note_);
}

// Runs after the build steps because it touches the widgets of several of them: the starting
// states reach the menus, the toolbar and the criteria page, and SetNotChecked reaches the status
// bar.
void MainWindow::FinishSetUp() {
  image_viewer_ = new results::ImageViewerWindow(this);
  image_viewer_->hide();
  setWindowTitle(
      QStringLiteral("%1 %2").arg(QLatin1String(product::kProductName), product::EditionLabel()));
  QApplication::setApplicationDisplayName(QString());
  image_preview_box_->setText(tr(" Image \nPreview"));
  ApplyStates(CommandStates::Idle());
  SetNotChecked({});
  pages_->setCurrentWidget(criteria_page_);
}

// Stores the set and passes it to the widgets in one go. To change single states, copy states_,
// alter the copy and hand it back here, as EnableResultCommands does; a widget switched directly
// is overruled by the next call.
void MainWindow::ApplyStates(const CommandStates& s) {
  states_ = s;
  criteria_page_->SetEditable(s.criteria);
  search_options_group_->setEnabled(s.searchOptions);
  new_search_button_->setEnabled(s.newSearch);
  new_search_action_->setEnabled(s.newSearch);
  // Loading a session replaces the result as a new search does, so it shares that state.
  load_session_action_->setEnabled(s.newSearch);
  stop_button_->setEnabled(s.stop);
  stop_action_->setEnabled(s.stop);
  for (QToolButton* b :
       {copy_button_, move_button_, delete_button_, rename_button_, export_button_}) {
    b->setEnabled(s.fileCommands);
  }
  // Its File menu stays open during a search, and the list it would write is being replaced.
  export_action_->setEnabled(s.fileCommands);
  options_action_->setEnabled(s.options);
  // The menus are switched off as a whole, which leaves the shared actions inside them enabled for
  // the list.
  archive_menu_->setEnabled(s.resultMenus);
  mark_menu_->setEnabled(s.resultMenus);
  action_menu_->setEnabled(s.resultMenus);
  save_session_action_->setEnabled(s.saveSession);
}

// Changes three states and leaves the others as the last full set put them. RunCompleted calls it
// when there are at least two records.
void MainWindow::EnableResultCommands() {
  CommandStates s = states_;
  s.newSearch = true;
  s.stop = false;
  s.fileCommands = true;
  ApplyStates(s);
}

// The counterpart for a running search: Stop becomes available while New Search and the file
// commands do not.
void MainWindow::DisableResultCommands() {
  CommandStates s = states_;
  s.newSearch = false;
  s.stop = true;
  s.fileCommands = false;
  ApplyStates(s);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Column widths are shares of the window's width, so a new size means new widths.
  FitColumns();
  SaveSettingsSoon();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Coming back to the window puts the keyboard on the result list, since the list's commands
  // answer their keys only while it has the focus.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FocusResultList();
}

void MainWindow::FocusResultList() {
  if (pages_->currentWidget() != result_page_) return;
  QWidget* focused = focusWidget();
  // A visible widget of the result page that already has the focus keeps it.
  if (focused != nullptr && focused->isVisible() && result_page_->isAncestorOf(focused)) return;
  result_list_->setFocus(Qt::OtherFocusReason);
}

// Works the widths out twice, once with the room the texts need and once from the shares alone,
// and sets the first. The difference is kept for each column, so that a later drag can be turned
// back into a share.
void MainWindow::FitColumns() {
  const int outer_width = frameGeometry().width();
  ArrangeSearchOptions();
  criteria_page_->SetFolderColumnWidth(FolderColumnWidth(outer_width));
  const auto widths = ResultColumnWidths(outer_width, column_shares_, ColumnNeeds());
  const auto plain = ResultColumnWidths(outer_width, column_shares_);
  // Positive where a column gave room away, negative where it received some: a share worth 80
  // pixels that was widened to 95 gives -15.
  for (std::size_t c = 0; c < widths.size(); ++c) column_room_given_[c] = plain[c] - widths[c];
  // Setting a column's width reports sectionResized at once. Without the flag each fit would
  // overwrite the user's shares with fitted widths and start a save.
  fitting_columns_ = true;
  for (int c = 0; c < 6; ++c) result_list_->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
  fitting_columns_ = false;
  // No layout manages the bar inside the panel, so its size is set by hand. Until PlaceProgressBar
  // moves it there, its parent is the window and it is left alone.
  if (progress_bar_ && progress_bar_->parentWidget() == progress_panel_) {
    progress_bar_->setGeometry(progress_panel_->rect());
  }
}

// Columns not named in the loop stay at 0, which asks for no particular room for them.
std::array<int, 6> MainWindow::ColumnNeeds() const {
  // A column is read whole when its caption, with the sort arrow, and its widest cell fit.
  const QHeaderView& header = *result_list_->horizontalHeader();
  const QFontMetrics cells = result_list_->fontMetrics();
  // The focus margin counts on both sides, with 8 pixels added: a style margin of 3 gives 2 * 3 +
  // 8 = 14.
  const int cell_margins =
      2 * result_list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, result_list_) +
      8;
  std::array<int, 6> needs{};
  for (int c : {results::ResultModel::kExt, results::ResultModel::kSize,
                results::ResultModel::kModified, results::ResultModel::kGroup}) {
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.orientation = Qt::Horizontal;
    option.section = c;
    option.text = result_model_->headerData(c, Qt::Horizontal).toString();
    // In bold, as the header measures: a highlighted caption is drawn so.
    QFont bold = header.font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    // The style makes room for the arrow, as the header does for a sorted column.
    option.sortIndicator = QStyleOptionHeader::SortDown;
    const int with_arrow =
        header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header).width();
    // The model supplies the widest date text itself; the other three were found by
    // FindWidestCells when the records last changed.
    const QString widest = c == results::ResultModel::kModified
                               ? result_model_->WidestModifiedText()
                               : widest_cells_[static_cast<std::size_t>(c)];
    needs[static_cast<std::size_t>(c)] =
        std::max(with_arrow, cells.horizontalAdvance(widest) + cell_margins);
  }
  return needs;
}

// Goes through the list once after each reset and keeps one sample text for each column measured.
// For sizes and groups the largest number stands for the widest text, which saves formatting a
// cell for each row.
void MainWindow::FindWidestCells() {
  widest_cells_ = {};
  const QFontMetrics metrics = result_list_->fontMetrics();
  std::unordered_set<engine::PathString> extensions;
  int widest_ext = 0;
  int biggest = -1;
  int last_group = -1;
  for (int row = 0; row < result_model_->rowCount(); ++row) {
    const engine::DuplicateFile& r = result_model_->Record(row);
    // insert reports whether the extension is new, so each distinct one is formatted and measured
    // once, however many files have it.
    if (extensions.insert(r.extension).second) {
      // A long extension is cut rather than take the room of the paths.
      const QString text = result_model_->CellText(row, results::ResultModel::kExt).left(8);
      if (const int width = metrics.horizontalAdvance(text); width > widest_ext) {
        widest_ext = width;
        widest_cells_[results::ResultModel::kExt] = text;
      }
    }
    // Remembers the row, not the value, because the cell text is needed afterwards. The negative
    // start makes the first row win without a comparison.
    if (biggest < 0 || r.size > result_model_->Record(biggest).size) biggest = row;
    if (last_group < 0 || r.group > result_model_->Record(last_group).group) last_group = row;
  }
  // The first row sets both row numbers, so testing one covers both. An empty list leaves the
  // samples empty.
  if (biggest >= 0) {
    widest_cells_[results::ResultModel::kSize] =
        result_model_->CellText(biggest, results::ResultModel::kSize);
    widest_cells_[results::ResultModel::kGroup] =
        result_model_->CellText(last_group, results::ResultModel::kGroup);
  }
}

void MainWindow::ArrangeSearchOptions() {
  // On a narrow window the options stand one under the other rather than vanish behind the
  // toolbar's overflow button.
  auto* grid = static_cast<QGridLayout*>(search_options_group_->layout());
  // Measured once, while the options still stand in two columns; 0 means not measured yet.
  // Measured again in the one-column form it would be smaller, and the arrangement would jump back
  // and forth.
  if (toolbar_wide_width_ == 0) {
    toolbar_wide_width_ = findChild<QToolBar*>(QStringLiteral("toolBar"))->sizeHint().width();
  }
  // With a wide toolbar of 900 pixels, a window narrower than 908 gets one column.
  const bool one_column = width() < toolbar_wide_width_ + 8;
  const bool now_one_column = grid->itemAtPosition(0, 1) == nullptr;
  // Called on each resize, but the grid is rebuilt only when the threshold has been crossed.
  if (one_column == now_one_column) return;
  grid->removeWidget(protect_system_box_);
  grid->removeWidget(byte_compare_box_);
  // The hidden-files box keeps cell (0, 0) in both forms. In one column the other two follow at
  // rows 1 and 2; in two columns they go back to (0, 1) and (1, 0).
  grid->addWidget(protect_system_box_, one_column ? 1 : 0, one_column ? 0 : 1);
  grid->addWidget(byte_compare_box_, one_column ? 2 : 1, 0);
}

void MainWindow::PlaceOnScreen() {
  // Title bar and borders are not known before the first show; a usual frame is assumed.
  const QMargins frame(4, 32, 4, 4);
  // The window's own screen comes first, then the primary one.
  const QScreen* on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (on == nullptr) {
    resize(kWindowWidth, kWindowHeight);
    return;
  }
  // setGeometry places the window without its frame, so the assumed frame is handed over
  // separately.
  setGeometry(FirstPlacement(QSize(kWindowWidth, kWindowHeight), minimumSizeHint(),
                             on->availableGeometry(), frame));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (action_runner_.Running()) {
    // Files are being acted on: the run stops after the file at hand, then the window may go.
    action_runner_.Stop();
    // This close is refused while the run comes to its end; nothing has been shut down yet, so the
    // window stays usable.
    event->ignore();
    return;
  }
  ShutDown();
  event->accept();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  SaveSettingsSoon();
}

// Loads the remembered state into the window and from then on saves changes to it. The window
// keeps the pointer without owning it, so the settings must outlive the window; main declares them
// first for that. A null pointer turns saving off.
void MainWindow::RememberWith(QSettings* settings) {
  settings_ = settings;
  if (settings_ == nullptr) return;
  const Remembered r = LoadRemembered(*settings_);
  if (!r.geometry.isEmpty()) restoreGeometry(r.geometry);
  if (!r.window_state.isEmpty()) restoreState(r.window_state);
  hidden_files_box_->setChecked(r.search_options.IncludeHidden);
  protect_system_box_->setChecked(r.search_options.ProtectSystem);
  byte_compare_box_->setChecked(r.search_options.ByteCompare);
  options_ = r.options;
  last_move_options_ = r.move_options;
  column_shares_ = r.result_columns;
  // The loaded shares take effect only through a new fit.
  FitColumns();
  result_list_->SortBy(r.sort_column, r.sort_order);
  // The remembered rows replace those on the page, so folders given at the start have to be set
  // after this call.
  criteria_page_->Model().Clear();
  for (const engine::CriteriaRow& row : r.rows) criteria_page_->Model().Append(row);

  // A process that is killed never closes its window: every change is kept as it is made.
  if (save_timer_ != nullptr) return;
  // Made once, after the first loading, so that loading does not set off a save. A later call
  // keeps the timer and its connections, which use whatever settings_ points to when they fire.
  save_timer_ = new QTimer(this);
  save_timer_->setSingleShot(true);
  save_timer_->setInterval(300);
  connect(save_timer_, &QTimer::timeout, this, &MainWindow::SaveSettings);
  QAbstractItemModel* rows = &criteria_page_->Model();
  connect(rows, &QAbstractItemModel::rowsInserted, this, &MainWindow::SaveSettingsSoon);
  connect(rows, &QAbstractItemModel::rowsRemoved, this, &MainWindow::SaveSettingsSoon);
  connect(rows, &QAbstractItemModel::dataChanged, this, &MainWindow::SaveSettingsSoon);
  connect(rows, &QAbstractItemModel::modelReset, this, &MainWindow::SaveSettingsSoon);
  for (QCheckBox* box : {hidden_files_box_, protect_system_box_, byte_compare_box_})
    connect(box, &QCheckBox::toggled, this, &MainWindow::SaveSettingsSoon);
  // After the list has sorted itself, which it does on the same click.
  connect(result_list_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &MainWindow::SaveSettingsSoon);
}

// Gathers the state from the widgets and members and writes it at once.
void MainWindow::SaveSettings() {
  if (settings_ == nullptr) return;
  // Settings and timer are set up together in RememberWith, so the timer exists here. Stopping it
  // keeps a waiting save from writing the same state again.
  save_timer_->stop();
  Remembered r;
  r.geometry = saveGeometry();
  r.window_state = saveState();
  r.search_options = SearchOptionsFromBoxes();
  r.options = options_;
  r.move_options = last_move_options_;
  r.result_columns = column_shares_;
  r.sort_column = result_list_->SortColumn();
  r.sort_order = result_list_->Direction();
  r.rows = criteria_page_->Model().Rows();
  SaveRemembered(*settings_, r);
}

void MainWindow::SaveSettingsSoon() {
  // Starting a running timer sets it back to its full 300 milliseconds, so a drag that reports
  // many changes is written once, after the last of them. Before RememberWith there is no timer,
  // and nothing happens.
  if (save_timer_ != nullptr) save_timer_->start();
}

// Replaces the criteria rows, leaving everything but the folder at its default. After RememberWith
// the change is saved like one made by hand, so these folders become the remembered ones.
void MainWindow::UseFolders(const std::vector<std::filesystem::path>& folders) {
  criteria_page_->Model().Clear();
  for (const std::filesystem::path& folder : folders) {
    engine::CriteriaRow row;
    row.folder = folder;
    criteria_page_->Model().Append(std::move(row));
  }
}

// The settings are written first, while the widgets and models still hold what is to be kept. The
// list is emptied last, after the workers have stopped.
void MainWindow::ShutDown() {
  SaveSettings();
  help_->CloseAll();
  // The workers must be gone before anything they use is released.
  search_->Abort();
  validator_->Stop();
  screenSaver->Release();
  spinner_timer_->stop();
  result_model_->Clear();
}

void MainWindow::OnExit() {
  // Goes through closeEvent, so a running file action holds up Exit just as it does the window's
  // close button.
  close();
}

// ---- The run ----

engine::RunOptions MainWindow::SearchOptionsFromBoxes() const {
  // The values are matched by position, so their order must follow the fields of RunOptions. Three
  // come from the toolbar and the last from the options dialog.
  return {hidden_files_box_->isChecked(), protect_system_box_->isChecked(),
          byte_compare_box_->isChecked(), options_.SearchTrash};
}

// Checks the rows, clears the old result and starts the controller; the window changes to its
// searching state only when the controller has accepted the run. With no rows it does nothing.
void MainWindow::StartSearch() {
  std::vector<engine::CriteriaRow> rows = criteria_page_->Model().Rows();
  if (rows.empty()) return;
  QStringList refused;
  for (const engine::CriteriaRow& row : rows) {
    // The problems of all rows are collected first, so the user sees them in one message, a line
    // for each row.
    if (const std::optional<std::string> problem = engine::RowProblem(row)) {
      refused << tr("Cannot search \"%1\": %2.")
                     .arg(gui_common::ShownPath(row.folder.native()),
                          QString::fromStdString(*problem));
    }
  }
  // Searching the other rows alone would look like a full search that found less.
  if (!refused.isEmpty()) {
    prompts_->ShowMessage(QMessageBox::Warning, refused.join(QLatin1Char('\n')));
    return;
  }
  // A validation still running would report on records that are about to go.
  validator_->Stop();
  result_model_->Clear();
  search_options_group_->setEnabled(false);
  SetNotChecked({});
  // Kept for the export, so that a report names the criteria of this run even if the page is
  // edited later. The last two parts are filled in by RunCompleted. The rows are copied here
  // because the next call moves them away.
  search_facts_ = {rows, SearchOptionsFromBoxes(), {}, {}};
  if (!search_->Start(std::move(rows), SearchOptionsFromBoxes(), options_.RememberChecksums)) {
    return;
  }
  ShowSearching();
}

// Puts the window into its searching state. The progress bar is made anew for each run and stays
// hidden, with the window as its parent, until comparing begins and PlaceProgressBar moves it into
// its panel.
void MainWindow::ShowSearching() {
  CommandStates s = states_.Searching();
  ApplyStates(s);
  DisableResultCommands();
  FreeProgressBar();
  progress_bar_ = new QProgressBar(this);
  progress_bar_->setObjectName(QStringLiteral("progressBar"));
  progress_bar_->setTextVisible(false);
  progress_bar_->hide();
  message_panel_->setText(QStringLiteral(" "));
  if (options_.DisableScreenSaver) screenSaver->Inhibit();
  StartClock();
  spinner_timer_->start();
}

// Clears the display of a stopped run. The commands are not touched here, because OnStop applies
// their states itself.
void MainWindow::RunCancelled() {
  spinner_timer_->stop();
  FreeProgressBar();
  screenSaver->Release();
  message_panel_->setText(tr("Search Cancelled."));
  elapsed_panel_->setText(QString());
}

// Fills the list and brings the commands back. The steps end with the summary dialog, which holds
// the method up until it is closed, so the records, the states and the list of unchecked files
// must be in place before it.
void MainWindow::RunCompleted() {
  spinner_timer_->stop();
  ShowDoneTime();
  message_panel_->setText(tr("Search Completed."));
  // The result stands without the cache; the reason is there for whoever wonders why a
  // search did not get quicker.
  if (const std::string& warning = search_->Result().cache_warning; !warning.empty()) {
    message_panel_->setText(tr("Search Completed. Checksums were not remembered."));
    message_panel_->setToolTip(QString::fromStdString(warning));
  } else if (const std::string& key = search_->KeyWarning(); !key.empty()) {
    // A key that could not be kept cost only this run's checksums, and is not worth more than
    // the tip; a key replaced made every remembered checksum useless, which is.
    if (search_->KeyReplaced()) {
      message_panel_->setText(tr("Search Completed. A new hash key was made."));
    }
    message_panel_->setToolTip(QString::fromStdString(key));
  } else {
    // Takes away a tip left by an earlier search.
    message_panel_->setToolTip(QString());
  }
  FreeProgressBar();
  // One vector holds the records from here on. The model shares it, and the file commands later
  // reach the same vector through SharedRecords and change it in place.
  auto records = std::make_shared<std::vector<engine::DuplicateFile>>(search_->TakeDuplicates());
  // Read now, because the pointer is moved into the model further down.
  const auto count = static_cast<long long>(records->size());
  ApplyStates(states_.Completed(count));
  // Two is the smallest number that can form a group; with fewer, the states set by Completed
  // stand.
  if (count >= 2) EnableResultCommands();
  search_options_group_->setEnabled(true);
  screenSaver->Release();
  result_model_->SetRecords(std::move(records));
  // New records arrive in the search's order and are then put into the order chosen in the list.
  result_list_->SortNewRecords();
  pages_->setCurrentWidget(result_page_);
  // Played before the summary opens, since the dialog would otherwise delay it until the user had
  // answered.
  if (options_.NotifyBySound) prompts_->PlayCompletionSound();
  // Must come before ShowResult, which reads the stored rows to decide whether the summary
  // mentions them.
  SetNotChecked(results::NotCheckedRows(search_->Result().not_checked));
  search_facts_.digests = search_->Result().digests;
  search_facts_.not_checked = search_->Result().not_checked;
  ShowResult();
}

// Writes the totals into the status bar and shows the summary. The line about unchecked files is
// added only when there are some.
void MainWindow::ShowResult() {
  const QLocale locale = QLocale::system();
  const engine::SearchResult& result = search_->Result();
  progress_panel_text_->setText(
      results::SummaryStatusText(result.extra_files, result.extra_bytes, locale));
  results::ResultSummaryDialog dialog(
      results::SummaryFilesText(result.duplicate_files, result.duplicate_bytes, locale),
      results::SummaryGroupsText(result.duplicate_files, result.group_count), this);
  if (!not_checked_.empty()) {
    dialog.AddNotCheckedLine(results::NotCheckedSummaryText(not_checked_));
    // The summary becomes the parent of the list it opens, so that list stands above it. The
    // dialog lives on the stack, and the connection ends with it.
    connect(&dialog, &results::ResultSummaryDialog::notCheckedRequested, this,
            [this, &dialog] { ShowNotChecked(&dialog); });
  }
  prompts_->RunDialog(dialog);
  // Closing the dialog leaves the keyboard on the list, ready for its commands.
  FocusResultList();
}

// Keeps the rows, the menu entry and the status bar note in step; an empty vector disables the
// entry and hides the note.
void MainWindow::SetNotChecked(std::vector<results::NotCheckedRow> rows) {
  not_checked_ = std::move(rows);
  not_checked_action_->setEnabled(!not_checked_.empty());
  not_checked_note_->setVisible(!not_checked_.empty());
  // The link's target is not looked at by OnNotChecked; it is there because a label reports clicks
  // only on a link. The text is escaped because the label reads it as HTML.
  not_checked_note_->setText(
      QStringLiteral("<a href=\"not-checked\">%1</a>")
          .arg(results::NotCheckedSummaryText(not_checked_).toHtmlEscaped()));
}

void MainWindow::OnNotChecked() {
  if (!not_checked_.empty()) ShowNotChecked(this);
}

void MainWindow::ShowNotChecked(QWidget* parent) {
  results::NotCheckedDialog dialog(not_checked_, parent);
  prompts_->RunDialog(dialog);
}

// ---- Marks ----

void MainWindow::RefreshMarkStatistics() {
  // Shares the message panel with the search messages, so a change of marks replaces "Search
  // Completed."
  message_panel_->setText(results::StatisticsText(result_model_->Statistics(), QLocale::system()));
}

void MainWindow::OnMarkAll() {
  result_model_->MarkAll();
}

void MainWindow::OnMarkSelected() {
  std::vector<int> rows;
  for (const QModelIndex& index : result_list_->selectionModel()->selectedRows())
    rows.push_back(index.row());
  result_model_->MarkRows(rows);
}

void MainWindow::OnInvertMarks() {
  result_model_->InvertMarks();
}

void MainWindow::OnClearMarks() {
  result_model_->ClearMarks();
}

// Takes the marked rows out of the list but not out of the shared records, and touches no file.
// DropUnlistedRecords removes those records later, before a command builds its groups.
void MainWindow::OnIgnoreMarked() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The scroll position is put back after the removal so that the list does not jump.
  const int scroll = result_list_->verticalScrollBar()->value();
  result_model_->RemoveChecked();
  result_list_->verticalScrollBar()->setValue(scroll);
  QApplication::restoreOverrideCursor();
}

// Takes the focused file as the reference and has the other listed files of its group compared
// with it. With rows A, B and C in one group and the focus on B, the items are A and C.
void MainWindow::OnValidateGroup() {
  const QModelIndex focused = result_list_->currentIndex();
  if (!focused.isValid()) return;
  const int reference_row = focused.row();
  const engine::DuplicateFile& reference = result_model_->Record(reference_row);
  // A copy, so the path handed to the validator does not depend on the record.
  const engine::PathString reference_path = reference.Path();
  std::vector<results::GroupValidator::Item> items;
  for (int row = 0; row < result_model_->rowCount(); ++row) {
    const engine::DuplicateFile& r = result_model_->Record(row);
    const engine::PathString path = r.Path();
    if (r.group != reference.group || path == reference_path) continue;
    // The record's number goes along and comes back with the answer, where the row is looked up
    // again.
    items.push_back({result_model_->RecordIndex(row), path});
  }
  // Set before the comparison starts, so the reference is already shown when the first answers
  // arrive.
  result_model_->SetCode(reference_row, results::kReference);
  validator_->Start(reference_path, std::move(items));
}

// ---- File commands ----

bool MainWindow::AnyMarked() {
  // File commands start with this test, so that none opens a dialog with nothing to act on.
  if (result_model_->AnyMarked()) return true;
  prompts_->ShowMessage(QMessageBox::Information, tr("No marked file(s)."));
  return false;
}

// Finds the record behind the focused row, which differs from the row number once the list is
// sorted. The pointer leads into the shared vector, so it must not be kept across a step that
// drops or replaces records; null means that no row has the focus.
engine::DuplicateFile* MainWindow::FocusedRecord() {
  const QModelIndex focused = result_list_->currentIndex();
  if (!focused.isValid()) return nullptr;
  return &(*result_model_->SharedRecords())[static_cast<std::size_t>(
      result_model_->RecordIndex(focused.row()))];
}

void MainWindow::OnDelete() {
  if (!AnyMarked()) return;
  fileops::DeleteOptions options;
  if (!prompts_->AskDeleteOptions(&options)) return;
  // No method chosen counts as the trash: only an explicit choice deletes for good.
  const bool for_good = options.DeletePermanently && !options.ToRecycleBin;
  fileops::ActionOptions action_options;
  // Yes to all is the opposite of asking for each file, here as in MoveOrCopy.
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

// Asks for the options, checks the destination against the marked files, runs the action and, if
// wanted, opens the folder. Each early return leaves the files untouched.
void MainWindow::MoveOrCopy(bool copy) {
  if (!AnyMarked()) return;
  fileops::MoveCopyOptions options = last_move_options_;
  // Every run asks again unless the person ticks it for this one.
  options.YesToAll = false;
  if (!prompts_->AskMoveOptions(copy, &options)) return;
  // Kept before the destination is checked, so after a refusal the dialog opens again on the same
  // entries and the user can correct them.
  last_move_options_ = options;
  last_move_options_.YesToAll = false;
  // Written at once: they are what the next Move or Copy opens on.
  SaveSettings();
  const platform::PathString destination = gui_common::NativePath(options.Destination);
  if (destination.empty()) {
    prompts_->ShowMessage(QMessageBox::Information, tr("You haven't selected a folder."));
    return;
  }
  std::vector<platform::PathString> moving;
  const std::vector<engine::DuplicateFile>& records = *result_model_->SharedRecords();
  const fileops::Marks marks = result_model_->Marks();
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Marks and records run in parallel: the mark at place i belongs to the record at place i.
    if (marks[i]) moving.push_back(records[i].Path());
  }
  // An empty text means that the destination is accepted. The toolbar's protection of system
  // folders applies to it as well.
  const std::string refusal = fileops::DestinationRefusal(
      destination, copy ? fileops::ActionKind::kCopy : fileops::ActionKind::kMove, moving,
      protect_system_box_->isChecked());
  if (!refusal.empty()) {
    prompts_->ShowMessage(QMessageBox::Warning,
                          (copy ? tr("The files cannot be copied to \"%1\": %2.")
                                : tr("The files cannot be moved to \"%1\": %2."))
                              .arg(options.Destination, QString::fromStdString(refusal)));
    return;
  }
  fileops::ActionOptions action_options;
  action_options.destination = destination;
  action_options.keep_structure = options.KeepDirectoryStructure;
  action_options.confirm_each = !options.YesToAll;
  // False means that another action was running or the user cancelled, so the destination is not
  // opened. Emptied folders are considered for a move only, as a copy leaves its sources where
  // they are.
  if (!RunAction(copy ? fileops::ActionKind::kCopy : fileops::ActionKind::kMove, action_options,
                 !copy && options.RemoveEmptyDirectory)) {
    return;
  }
  if (options.OpenDestination) prompts_->OpenUrl(QUrl::fromLocalFile(options.Destination));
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
          ? tr("Replace each marked file with a hard link to the copy that stays?\n\n"
               "Every file is first compared byte for byte with that copy. Afterwards "
               "the names share one file: a change through one shows through all.")
          : tr("Replace each marked file with a reflink of the copy that stays?\n\n"
               "Every file is first compared byte for byte with that copy. Afterwards "
               "the files share their data until one of them is changed.");
  if (!prompts_->AskToProceed(question)) return;
  // Folder removal is off because a replaced file keeps its name in its folder, which therefore is
  // not emptied.
  RunAction(action, {}, false);
}

// Brings the records in line with the list after files were ignored and returns marks that fit the
// new numbering. Callers must use these marks, since older ones may no longer match the records.
fileops::Marks MainWindow::DropUnlistedRecords() {
  // The records are about to be renumbered: answers of a validation would land on other rows.
  validator_->Stop();
  // This pointer keeps the vector alive while the model is cleared, until it is bound again below.
  const std::shared_ptr<std::vector<engine::DuplicateFile>> shared = result_model_->SharedRecords();
  std::vector<engine::DuplicateFile>& records = *shared;
  fileops::Marks marks = result_model_->Marks();
  // Equal counts mean that nothing was taken off the list, so the numbering still holds.
  if (static_cast<std::size_t>(result_model_->rowCount()) == records.size()) return marks;
  std::vector<bool> unlisted(records.size(), true);
  for (int row = 0; row < result_model_->rowCount(); ++row) {
    // Each record counts as unlisted until a row claims it. With five records of which record 2
    // was ignored, only entry 2 stays true.
    unlisted[static_cast<std::size_t>(result_model_->RecordIndex(row))] = false;
  }
  // The model's rows refer to places in this vector, so the model lets go of it before records are
  // removed.
  result_model_->Clear();
  // A group the user thinned to one file is no longer a group of twins.
  fileops::DropRecords(records, marks, unlisted);
  result_model_->RebindRecords(shared, marks);
  return marks;
}

// Binds the changed records to the model again and refreshes what depends on them: the scroll
// position, the totals and the mark statistics.
void MainWindow::ShowRecordsAgain(const fileops::Marks& marks) {
  const std::shared_ptr<std::vector<engine::DuplicateFile>> shared = result_model_->SharedRecords();
  const std::vector<engine::DuplicateFile>& records = *shared;
  const int scroll = result_list_->verticalScrollBar()->value();
  result_model_->RebindRecords(shared, marks);
  result_list_->verticalScrollBar()->setValue(scroll);
  const results::ResultCounts counts = results::CountsOf(records);
  progress_panel_text_->setText(
      results::SummaryStatusText(counts.extra_files, counts.extra_bytes, QLocale::system()));
  RefreshMarkStatistics();
  // Fewer than two records cannot form a group, so the file commands and result menus have nothing
  // left to work on.
  if (records.size() < 2) {
    CommandStates s = states_;
    s.fileCommands = s.resultMenus = false;
    ApplyStates(s);
  }
}

// The common path of delete, move, copy and link: build groups, settle those marked whole, run the
// plan, compare the list with the disk and report. It returns false when nothing was run, either
// because an action is already running or because the user cancelled.
bool MainWindow::RunAction(fileops::ActionKind action, const fileops::ActionOptions& options,
                           bool remove_empty_folders) {
  if (action_runner_.Running()) return false;
  // Must come before the groups are built, because each file in a group carries the number of its
  // record and is used with these marks.
  fileops::Marks marks = DropUnlistedRecords();
  const std::shared_ptr<std::vector<engine::DuplicateFile>> shared = result_model_->SharedRecords();
  std::vector<engine::DuplicateFile>& records = *shared;
  std::vector<fileops::Group> groups = fileops::GroupsOf(records, marks);
  fileops::Plan plan = fileops::MakePlan(groups, action);
  QStringList not_done;
  std::size_t skipped_in_groups = 0;
  // Groups with every copy marked need an answer from the user, or no copy of them would stay.
  if (!plan.whole_groups.empty()) {
    switch (prompts_->AskKeepOne(groups, plan.whole_groups, action, keep_rule_)) {
      case fileops::WholeGroupsDialog::Answer::kCancel:
        return false;
      case fileops::WholeGroupsDialog::Answer::kKeepOne:
        fileops::KeepOneOf(groups, plan.whole_groups, keep_rule_);
        // The kept file shows unmarked from now on.
        for (std::size_t g : plan.whole_groups) {
          // The decision was made in the groups; it is copied back so that the marks shown in the
          // list agree.
          for (const fileops::GroupFile& f : groups[g].files) marks[f.record] = f.marked;
        }
        // The first plan was made while every copy was still marked, so it is made again from the
        // new marks.
        plan = fileops::MakePlan(groups, action);
        break;
      case fileops::WholeGroupsDialog::Answer::kSkipGroups:
        for (std::size_t g : plan.whole_groups) {
          for (const fileops::GroupFile& f : groups[g].files) {
            // Counts files, not groups: skipping one group of 3 and one of 2 adds 5 to the count
            // and five lines to the report.
            ++skipped_in_groups;
            not_done << tr("%1: every copy in its group was marked (group skipped)")
                            .arg(gui_common::ShownPath(f.path));
          }
        }
        break;
    }
  }
  const fileops::ActionReport report =
      action_runner_.Run(*prompts_, groups, plan, options, platform::RealFileSystem());
  // What the run could not do comes first, followed by the files of skipped groups.
  not_done = fileops::NotDoneLines(report) + not_done;
  QString summary = QString::fromStdString(fileops::SummaryText(report));
  if (skipped_in_groups > 0) {
    summary += tr(", %1 skipped: every copy in its group was marked").arg(skipped_in_groups);
  }
  // Copying and linking leave a file of the same name in place, so only trashing, deleting and
  // moving can empty a folder.
  if (remove_empty_folders && action != fileops::ActionKind::kCopy &&
      action != fileops::ActionKind::kLink && action != fileops::ActionKind::kReflink) {
    for (const fileops::FolderNotRemoved& f : fileops::RemoveEmptiedFolders(report, *operationUi)) {
      // Line breaks in the system's message are replaced because each entry of the report is a
      // single line.
      not_done << tr("%1: emptied, but not removed: %2")
                      .arg(gui_common::ShownPath(f.folder),
                           fileops::SystemErrorText(f.error).replace(QLatin1Char('\n'),
                                                                     QLatin1Char(' ')));
    }
  }
  std::set<std::int64_t> touched;
  // The plan refers to a group by its place in the vector, while records carry the group's number.
  // The numbers are collected here because they still identify the groups after records have been
  // dropped.
  for (const fileops::PlannedFile& f : plan.files) touched.insert(groups[f.group].number);
  fileops::FollowDisk(records, marks, groups, report);
  FollowDiskOfGroups(report, touched, marks);
  // Shown last, so the list behind the report already matches the disk.
  prompts_->ShowReport(summary, not_done);
  return true;
}

// Looks at the touched groups on disk, drops records whose files are gone and flags those that
// differ. The findings are kept by path, because dropping records changes their numbers.
void MainWindow::FollowDiskOfGroups(const fileops::ActionReport& report,
                                    const std::set<std::int64_t>& touched, fileops::Marks& marks) {
  const std::shared_ptr<std::vector<engine::DuplicateFile>> shared = result_model_->SharedRecords();
  std::vector<engine::DuplicateFile>& records = *shared;
  // Files the run found changed or different keep their row, marked as differing with why.
  std::map<platform::PathString, QString> differs;
  for (const fileops::Outcome& o : report.outcomes) {
    if (o.done) continue;
    if (o.reason == fileops::kReasonChanged || o.reason == fileops::kReasonDiffers) {
      differs[o.path] = QString::fromStdString(o.reason);
    } else if (o.reason == fileops::kReasonKeptChanged && !o.kept.empty()) {
      // Here the copy that was to stay has changed, not the file acted on, so the remark goes to
      // the kept path.
      differs[o.kept] = QString::fromStdString(std::string(fileops::kReasonChanged));
    }
  }
  // Every file of the groups the run touched is looked at again: one gone leaves the list,
  // one changed stays as differing.
  std::vector<std::size_t> looked;
  std::vector<engine::DuplicateFile> subset;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (touched.count(records[i].group) == 0) continue;
    // Keeps the way back from the subset to the records. If records 2, 3 and 5 are looked at, a
    // change reported for place 1 of the subset belongs to record 3.
    looked.push_back(i);
    subset.push_back(records[i]);
  }
  std::vector<bool> gone(records.size(), false);
  for (const fileops::DiskChange& c :
       fileops::ChangesOnDisk(subset, platform::RealFileSystem(), "since the search")) {
    const std::size_t index = looked[c.record];
    if (c.gone) {
      // Only noted for now; removing it at once would shift the numbers that looked still holds.
      gone[index] = true;
    } else {
      // What the run itself found says more than a look at the file.
      differs.emplace(records[index].Path(),
                      QString::fromStdString(c.reason));
    }
  }
  fileops::DropRecords(records, marks, gone);
  // The rows must be rebuilt before the remarks are set, since the loop below looks for them in
  // the new list.
  ShowRecordsAgain(marks);
  if (differs.empty()) return;
  for (int row = 0; row < result_model_->rowCount(); ++row) {
    const engine::DuplicateFile& r = result_model_->Record(row);
    const auto why = differs.find(r.Path());
    if (why != differs.end()) result_model_->SetDiffers(row, why->second);
  }
}

// Renames the focused file and changes its record in place, without rebuilding the list.
void MainWindow::OnRename() {
  engine::DuplicateFile* record = FocusedRecord();
  if (record == nullptr) return;
  QString new_name;
  if (!prompts_->AskNewName(gui_common::ShownPath(record->Path()),
                            gui_common::ShownPath(record->name), &new_name)) {
    return;
  }
  // A validation still comparing would read the old name and call the file different.
  validator_->Stop();
  // The dialog was the question: a rename asks nothing more.
  if (fileops::RenameRecord(*record, gui_common::NativePath(new_name)) != 0) {
    prompts_->ShowMessage(
        QMessageBox::Critical,
        tr("The file cannot be renamed. May be a file called this name already."));
  }
  // The record was changed without the model's knowledge, so the visible rows are repainted to
  // show the new name.
  result_list_->viewport()->update();
}

// Opens the focused file, whether marked or not. A file that would run is refused with a message,
// unlike in a double click.
void MainWindow::OnOpenFile() {
  const engine::DuplicateFile* record = FocusedRecord();
  if (record == nullptr) return;
  const platform::PathString path = record->Path();
  if (fileops::WouldRunRatherThanOpen(path)) {
    prompts_->ShowMessage(
        QMessageBox::Warning,
        tr("This is an executable file. Twinsift will not open it for safety behavior."));
    return;
  }
  prompts_->OpenUrl(QUrl::fromLocalFile(gui_common::ShownPath(path)));
}

void MainWindow::OnOpenFolder() {
  const engine::DuplicateFile* record = FocusedRecord();
  if (record == nullptr) return;
  // The stored folder is turned into a URL without its ending delimiter.
  prompts_->OpenUrl(
      QUrl::fromLocalFile(gui_common::ShownPath(fs::WithoutEndingDelimiter(record->folder))));
}

void MainWindow::OnProperties() {
  const engine::DuplicateFile* record = FocusedRecord();
  if (record == nullptr) return;
  prompts_->ShowProperties(record->Path());
}

// ---- Preview, options, help ----

void MainWindow::OnImagePreviewToggled() {
  // Switching the preview on shows nothing yet; the picture appears with the next click on a row.
  if (!image_preview_box_->isChecked()) {
    image_viewer_->Picture()->hide();
    image_viewer_->hide();
  }
}

void MainWindow::OnResultClicked(const QModelIndex&) {
  if (!image_preview_box_->isChecked()) {
    // With the preview off, a click on the list puts away a viewer that is still the active
    // window.
    if (image_viewer_->isActiveWindow()) image_viewer_->hide();
    return;
  }
  const engine::DuplicateFile* record = FocusedRecord();
  if (record == nullptr) return;
  const platform::PathString path = record->Path();
  if (path.empty()) return;
  image_viewer_->Preview(path, gui_common::ShownPath(record->name));
}

void MainWindow::OnResultDoubleClicked(const QModelIndex& index) {
  // Double clicks in the other columns do nothing.
  if (index.column() != results::ResultModel::kFileName) return;
  const engine::DuplicateFile* record = FocusedRecord();
  if (record == nullptr) return;
  const platform::PathString path = record->Path();
  // A double click never starts a program, and says nothing when it refuses.
  if (path.empty() || fileops::WouldRunRatherThanOpen(path)) return;
  prompts_->OpenUrl(QUrl::fromLocalFile(gui_common::ShownPath(path)));
}

void MainWindow::OnOptions() {
  std::function<void()> forget;
  bool forgot = false;
  if (settings_ != nullptr) {
    // Changes the local flag by reference, so it may be called only while this method runs.
    // Without settings it stays empty, as there is nothing to forget.
    forget = [this, &forgot] {
      ForgetRememberedFolders(*settings_);
      forgot = true;
    };
  }
  const AppOptions before = options_;
  OptionsUniversal(
      options_, [this](QDialog& dialog) { prompts_->RunDialog(dialog); }, this, std::move(forget));
  // Unchanged options need no write; a forget made in the dialog has already reached the settings.
  if (options_ == before || settings_ == nullptr) return;
  // This writes the rows on screen too, which would bring back folders forgotten in the dialog, so
  // the forget is repeated afterwards.
  SaveSettings();
  // The list on screen is kept again only when it changes or the window closes.
  if (forgot) ForgetRememberedFolders(*settings_);
}

void MainWindow::OnManual() {
  help_->OnManual();
}

void MainWindow::OnAbout() {
  AboutDialog dialog(this);
  dialog.openUrl = [this](const QUrl& url) { prompts_->OpenUrl(url); };
  prompts_->RunDialog(dialog);
}

// Lets the dialog work on a copy of the groups and takes its marks over only after Apply. Records
// ignored earlier are dropped first, so the preview counts what the list shows.
void MainWindow::OnMarkByRule() {
  fileops::Marks marks = DropUnlistedRecords();
  const std::shared_ptr<std::vector<engine::DuplicateFile>> shared = result_model_->SharedRecords();
  KeepRuleDialog dialog(fileops::GroupsOf(*shared, marks), keep_rule_, this);
  prompts_->RunDialog(dialog);
  if (!dialog.Applied()) return;
  for (const fileops::Group& group : dialog.Groups()) {
    for (const fileops::GroupFile& f : group.files) marks[f.record] = f.marked;
  }
  marking_by_rule_ = true;
  const int scroll = result_list_->verticalScrollBar()->value();
  // Binding the same records with the new marks updates the whole list in one step; the scroll
  // position is kept around it.
  result_model_->RebindRecords(shared, marks);
  result_list_->verticalScrollBar()->setValue(scroll);
  marking_by_rule_ = false;
  // The next dialog starts from this rule, and RunAction uses it to choose the copy that stays
  // when a whole group is marked.
  keep_rule_ = dialog.Rule();
}

void MainWindow::OnExport() {
  QString filter;
  QString file_name = prompts_->AskExportFile(&filter);
  if (file_name.isEmpty()) return;
  // The name is passed by pointer together with the chosen filter, so the export and the error
  // message use the name as it stands after this call.
  const engine::ReportFormat format = ExportFormatFor(&file_name, filter);
  QString error;
  if (!ExportResult(file_name, format, Records(), search_facts_, &error)) {
    prompts_->ShowMessage(QMessageBox::Warning,
                          tr("Cannot export the result to \"%1\": %2")
                              .arg(QDir::toNativeSeparators(file_name), error));
  }
}

// Asks the controller to stop and switches the commands at once; the rest of the display is
// cleared when its cancelled signal arrives.
void MainWindow::OnStop() {
  search_->Stop();
  ApplyStates(states_.Stopped());
}

void MainWindow::OnNewSearch() {
  validator_->Stop();
  // A stopped scan may still be listing files: nothing of it is wanted any more.
  if (search_->Running()) {
    // Ends the run without waiting for RunCancelled, so the clean-up made there is done here:
    // screen saver, spinner and progress bar.
    search_->Abort();
    screenSaver->Release();
    spinner_timer_->stop();
    FreeProgressBar();
  }
  result_model_->Clear();
  // The criteria go as well as the result, so the user starts from an empty page.
  criteria_page_->Model().Clear();
  ApplyStates(states_.NewSearch());
  SetNotChecked({});
  search_facts_ = {};
  message_panel_->setText(QStringLiteral(" "));
  progress_panel_text_->setText(QStringLiteral(" "));
  elapsed_panel_->setText(QStringLiteral(" "));
  pages_->setCurrentWidget(criteria_page_);
}

// ---- Progress display ----

void MainWindow::SpinnerTick() {
  message_panel_->setText(spinner_.Tick());
}

void MainWindow::ShowProgress(const engine::ProgressValues& p) {
  // While files are listed the spinner owns panel 0.
  if (p.phase != engine::SearchPhase::kListing) {
    // The time left is worked out from the compare clock, which PlaceProgressBar starts; until
    // then there is no estimate.
    const auto left = comparing_.isValid()
                          ? CompareTimeLeft(std::chrono::milliseconds(comparing_.elapsed()),
                                            p.bytes_done, p.bytes_total)
                          : std::nullopt;
    message_panel_->setText(CompareCountText(p, QLocale::system()));
    read_panel_->setText(CompareReadText(p, QLocale::system(), left));
    // The panel disappears when there is no text for it, so it takes no room from the others.
    read_panel_->setVisible(!read_panel_->text().isEmpty());
    if (progress_bar_ && progress_bar_->isVisible()) {
      // By bytes where there are any to read, since reading is where the time goes.
      constexpr int kSteps = 1000;
      const std::int64_t done = p.bytes_total > 0 ? p.bytes_done : p.done;
      const std::int64_t total = p.bytes_total > 0 ? p.bytes_total : p.total;
      // Giving the bar a real maximum ends the busy display set by PlaceProgressBar.
      progress_bar_->setMaximum(kSteps);
      // Scaled to 1000 steps because byte totals may not fit the bar's int range: 300 of 400 bytes
      // give 300 * 1000 / 400 = 750. The amount done is capped at the total, and a total of 0
      // gives 0 rather than a division by zero.
      progress_bar_->setValue(
          total > 0 ? static_cast<int>(std::min<std::int64_t>(done, total) * kSteps / total) : 0);
    }
  }
  ShowElapsed();
}

void MainWindow::StartClock() {
  // Measures the whole run, listing included; comparing_ is a second clock for the compare phase
  // alone.
  started_.start();
}

void MainWindow::ShowElapsed() {
  elapsed_panel_->setText(ElapsedPanelText(started_.elapsed()));
}

void MainWindow::ShowDoneTime() {
  elapsed_panel_->setText(DonePanelText(started_.elapsed()));
}

// Moves the bar into its panel when comparing begins. If it has been freed already, the call does
// nothing.
void MainWindow::PlaceProgressBar() {
  if (!progress_bar_) return;
  progress_panel_text_->setText(QString());
  progress_bar_->setParent(progress_panel_);
  progress_bar_->setGeometry(progress_panel_->rect());
  progress_bar_->raise();
  // A range of 0 to 0 makes the bar show activity without an amount, until ShowProgress has
  // figures.
  progress_bar_->setRange(0, 0);
  progress_bar_->show();
  comparing_.start();
}

void MainWindow::FreeProgressBar() {
  // The guarded pointer becomes null when the bar is deleted, so further calls and the tests
  // elsewhere find no bar.
  if (progress_bar_) delete progress_bar_.data();
  read_panel_->clear();
  read_panel_->hide();
}

// The numbers do not follow the order on screen: the read panel stands third but is number 3, and
// the elapsed panel answers to 2 and to numbers not listed.
QString MainWindow::StatusText(int panel) const {
  switch (panel) {
    case 0:
      return message_panel_->text();
    case 1:
      return progress_panel_text_->text();
    case 3:
      return read_panel_->text();
    default:
      return elapsed_panel_->text();
  }
}

}  // namespace twinsift::shell
