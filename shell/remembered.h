// What the program keeps between starts, in the user's settings: the window's place, the
// search options, the Options dialog and the last criteria rows.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <vector>

#include "engine/scan_limits.h"
#include "engine/search.h"
#include "fileops/move_dialog.h"
#include "shell/column_widths.h"
#include "shell/options_dialog.h"

namespace twinsift::shell {

struct Remembered {
  QByteArray geometry;      // QWidget::saveGeometry
  QByteArray window_state;  // QMainWindow::saveState
  engine::RunOptions search_options;
  AppOptions options;
  fileops::MoveCopyOptions move_options;
  ColumnShares result_columns = kDefaultColumnShares;
  int sort_column = -1;  // none: the list stays in group order
  Qt::SortOrder sort_order = Qt::AscendingOrder;
  std::vector<engine::CriteriaRow> rows;
};

// What is not in the settings keeps its default; a value that does not read back (a row with
// no folder, a date that is no date) is left out rather than guessed.
Remembered LoadRemembered(QSettings& settings);
// Rows are kept only while options.RememberFolders is on.
void SaveRemembered(QSettings& settings, const Remembered& remembered);
// Empties the folder list kept for the next start, at once.
void ForgetRememberedFolders(QSettings& settings);

}  // namespace twinsift::shell
