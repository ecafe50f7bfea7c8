// The window's side of the action core: the question when every copy of some groups is marked,
// the per-file questions and progress while a plan runs, and the report at its end.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

#include "fileops/actions.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace twinsift::fileops {

// "Delete", "Move", ... as a title word; "deleted", "moved", ... as the verb of a question.
QString ActionTitle(ActionKind action);
// The rule as a user reads it: "the first file in search order", "the oldest file", ...
QString KeepRuleDescription(const KeepRule& rule);

// Shown when every file of some groups is marked for an action that takes copies away: no path
// of it removes the last copy.
class WholeGroupsDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Answer { kCancel, kKeepOne, kSkipGroups };

  WholeGroupsDialog(const std::vector<Group>& groups, const std::vector<std::size_t>& which,
                    ActionKind action, const KeepRule& rule, QWidget* parent = nullptr);

  Answer Chosen() const { return chosen_; }

 private:
  Answer chosen_ = Answer::kCancel;
};

// "N of M files", a bar and Stop, while an action runs. Closing it is Stop too.
class ActionProgressDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ActionProgressDialog(QWidget* parent);

  void ShowCount(std::size_t done, std::size_t total);
  bool StopAsked() const { return stop_asked_; }

 signals:
  void stopAsked();

 protected:
  void reject() override;

 private:
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* stop_button_;
  bool stop_asked_ = false;
};

// The questions while an action runs, each a message box over parent.
ErrorChoice AskOnSkip(QWidget* parent, ActionKind action, const Outcome& outcome);
Confirmation AskConfirm(QWidget* parent, ActionKind action, const Outcome& outcome);

// Every file of the report that was not acted on, "path: reason", in plan order.
QStringList NotDoneLines(const ActionReport& report);

}  // namespace twinsift::fileops
