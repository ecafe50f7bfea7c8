// The window's side of the action core: the question when every copy of some groups is marked,
// the per-file questions and progress while a plan runs, and the report at its end.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

#include "fileops/actions.h"

class QProgressDialog;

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

// Questions go through the hooks (the window's, or a test's); the progress shows in a window that
// can stop the plan between two files.
class QtActionUi : public ActionUi {
 public:
  QtActionUi(QWidget* owner, std::function<ErrorChoice(const Outcome&)> on_skip,
             std::function<Confirmation(const Outcome&)> confirm);
  ~QtActionUi() override;

  ErrorChoice OnSkip(const Outcome& outcome) override;
  Confirmation Confirm(const Outcome& outcome) override;
  void Progress(std::size_t done, std::size_t total) override;

  // Set when the progress window's Stop is pressed; Execute looks at it before each file.
  const std::atomic<bool>* StopFlag() const { return &stop_; }

 private:
  QWidget* owner_;
  std::function<ErrorChoice(const Outcome&)> on_skip_;
  std::function<Confirmation(const Outcome&)> confirm_;
  QPointer<QProgressDialog> progress_;
  std::atomic<bool> stop_{false};
};

// The message boxes behind the default hooks.
ErrorChoice AskOnSkip(QWidget* parent, ActionKind action, const Outcome& outcome);
Confirmation AskConfirm(QWidget* parent, ActionKind action, const Outcome& outcome);

// Every file of the report that was not acted on, "path: reason", in plan order.
QStringList NotDoneLines(const ActionReport& report);

}  // namespace twinsift::fileops
