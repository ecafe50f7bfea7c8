// The "Search Criteria" page: the file type, the folder list with its Add and Remove buttons,
// and "Start Searching".
#pragma once

#include <QWidget>

#include "criteria/criteria_model.h"
#include "criteria/criteria_rows.h"

class QGroupBox;
class QPushButton;
class QRadioButton;
class QTableView;
class QToolButton;

namespace twinsift::criteria {

class CriteriaPage : public QWidget {
  Q_OBJECT

 public:
  explicit CriteriaPage(QWidget* parent = nullptr);

  CriteriaModel& Model() { return *model_; }
  const CriteriaModel& Model() const { return *model_; }

  // Add, Remove, Start Searching and drops answer only while no search runs.
  void SetEditable(bool editable);
  // Appends a row with default criteria for each folder (a file stands for its folder);
  // paths that do not exist are named in a message box.
  void AddDroppedPaths(const QStringList& paths);
  void SetFolderColumnWidth(int width);

 signals:
  void startRequested();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void AddFolder();
  void RemoveFolder();

  CriteriaModel* model_ = nullptr;
  QGroupBox* file_type_group_ = nullptr;
  QRadioButton* any_type_radio_ = nullptr;
  QToolButton* add_folder_button_ = nullptr;
  QToolButton* remove_folder_button_ = nullptr;
  QPushButton* start_search_button_ = nullptr;
  QTableView* folder_list_ = nullptr;
  bool editable_ = true;
};

}  // namespace twinsift::criteria
