// "Mark by Rule": choose which file of each group stays, see what the rule would mark, and mark
// every other file of each group.
#pragma once

#include <QDialog>
#include <functional>
#include <vector>

#include "fileops/actions.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace twinsift::shell {

class KeepRuleDialog : public QDialog {
  Q_OBJECT

 public:
  // groups: the result's groups as the list shows them; initial: the rule to start from.
  KeepRuleDialog(std::vector<fileops::Group> groups, const fileops::KeepRule& initial,
                 QWidget* parent = nullptr);

  // The rule the fields describe now.
  fileops::KeepRule Rule() const;
  // True after Apply; then Groups() holds the marks the rule set.
  bool Applied() const { return applied_; }
  const std::vector<fileops::Group>& Groups() const { return groups_; }
  QString PreviewText() const;

  // Picks a folder for "kept in folder"; replaceable so tests need no file dialog.
  std::function<QString(const QString& start)> chooseFolder;

 private:
  void UpdatePreview();
  void Apply();

  std::vector<fileops::Group> groups_;
  bool applied_ = false;
  QRadioButton* first_radio_;
  QRadioButton* oldest_radio_;
  QRadioButton* newest_radio_;
  QRadioButton* shortest_radio_;
  QRadioButton* longest_radio_;
  QRadioButton* folder_radio_;
  QRadioButton* name_radio_;
  QLineEdit* folder_edit_;
  QPushButton* browse_button_;
  QLineEdit* pattern_edit_;
  QLabel* preview_label_;
  QPushButton* apply_button_;
  QPushButton* cancel_button_;
};

// "Marks 4 files (12.0 KB) in 3 groups; one file of each group stays".
QString MarkPreviewText(const fileops::MarkCount& count);

}  // namespace twinsift::shell
