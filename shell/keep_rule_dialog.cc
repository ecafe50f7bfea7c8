/*
 * Lets the user choose which file of each group stays unmarked and shows, while choosing, what the
 * choice would mark. The dialog works on its own copy of the groups, so cancelling leaves the
 * caller's marks as they were. A change of radio button or text leads to UpdatePreview, which
 * reads the fields through Rule and either shows the counts or asks for the text still needed.
 * Apply writes the rule's marks into the copy, after which the caller reads Applied, Groups and
 * Rule from the closed dialog.
 */
#include "shell/keep_rule_dialog.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "fs/size_text.h"
#include "gui_common/path_text.h"
#include "results/result_model.h"

namespace twinsift::shell {

namespace {

// Hands back the pointer it was given with its own type, so a widget can be created, named and
// stored in one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

// Singular and plural are separate texts for the translators, picked by comparing with 1, so a
// count of 0 takes the plural. With 4 files in 3 groups the result reads "Marks 4 files (...) in 3
// groups."
QString MarkPreviewText(const fileops::MarkCount& count) {
  const fs::NumberLocale numbers = results::NumberFormatOf(QLocale::system());
  QString size = QString::fromStdString(fs::SizeText(count.bytes, numbers));
  // A size text of just "N" carries no figure to show, so the exact byte count takes its place,
  // again with a singular for 1.
  if (size == u"N") {
    const QString bytes = QString::fromStdString(fs::FormatGrouped(count.bytes, numbers));
    size = count.bytes == 1 ? KeepRuleDialog::tr("%1 byte").arg(bytes)
                            : KeepRuleDialog::tr("%1 bytes").arg(bytes);
  }
  const QString files = count.files == 1 ? KeepRuleDialog::tr("%1 file").arg(count.files)
                                         : KeepRuleDialog::tr("%1 files").arg(count.files);
  const QString groups = count.groups == 1 ? KeepRuleDialog::tr("%1 group").arg(count.groups)
                                           : KeepRuleDialog::tr("%1 groups").arg(count.groups);
  // The three texts go in with one call, which fills the places in a single pass; a percent sign
  // inside one of them is not taken for a place of its own.
  return KeepRuleDialog::tr("Marks %1 (%2) in %3.").arg(files, size, groups);
}

KeepRuleDialog::KeepRuleDialog(std::vector<fileops::Group> groups, const fileops::KeepRule& initial,
                               QWidget* parent)
    : QDialog(parent), groups_(std::move(groups)) {
  setObjectName(QStringLiteral("KeepRuleDialog"));
  setWindowTitle(tr("Mark by Rule"));
  // The member is looked up at each click, so a replacement set after construction takes effect.
  // An empty answer means that no folder was chosen.
  chooseFolder = [this](const QString& start) {
    return QFileDialog::getExistingDirectory(this, tr("Folder of the Copies to Keep"), start);
  };

  auto* intro =
      new QLabel(tr("One file of each group stays unmarked; every other file is marked. In a "
                    "group with a file from a reference folder, every other file is marked."),
                 this);
  intro->setWordWrap(true);

  first_radio_ =
      Named(new QRadioButton(tr("Keep the &first file (search order)"), this), "firstRadio");
  oldest_radio_ = Named(new QRadioButton(tr("Keep the &oldest file"), this), "oldestRadio");
  newest_radio_ = Named(new QRadioButton(tr("Keep the &newest file"), this), "newestRadio");
  shortest_radio_ =
      Named(new QRadioButton(tr("Keep the file with the &shortest path"), this), "shortestRadio");
  longest_radio_ =
      Named(new QRadioButton(tr("Keep the file with the &longest path"), this), "longestRadio");
  folder_radio_ =
      Named(new QRadioButton(tr("Keep the file in this fol&der:"), this), "folderRadio");
  folder_edit_ = Named(new QLineEdit(this), "folderEdit");
  browse_button_ = Named(new QPushButton(tr("&Browse..."), this), "browseButton");
  name_radio_ =
      Named(new QRadioButton(tr("Keep the file whose &name matches:"), this), "nameRadio");
  pattern_edit_ = Named(new QLineEdit(this), "patternEdit");
  pattern_edit_->setPlaceholderText(tr("e.g. *.jpg or IMG_*"));
  auto* fallback = new QLabel(tr("A group with no such file keeps its first file."), this);
  fallback->setIndent(24);

  // The group gives all seven buttons one signal to listen to. Changing the rule toggles two
  // buttons, one off and one on, so the preview is worked out for both.
  auto* buttons = new QButtonGroup(this);
  for (QRadioButton* r : {first_radio_, oldest_radio_, newest_radio_, shortest_radio_,
                          longest_radio_, folder_radio_, name_radio_}) {
    buttons->addButton(r);
  }

  preview_label_ = Named(new QLabel(this), "previewLabel");
  QFont bold = preview_label_->font();
  bold.setBold(true);
  preview_label_->setFont(bold);
  apply_button_ = Named(new QPushButton(tr("&Apply"), this), "applyButton");
  cancel_button_ = Named(new QPushButton(tr("Cancel"), this), "cancelButton");
  // Push buttons in a dialog answer the Enter key by default; without this, Enter in a text field
  // could press one of them.
  for (QPushButton* b : {browse_button_, apply_button_, cancel_button_}) b->setAutoDefault(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addSpacing(6);
  for (QRadioButton* r :
       {first_radio_, oldest_radio_, newest_radio_, shortest_radio_, longest_radio_}) {
    layout->addWidget(r);
  }
  layout->addWidget(folder_radio_);
  auto* folder_row = new QHBoxLayout;
  folder_row->setContentsMargins(24, 0, 0, 0);
  folder_row->addWidget(folder_edit_, 1);
  folder_row->addWidget(browse_button_);
  layout->addLayout(folder_row);
  layout->addWidget(name_radio_);
  auto* name_row = new QHBoxLayout;
  name_row->setContentsMargins(24, 0, 0, 0);
  name_row->addWidget(pattern_edit_, 1);
  layout->addLayout(name_row);
  layout->addWidget(fallback);
  layout->addSpacing(8);
  layout->addWidget(preview_label_);
  auto* button_row = new QHBoxLayout;
  button_row->addStretch(1);
  button_row->addWidget(apply_button_);
  button_row->addWidget(cancel_button_);
  layout->addLayout(button_row);
  setMinimumWidth(460);

  // The starting rule is put into the fields before the signals are connected, so no preview is
  // worked out from half-filled fields.
  switch (initial.kind) {
    case fileops::KeepRuleKind::kFirst:
      first_radio_->setChecked(true);
      break;
    case fileops::KeepRuleKind::kOldest:
      oldest_radio_->setChecked(true);
      break;
    case fileops::KeepRuleKind::kNewest:
      newest_radio_->setChecked(true);
      break;
    case fileops::KeepRuleKind::kShortestPath:
      shortest_radio_->setChecked(true);
      break;
    case fileops::KeepRuleKind::kLongestPath:
      longest_radio_->setChecked(true);
      break;
    case fileops::KeepRuleKind::kInFolder:
      folder_radio_->setChecked(true);
      break;
    case fileops::KeepRuleKind::kNameMatches:
      name_radio_->setChecked(true);
      break;
  }
  // Both texts are filled in whatever the kind is; they count once their radio button is checked.
  folder_edit_->setText(gui_common::ShownPath(initial.folder));
  pattern_edit_->setText(QString::fromStdString(initial.pattern));

  connect(buttons, &QButtonGroup::buttonToggled, this, [this] { UpdatePreview(); });
  // Typing into a rule's field chooses that rule.
  connect(folder_edit_, &QLineEdit::textEdited, this, [this] { folder_radio_->setChecked(true); });
  // textEdited reports typing but not setText, so filling the field from code does not change the
  // chosen rule. textChanged, connected below, reports both and keeps the preview current.
  connect(pattern_edit_, &QLineEdit::textEdited, this, [this] { name_radio_->setChecked(true); });
  connect(folder_edit_, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  connect(pattern_edit_, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  connect(browse_button_, &QPushButton::clicked, this, [this] {
    const QString folder = chooseFolder(folder_edit_->text());
    if (folder.isEmpty()) return;
    // Setting the text from code does not choose the rule, hence the explicit check of the radio
    // button afterwards.
    folder_edit_->setText(folder);
    folder_radio_->setChecked(true);
  });
  connect(apply_button_, &QPushButton::clicked, this, &KeepRuleDialog::Apply);
  connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
  // The first preview, which also decides whether Apply starts out enabled.
  UpdatePreview();
}

// The first-file button has no line here: the kind of a default rule has to stand for it. The
// buttons exclude each other, so the order of the tests does not matter.
fileops::KeepRule KeepRuleDialog::Rule() const {
  fileops::KeepRule rule;
  if (oldest_radio_->isChecked()) rule.kind = fileops::KeepRuleKind::kOldest;
  if (newest_radio_->isChecked()) rule.kind = fileops::KeepRuleKind::kNewest;
  if (shortest_radio_->isChecked()) rule.kind = fileops::KeepRuleKind::kShortestPath;
  if (longest_radio_->isChecked()) rule.kind = fileops::KeepRuleKind::kLongestPath;
  if (folder_radio_->isChecked()) {
    rule.kind = fileops::KeepRuleKind::kInFolder;
    // Blanks around the folder and slashes at its end are dropped, but a lone slash stays:
    // "/data/pics/ " becomes "/data/pics" and "/" remains "/".
    rule.folder = gui_common::NativePath(folder_edit_->text().trimmed());
    while (rule.folder.size() > 1 && rule.folder.back() == '/') rule.folder.pop_back();
  }
  if (name_radio_->isChecked()) {
    rule.kind = fileops::KeepRuleKind::kNameMatches;
    // Unlike the folder, the pattern is taken exactly as typed, blanks included.
    rule.pattern = pattern_edit_->text().toStdString();
  }
  return rule;
}

QString KeepRuleDialog::PreviewText() const {
  return preview_label_->text();
}

void KeepRuleDialog::UpdatePreview() {
  const fileops::KeepRule rule = Rule();
  // A folder or pattern rule without its text would silently keep every first file.
  const bool incomplete =
      (rule.kind == fileops::KeepRuleKind::kInFolder && rule.folder.empty()) ||
      (rule.kind == fileops::KeepRuleKind::kNameMatches && rule.pattern.empty());
  // A folder field holding just blanks is trimmed to nothing by Rule, so it counts as incomplete
  // too.
  apply_button_->setEnabled(!incomplete);
  if (incomplete) {
    preview_label_->setText(rule.kind == fileops::KeepRuleKind::kInFolder
                                ? tr("Choose the folder of the copies to keep.")
                                : tr("Type a name pattern of the copies to keep."));
    return;
  }
  preview_label_->setText(MarkPreviewText(fileops::PreviewKeepRule(groups_, rule)));
}

// The marks are set in the dialog's own groups. The flag is set before accept closes the dialog,
// because the caller asks Applied rather than the dialog's result code.
void KeepRuleDialog::Apply() {
  const fileops::KeepRule rule = Rule();
  for (fileops::Group& group : groups_) fileops::ApplyKeepRule(group, rule);
  applied_ = true;
  accept();
}

}  // namespace twinsift::shell
