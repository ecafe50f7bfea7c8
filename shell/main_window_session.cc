// The session items of the main window: saving the search as it stands, and loading one back.
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QStandardPaths>
#include <QTabWidget>

#include "fileops/disk_changes.h"
#include "gui_common/path_text.h"

namespace twinsift::shell {

void MainWindow::SetUpSessions() {
  connect(load_session_action_, &QAction::triggered, this, &MainWindow::OnLoadSession);
  connect(save_session_action_, &QAction::triggered, this, &MainWindow::OnSaveSession);
}

void MainWindow::OnSaveSession() {
  if (!states_.saveSession) return;
  const QString file_name = prompts_->ChooseSessionFile(true);
  if (file_name.isEmpty()) return;
  Session session;
  session.rows = criteria_page_->Model().Rows();
  session.options = SearchOptionsFromBoxes();
  session.keep_rule = keep_rule_;
  // What the list shows: files the user took off it stay off.
  const std::vector<engine::DuplicateFile>& records = *result_model_->SharedRecords();
  std::vector<bool> listed(records.size(), false);
  for (int row = 0; row < result_model_->rowCount(); ++row) {
    listed[static_cast<std::size_t>(result_model_->RecordIndex(row))] = true;
  }
  const fileops::Marks marks = result_model_->Marks();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!listed[i]) continue;
    session.records.push_back(records[i]);
    session.marks.push_back(marks[i]);
  }
  QString error;
  if (!WriteSessionFile(file_name, session, &error))
    prompts_->ShowMessage(QMessageBox::Critical, error);
}

void MainWindow::OnLoadSession() {
  if (!states_.newSearch) return;
  const QString file_name = prompts_->ChooseSessionFile(false);
  if (file_name.isEmpty()) return;
  SessionReader reader;
  std::optional<Session> session = reader.ReadFile(file_name);
  // A file that cannot be read whole changes nothing in the window.
  if (!session) {
    prompts_->ShowMessage(QMessageBox::Critical, reader.Error());
    return;
  }
  ShowSession(std::move(*session));
}

void MainWindow::ShowSession(Session session) {
  OnNewSearch();
  for (engine::CriteriaRow& row : session.rows) criteria_page_->Model().Append(std::move(row));
  hidden_files_box_->setChecked(session.options.IncludeHidden);
  protect_system_box_->setChecked(session.options.ProtectSystem);
  byte_compare_box_->setChecked(session.options.ByteCompare);

  auto records = std::make_shared<std::vector<engine::DuplicateFile>>(std::move(session.records));
  // One stat per file on this thread: cheap next to reading, and the list never shows a moment
  // in which a changed file looks trusted.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::vector<fileops::DiskChange> changes =
      fileops::ChangesOnDisk(*records, platform::RealFileSystem());
  QApplication::restoreOverrideCursor();

  const auto count = static_cast<long long>(records->size());
  result_model_->RebindRecords(records, session.marks);
  // After the rebind, which counts as marking by hand and would reset the rule.
  keep_rule_ = session.keep_rule.value_or(fileops::KeepRule{});
  CommandStates s = states_.Completed(count);
  if (count < 2) s.fileCommands = s.resultMenus = s.saveSession = false;
  ApplyStates(s);
  search_options_group_->setEnabled(true);
  // Rows are bound to records one to one right after the rebind.
  for (const fileops::DiskChange& change : changes) {
    result_model_->SetCode(static_cast<int>(change.record), results::kDiffers);
  }
  result_list_->SortNewRecords();
  const results::ResultCounts counts = results::CountsOf(*records);
  progress_panel_text_->setText(
      results::SummaryStatusText(counts.extra_files, counts.extra_bytes, QLocale::system()));
  elapsed_panel_->setText(QStringLiteral(" "));
  pages_->setCurrentWidget(result_page_);
  FocusResultList();
  if (changes.empty()) return;
  QStringList changed;
  for (const fileops::DiskChange& change : changes) {
    const engine::DuplicateFile& r = (*records)[change.record];
    changed << gui_common::ShownPath(r.Path()) + QStringLiteral(": ") +
                   QString::fromStdString(change.reason);
  }
  prompts_->ShowChangedFiles(
      tr("%1 changed on disk since the session was saved. They show in the colour "
         "of a file that differs in \"Validate a Group\", and every action checks "
         "each file again before it touches it.")
          .arg(changes.size() == 1 ? tr("1 file") : tr("%1 files").arg(changes.size())),
      changed);
}

}  // namespace twinsift::shell
