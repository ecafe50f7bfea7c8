// The main window: the criteria page, the result page, menus, toolbar and status bar, and the
// driver of a search run.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <atomic>
#include <filesystem>
#include <memory>
#include <set>

#include "criteria/criteria_page.h"
#include "fileops/actions.h"
#include "fileops/delete_dialog.h"
#include "fileops/move_dialog.h"
#include "fileops/file_operation.h"
#include "results/group_validator.h"
#include "results/image_viewer.h"
#include "results/not_checked_list.h"
#include "results/result_model.h"
#include "results/result_page.h"
#include "results/result_view.h"
#include "shell/action_runner.h"
#include "shell/column_widths.h"
#include "shell/command_states.h"
#include "shell/completion_sound.h"
#include "shell/help_window.h"
#include "shell/options_dialog.h"
#include "shell/progress_display.h"
#include "shell/prompts.h"
#include "shell/result_export.h"
#include "shell/screen_saver.h"
#include "shell/search_controller.h"
#include "shell/session_file.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QDialog;

namespace twinsift::shell {

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  criteria::CriteriaPage& Criteria() const { return *criteria_page_; }

  // Takes the window's place, the options and the last criteria rows from the settings, and
  // keeps them there when the window closes. Without it the window remembers nothing.
  void RememberWith(QSettings* settings);
  // The rows become these folders, each with default criteria; the search waits for Start.
  void UseFolders(const std::vector<std::filesystem::path>& folders);
  const SearchController& Search() const { return *search_; }
  // The records the result list shows (empty before a completed search).
  const std::vector<engine::DuplicateFile>& Records() const {
    return *result_model_->SharedRecords();
  }
  CommandStates States() const { return states_; }
  // 0 the message, 1 the summary beside the bar, 2 the time, 3 the bytes read.
  QString StatusText(int panel) const;

  // What the window asks the person and hands to the desktop: the real dialogs unless another
  // is given (a test's scripted answers).
  Prompts& Ask() const { return *prompts_; }
  void SetPrompts(std::unique_ptr<Prompts> prompts) { prompts_ = std::move(prompts); }
  // Questions and progress of the file operations.
  std::unique_ptr<fileops::FileOperationUi> operationUi;
  // The screen saver is held off while a search runs; tests observe it.
  std::unique_ptr<ScreenSaverControl> screenSaver;

  AppOptions& Options() { return options_; }
  results::ImageViewerWindow* ImageViewer() const { return image_viewer_; }
  HelpLauncher& Help() { return *help_; }

  results::ResultView* ResultList() const { return result_list_; }
  // The rule that keeps one file of a group: the marker's last, or "first" after marking by hand.
  const fileops::KeepRule& ActiveKeepRule() const { return keep_rule_; }

 public slots:
  void StartSearch();  // Start Searching
  void OnNewSearch();  // New Search
  void OnStop();       // Stop
  void OnExit();
  void OnMarkAll();
  void OnMarkSelected();
  void OnInvertMarks();
  void OnClearMarks();
  void OnIgnoreMarked();
  void OnValidateGroup();
  void OnMarkByRule();
  void OnExport();  // Export Result
  void OnDelete();
  void OnMove();
  void OnCopy();
  void OnLink();
  void OnReflink();
  void OnRename();
  void OnOpenFile();
  void OnOpenFolder();
  void OnProperties();
  void OnImagePreviewToggled();
  void OnResultClicked(const QModelIndex& index);
  void OnResultDoubleClicked(const QModelIndex& index);
  void OnOptions();
  void OnManual();
  void OnAbout();
  // "Files Not Checked...": the list of what the last completed search could not check.
  void OnNotChecked();
  // "Load Session": a saved search takes the place of the window's, checked against the disk.
  void OnLoadSession();
  // "Save Session As": the criteria, options, keep rule and the listed result with its marks.
  void OnSaveSession();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  void BuildPages();
  void BuildStatusBar();
  void BuildCommands();
  void RefreshMarkStatistics();
  void MoveOrCopy(bool copy);
  void ReplaceWithLinks(fileops::ActionKind action);
  // The whole path of an action on the marked files: the plan, the question about groups with
  // every copy marked, the run with its questions, the report, and the list following the disk.
  // False when nothing was done (cancelled).
  bool RunAction(fileops::ActionKind action, const fileops::ActionOptions& options,
                 bool remove_empty_folders);
  // After a run: every file of the groups it touched is looked at again; one gone leaves the
  // list, one changed or found different shows so, with why in its tooltip.
  void FollowDiskOfGroups(const fileops::ActionReport& report,
                          const std::set<std::int64_t>& touched, fileops::Marks& marks);
  // Drops the records the user took off the list, so the records are what the list shows.
  fileops::Marks DropUnlistedRecords();
  // Rebinds the list to the records as they are now, with their marks, and recounts.
  void ShowRecordsAgain(const fileops::Marks& marks);
  bool AnyMarked();
  // The record of the focused row, or none.
  engine::DuplicateFile* FocusedRecord();
  void FinishSetUp();
  void FitColumns();
  // What the result columns that are read whole need, by the list's font.
  std::array<int, 6> ColumnNeeds() const;
  // The widest text of the extension, size and group columns, after the records changed.
  void FindWidestCells();
  // The usual size where the screen has room for it, centred on the screen.
  void PlaceOnScreen();
  void ArrangeSearchOptions();
  void ShutDown();
  // Writes the window's place, options, criteria rows and list layout to the settings now, or
  // a moment after the last of a burst of changes.
  void SaveSettings();
  void SaveSettingsSoon();
  // Back to the result list when a dialog has taken the focus off the result page, so the
  // list's keys work at once.
  void FocusResultList();
  void ApplyStates(const CommandStates& states);
  void EnableResultCommands();
  void DisableResultCommands();

  void ShowSearching();
  void SpinnerTick();
  void ShowProgress(const engine::ProgressValues& values);
  void StartClock();
  void ShowElapsed();
  void ShowDoneTime();
  void PlaceProgressBar();
  void FreeProgressBar();
  void RunCancelled();
  void RunCompleted();
  // Hands the records of a completed run to the result list.
  void ShowResult();
  engine::RunOptions SearchOptionsFromBoxes() const;
  // Keeps what a completed search could not check, for the menu item and the status note;
  // no rows turns both off.
  void SetNotChecked(std::vector<results::NotCheckedRow> rows);
  void ShowNotChecked(QWidget* parent);
  // Wires the session items and their file dialog.
  void SetUpSessions();
  // The window as after a search that found the session's result.
  void ShowSession(Session session);

  SearchController* search_ = nullptr;
  QSettings* settings_ = nullptr;
  QTimer* save_timer_ = nullptr;
  results::GroupValidator* validator_ = nullptr;
  CommandStates states_;
  Spinner spinner_;
  QElapsedTimer started_;
  QElapsedTimer comparing_;  // since the compare phase began, for the time left

  QTimer* spinner_timer_ = nullptr;

  QMenu* file_menu_ = nullptr;
  QMenu* archive_menu_ = nullptr;
  QMenu* mark_menu_ = nullptr;
  QMenu* action_menu_ = nullptr;
  QMenu* help_menu_ = nullptr;
  QAction* new_search_action_ = nullptr;
  QAction* stop_action_ = nullptr;
  QAction* load_session_action_ = nullptr;
  QAction* save_session_action_ = nullptr;
  QAction* options_action_ = nullptr;
  QAction* exit_action_ = nullptr;
  QAction* not_checked_action_ = nullptr;

  QToolButton* new_search_button_ = nullptr;
  QToolButton* stop_button_ = nullptr;
  QToolButton* copy_button_ = nullptr;
  QToolButton* move_button_ = nullptr;
  QToolButton* delete_button_ = nullptr;
  QToolButton* rename_button_ = nullptr;
  QToolButton* export_button_ = nullptr;
  QCheckBox* image_preview_box_ = nullptr;
  QGroupBox* search_options_group_ = nullptr;
  // The toolbar's width with the search options side by side; below it they stand in a column.
  int toolbar_wide_width_ = 0;
  QCheckBox* hidden_files_box_ = nullptr;
  QCheckBox* protect_system_box_ = nullptr;
  QCheckBox* byte_compare_box_ = nullptr;

  QTabWidget* pages_ = nullptr;
  criteria::CriteriaPage* criteria_page_ = nullptr;
  results::ResultPage* result_page_ = nullptr;
  results::ResultModel* result_model_ = nullptr;
  results::ResultView* result_list_ = nullptr;
  // One action per result command, shared by the menu bar and the list's pop-up menu.
  QAction* open_file_action_ = nullptr;
  QAction* open_folder_action_ = nullptr;
  QAction* properties_action_ = nullptr;
  QAction* validate_group_action_ = nullptr;
  QAction* mark_by_rule_action_ = nullptr;
  QAction* mark_all_action_ = nullptr;
  QAction* mark_selected_action_ = nullptr;
  QAction* invert_marks_action_ = nullptr;
  QAction* clear_marks_action_ = nullptr;
  QAction* ignore_marked_action_ = nullptr;
  QAction* copy_action_ = nullptr;
  QAction* move_action_ = nullptr;
  QAction* delete_action_ = nullptr;
  QAction* link_action_ = nullptr;
  QAction* reflink_action_ = nullptr;
  QAction* rename_action_ = nullptr;
  QAction* export_action_ = nullptr;
  results::ImageViewerWindow* image_viewer_ = nullptr;
  AppOptions options_;
  // What Move and Copy start from: the choices made the last time.
  fileops::MoveCopyOptions last_move_options_;
  ColumnShares column_shares_ = kDefaultColumnShares;  // as the user last dragged them
  bool fitting_columns_ = false;
  // What each column gave the columns that are read whole at the last fit.
  std::array<int, 6> column_room_given_{};
  std::array<QString, 6> widest_cells_;  // by column, of the records listed
  CompletionSound completion_sound_;
  std::unique_ptr<Prompts> prompts_;
  ActionRunner action_runner_;
  std::unique_ptr<HelpLauncher> help_;
  fileops::KeepRule keep_rule_;
  // Set while the marker's marks are written to the list: they are not marks by hand.
  bool marking_by_rule_ = false;

  StatusField* message_panel_ = nullptr;
  QWidget* progress_panel_ = nullptr;
  QLabel* progress_panel_text_ = nullptr;
  QLabel* read_panel_ = nullptr;  // the bytes read and the time left, while files are compared
  QLabel* elapsed_panel_ = nullptr;
  QPointer<QProgressBar> progress_bar_;
  QLabel* not_checked_note_ = nullptr;
  // Kept from the completed search until the next one or New Search.
  std::vector<results::NotCheckedRow> not_checked_;
  // The search the result list came from, for Export Result.
  SearchFacts search_facts_;
};

}  // namespace twinsift::shell
