/*
 * Turns the values of the action core into what the user sees and the user's clicks into the
 * answers the core acts on. Fixed texts for actions and keep rules feed the dialogs, and two small
 * message-box functions return one answer for one file. The dialogs touch no file and change no
 * marks: the caller reads the choice or the stop flag and carries it out. Doubtful ways out, such
 * as Escape or closing a box, lead to the answer that acts on nothing further.
 */
#include "fileops/action_dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "fileops/dialog_parts.h"
#include "gui_common/path_text.h"

namespace twinsift::fileops {

namespace {

// The context of the texts outside the dialog classes.
class ActionTexts {
  // This string is the key under which translations are looked up, so changing it detaches the
  // existing translations of each text that goes through ActionTexts.
  Q_DECLARE_TR_FUNCTIONS(twinsift::fileops::ActionTexts)
};

}  // namespace

QString ActionTitle(ActionKind action) {
  switch (action) {
    case ActionKind::kTrash:
      return ActionTexts::tr("Move to Trash");
    case ActionKind::kDelete:
      return ActionTexts::tr("Delete");
    case ActionKind::kMove:
      return ActionTexts::tr("Move");
    case ActionKind::kCopy:
      return ActionTexts::tr("Copy");
    case ActionKind::kLink:
      return ActionTexts::tr("Replace with Hard Links");
    case ActionKind::kReflink:
      return ActionTexts::tr("Replace with Reflinks");
  }
  // Reached only by a value outside the enumerators; with no default label, compilers can warn
  // when a new action lacks its text.
  return {};
}

namespace {

// Starts a sentence in WholeGroupsDialog, hence the capital. Both kinds of link share one word
// because the user loses the separate copy either way.
QString ActionGerund(ActionKind action) {
  switch (action) {
    case ActionKind::kTrash:
      return ActionTexts::tr("Moving to the trash");
    case ActionKind::kDelete:
      return ActionTexts::tr("Deleting");
    case ActionKind::kMove:
      return ActionTexts::tr("Moving");
    case ActionKind::kCopy:
      return ActionTexts::tr("Copying");
    case ActionKind::kLink:
    case ActionKind::kReflink:
      return ActionTexts::tr("Replacing");
  }
  return {};
}

}  // namespace

QString KeepRuleDescription(const KeepRule& rule) {
  switch (rule.kind) {
    case KeepRuleKind::kFirst:
      return ActionTexts::tr("the first file in search order");
    case KeepRuleKind::kOldest:
      return ActionTexts::tr("the oldest file");
    case KeepRuleKind::kNewest:
      return ActionTexts::tr("the newest file");
    case KeepRuleKind::kShortestPath:
      return ActionTexts::tr("the file with the shortest path");
    case KeepRuleKind::kLongestPath:
      return ActionTexts::tr("the file with the longest path");
    case KeepRuleKind::kInFolder:
      return ActionTexts::tr("the first file in %1").arg(gui_common::ShownPath(rule.folder));
    case KeepRuleKind::kNameMatches:
      return ActionTexts::tr("the first file named like \"%1\"")
          .arg(QString::fromStdString(rule.pattern));
  }
  return {};
}

// The entries of which are indexes into groups, as MakePlan collects them in whole_groups. They
// are used without a range check, so each must be below groups.size(), and groups must not have
// been reordered since.
WholeGroupsDialog::WholeGroupsDialog(const std::vector<Group>& groups,
                                     const std::vector<std::size_t>& which, ActionKind action,
                                     const KeepRule& rule, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("WholeGroupsDialog"));
  setWindowTitle(tr("Every Copy Marked"));
  auto* intro = Named(new QLabel(this), "introLabel");
  intro->setWordWrap(true);
  const QString group_count =
      which.size() == 1 ? tr("%1 group").arg(which.size()) : tr("%1 groups").arg(which.size());
  intro->setText(tr("In %1 every file is marked. %2 all of them would leave no copy, so that is "
                    "never done.")
                     .arg(group_count, ActionGerund(action)));
  auto* list = Named(new QPlainTextEdit(this), "groupList");
  list->setReadOnly(true);
  list->setLineWrapMode(QPlainTextEdit::NoWrap);
  QStringList lines;
  // The line shows group.number, the number from the search result, not the index g. A group of
  // three files gives its first path and "2 more"; an empty group gives an empty path and 0, which
  // keeps size() - 1 from wrapping around.
  for (std::size_t g : which) {
    const Group& group = groups[g];
    const QString first =
        group.files.empty() ? QString() : gui_common::ShownPath(group.files.front().path);
    const std::size_t more = group.files.empty() ? 0 : group.files.size() - 1;
    // One arg() for all: a path may itself hold "%3".
    lines << tr("Group %1: %2 (and %3 more)")
                 .arg(QString::number(group.number), first, QString::number(more));
  }
  list->setPlainText(lines.join(QLatin1Char('\n')));
  auto* rule_label = Named(new QLabel(this), "ruleLabel");
  rule_label->setWordWrap(true);
  // Both values go into one arg() call, since a folder name inside the description may itself
  // contain "%2". The bracket holds the rule in the form ParseKeepRule reads, such as "oldest" or
  // "in:" and a folder.
  rule_label->setText(
      tr("\"Keep One in Each\" keeps %1 of each group (%2) and acts on the others.")
          .arg(KeepRuleDescription(rule), QString::fromStdString(KeepRuleText(rule))));

  auto* keep = Named(new QPushButton(tr("&Keep One in Each"), this), "keepOneButton");
  auto* skip = Named(new QPushButton(tr("&Skip These Groups"), this), "skipButton");
  auto* cancel = Named(new QPushButton(tr("Cancel"), this), "cancelButton");
  // Has no parent until addLayout() below hands it to the dialog's layout, which then owns it.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* b : {keep, skip, cancel}) {
    // Enter alone must not start anything on files.
    b->setAutoDefault(false);
    row->addWidget(b);
  }
  // The answer is stored before accept(), which emits its signals at once, so a slot that asks
  // Chosen() already gets the new value.
  connect(keep, &QPushButton::clicked, this, [this] {
    chosen_ = Answer::kKeepOne;
    accept();
  });
  connect(skip, &QPushButton::clicked, this, [this] {
    chosen_ = Answer::kSkipGroups;
    accept();
  });
  // Escape and closing the window reach reject() without this slot; they give the same answer
  // because chosen_ starts as kCancel.
  connect(cancel, &QPushButton::clicked, this, [this] {
    chosen_ = Answer::kCancel;
    reject();
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(list, 1);
  layout->addWidget(rule_label);
  layout->addLayout(row);
  setMinimumWidth(520);
  resize(560, 340);
}

ActionProgressDialog::ActionProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("actionProgress"));
  setWindowTitle(QStringLiteral("Twinsift"));
  setWindowModality(Qt::WindowModal);
  label_ = Named(new QLabel(ActionTexts::tr("Working on the marked files..."), this), "countLabel");
  bar_ = Named(new QProgressBar(this), "progressBar");
  // An empty range makes the bar a busy indicator until ShowCount() brings a total.
  bar_->setRange(0, 0);
  stop_button_ = Named(new QPushButton(ActionTexts::tr("Stop"), this), "stopButton");
  stop_button_->setAutoDefault(false);
  // The button takes the same path as Escape, so there is one place that handles a stop.
  connect(stop_button_, &QPushButton::clicked, this, &ActionProgressDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(stop_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  layout->addLayout(row);
  setMinimumWidth(360);
}

// QProgressBar counts in int, so both values are capped: a total of 3,000,000,000 becomes
// 2,147,483,647, while the label still shows the full numbers. A total of 0 brings back the busy
// indicator. After a stop the bar moves on but the label keeps its stopping text.
void ActionProgressDialog::ShowCount(std::size_t done, std::size_t total) {
  const int top = static_cast<int>(std::min<std::size_t>(total, INT32_MAX));
  bar_->setRange(0, top);
  bar_->setValue(static_cast<int>(std::min<std::size_t>(done, INT32_MAX)));
  if (!stop_asked_) label_->setText(ActionTexts::tr("%1 of %2 files").arg(done).arg(total));
}

void ActionProgressDialog::reject() {
  // The dialog stays until the file at hand is done: the run closes it.
  if (stop_asked_) return;
  // Set before the signal, so a slot already sees StopAsked() as true, and a second Escape emits
  // nothing. Nothing resets it, so one dialog serves one run. QDialog::reject() is not called, and
  // close() leads back here, so the run has to end the dialog another way, such as accept() or
  // deleting it.
  stop_asked_ = true;
  stop_button_->setEnabled(false);
  label_->setText(ActionTexts::tr("Stopping after the file at hand..."));
  emit stopAsked();
}

// Two buttons share the accept role, so the answer is told by the button clicked, not by its role.
// In Execute, kSkipAll silences only later files with the same reason; another reason asks again.
ErrorChoice AskOnSkip(QWidget* parent, ActionKind action, const Outcome& outcome) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Twinsift"),
                  ActionTexts::tr("%1 was not acted on:\n%2\n\n%3 goes on with the next file.")
                      .arg(gui_common::ShownPath(outcome.path),
                           QString::fromStdString(outcome.reason), ActionTitle(action)),
                  QMessageBox::NoButton, parent);
  QPushButton* skip = box.addButton(ActionTexts::tr("Skip"), QMessageBox::AcceptRole);
  QPushButton* skip_all = box.addButton(ActionTexts::tr("Skip All"), QMessageBox::AcceptRole);
  // As the only button with the reject role, it is also what Escape presses.
  QPushButton* stop = box.addButton(ActionTexts::tr("Stop"), QMessageBox::RejectRole);
  box.setDefaultButton(skip);
  box.exec();
  if (box.clickedButton() == skip_all) return ErrorChoice::kSkipAll;
  if (box.clickedButton() == stop || box.clickedButton() == nullptr) return ErrorChoice::kStop;
  return ErrorChoice::kSkip;
}

Confirmation AskConfirm(QWidget* parent, ActionKind action, const Outcome& outcome) {
  QString text = ActionTexts::tr("%1 this file?\n%2")
                     .arg(ActionTitle(action), gui_common::ShownPath(outcome.path));
  // For a move or copy, placed holds the target folder at this point, not the final path: Execute
  // fills it in just for the question and clears it afterwards.
  if (action == ActionKind::kMove || action == ActionKind::kCopy) {
    // The path is filled in before the piece is appended, so a "%1" in the file's own path above
    // is never taken for a placeholder.
    text += ActionTexts::tr("\n\nto the folder\n%1").arg(gui_common::ShownPath(outcome.placed));
  } else if (!outcome.kept.empty()) {
    text +=
        ActionTexts::tr("\n\nThe copy that stays:\n%1").arg(gui_common::ShownPath(outcome.kept));
  }
  QMessageBox box(QMessageBox::Question, QStringLiteral("Twinsift"), text, QMessageBox::NoButton,
                  parent);
  QPushButton* yes = box.addButton(ActionTexts::tr("Yes"), QMessageBox::YesRole);
  QPushButton* all = box.addButton(ActionTexts::tr("Yes to All"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(ActionTexts::tr("No"), QMessageBox::NoRole);
  box.addButton(ActionTexts::tr("Stop"), QMessageBox::RejectRole);
  // Enter alone declines this file; acting on it takes a deliberate choice.
  box.setDefaultButton(no);
  box.exec();
  if (box.clickedButton() == yes) return Confirmation::kYes;
  if (box.clickedButton() == all) return Confirmation::kYesToAll;
  if (box.clickedButton() == no) return Confirmation::kNo;
  // Covers the Stop button and a box that was closed with no button clicked.
  return Confirmation::kStop;
}

// Files passed over after a stop are listed too, since Execute records an outcome for each planned
// file. Outcomes of a dry run are not marked done and have no reason, so they would appear as a
// path followed by an empty reason.
QStringList NotDoneLines(const ActionReport& report) {
  QStringList lines;
  for (const Outcome& o : report.outcomes) {
    if (!o.done)
      lines << gui_common::ShownPath(o.path) + QStringLiteral(": ") +
                   QString::fromStdString(o.reason);
  }
  return lines;
}

}  // namespace twinsift::fileops
