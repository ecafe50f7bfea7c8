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

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

QString MarkPreviewText(const fileops::MarkCount& count) {
  const fs::NumberLocale numbers = results::NumberFormatOf(QLocale::system());
  std::string size = fs::SizeText(count.bytes, numbers);
  if (size == "N")
    size = fs::FormatGrouped(count.bytes, numbers) + (count.bytes == 1 ? " byte" : " bytes");
  return QStringLiteral("Marks %1 %2 (%3) in %4 %5.")
      .arg(count.files)
      .arg(count.files == 1 ? QStringLiteral("file") : QStringLiteral("files"))
      .arg(QString::fromStdString(size))
      .arg(count.groups)
      .arg(count.groups == 1 ? QStringLiteral("group") : QStringLiteral("groups"));
}

KeepRuleDialog::KeepRuleDialog(std::vector<fileops::Group> groups, const fileops::KeepRule& initial,
                               QWidget* parent)
    : QDialog(parent), groups_(std::move(groups)) {
  setObjectName(QStringLiteral("KeepRuleDialog"));
  setWindowTitle(QStringLiteral("Mark by Rule"));
  chooseFolder = [this](const QString& start) {
    return QFileDialog::getExistingDirectory(this, QStringLiteral("Folder of the Copies to Keep"),
                                             start);
  };

  auto* intro = new QLabel(
      QStringLiteral("One file of each group stays unmarked; every other file is marked. In a "
                     "group with a file from a reference folder, every other file is marked."),
      this);
  intro->setWordWrap(true);

  firstRadio = Named(new QRadioButton(QStringLiteral("Keep the &first file (search order)"), this),
                     "firstRadio");
  oldestRadio =
      Named(new QRadioButton(QStringLiteral("Keep the &oldest file"), this), "oldestRadio");
  newestRadio =
      Named(new QRadioButton(QStringLiteral("Keep the &newest file"), this), "newestRadio");
  shortestRadio =
      Named(new QRadioButton(QStringLiteral("Keep the file with the &shortest path"), this),
            "shortestRadio");
  longestRadio =
      Named(new QRadioButton(QStringLiteral("Keep the file with the &longest path"), this),
            "longestRadio");
  folderRadio = Named(new QRadioButton(QStringLiteral("Keep the file in this fol&der:"), this),
                      "folderRadio");
  folderEdit = Named(new QLineEdit(this), "folderEdit");
  browseButton = Named(new QPushButton(QStringLiteral("&Browse..."), this), "browseButton");
  nameRadio = Named(new QRadioButton(QStringLiteral("Keep the file whose &name matches:"), this),
                    "nameRadio");
  patternEdit = Named(new QLineEdit(this), "patternEdit");
  patternEdit->setPlaceholderText(QStringLiteral("e.g. *.jpg or IMG_*"));
  auto* fallback =
      new QLabel(QStringLiteral("A group with no such file keeps its first file."), this);
  fallback->setIndent(24);

  auto* buttons = new QButtonGroup(this);
  for (QRadioButton* r : {firstRadio, oldestRadio, newestRadio, shortestRadio, longestRadio,
                          folderRadio, nameRadio}) {
    buttons->addButton(r);
  }

  previewLabel = Named(new QLabel(this), "previewLabel");
  QFont bold = previewLabel->font();
  bold.setBold(true);
  previewLabel->setFont(bold);
  applyButton = Named(new QPushButton(QStringLiteral("&Apply"), this), "applyButton");
  cancelButton = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancelButton");
  for (QPushButton* b : {browseButton, applyButton, cancelButton}) b->setAutoDefault(false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addSpacing(6);
  for (QRadioButton* r : {firstRadio, oldestRadio, newestRadio, shortestRadio, longestRadio}) {
    layout->addWidget(r);
  }
  layout->addWidget(folderRadio);
  auto* folder_row = new QHBoxLayout;
  folder_row->setContentsMargins(24, 0, 0, 0);
  folder_row->addWidget(folderEdit, 1);
  folder_row->addWidget(browseButton);
  layout->addLayout(folder_row);
  layout->addWidget(nameRadio);
  auto* name_row = new QHBoxLayout;
  name_row->setContentsMargins(24, 0, 0, 0);
  name_row->addWidget(patternEdit, 1);
  layout->addLayout(name_row);
  layout->addWidget(fallback);
  layout->addSpacing(8);
  layout->addWidget(previewLabel);
  auto* button_row = new QHBoxLayout;
  button_row->addStretch(1);
  button_row->addWidget(applyButton);
  button_row->addWidget(cancelButton);
  layout->addLayout(button_row);
  setMinimumWidth(460);

  switch (initial.kind) {
    case fileops::KeepRuleKind::kFirst:
      firstRadio->setChecked(true);
      break;
    case fileops::KeepRuleKind::kOldest:
      oldestRadio->setChecked(true);
      break;
    case fileops::KeepRuleKind::kNewest:
      newestRadio->setChecked(true);
      break;
    case fileops::KeepRuleKind::kShortestPath:
      shortestRadio->setChecked(true);
      break;
    case fileops::KeepRuleKind::kLongestPath:
      longestRadio->setChecked(true);
      break;
    case fileops::KeepRuleKind::kInFolder:
      folderRadio->setChecked(true);
      break;
    case fileops::KeepRuleKind::kNameMatches:
      nameRadio->setChecked(true);
      break;
  }
  folderEdit->setText(gui_common::ShownPath(initial.folder));
  patternEdit->setText(QString::fromStdString(initial.pattern));

  connect(buttons, &QButtonGroup::buttonToggled, this, [this] { UpdatePreview(); });
  // Typing into a rule's field chooses that rule.
  connect(folderEdit, &QLineEdit::textEdited, this, [this] { folderRadio->setChecked(true); });
  connect(patternEdit, &QLineEdit::textEdited, this, [this] { nameRadio->setChecked(true); });
  connect(folderEdit, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  connect(patternEdit, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
  connect(browseButton, &QPushButton::clicked, this, [this] {
    const QString folder = chooseFolder(folderEdit->text());
    if (folder.isEmpty()) return;
    folderEdit->setText(folder);
    folderRadio->setChecked(true);
  });
  connect(applyButton, &QPushButton::clicked, this, &KeepRuleDialog::Apply);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  UpdatePreview();
}

fileops::KeepRule KeepRuleDialog::Rule() const {
  fileops::KeepRule rule;
  if (oldestRadio->isChecked()) rule.kind = fileops::KeepRuleKind::kOldest;
  if (newestRadio->isChecked()) rule.kind = fileops::KeepRuleKind::kNewest;
  if (shortestRadio->isChecked()) rule.kind = fileops::KeepRuleKind::kShortestPath;
  if (longestRadio->isChecked()) rule.kind = fileops::KeepRuleKind::kLongestPath;
  if (folderRadio->isChecked()) {
    rule.kind = fileops::KeepRuleKind::kInFolder;
    rule.folder = gui_common::NativePath(folderEdit->text().trimmed());
    while (rule.folder.size() > 1 && rule.folder.back() == '/') rule.folder.pop_back();
  }
  if (nameRadio->isChecked()) {
    rule.kind = fileops::KeepRuleKind::kNameMatches;
    rule.pattern = patternEdit->text().toStdString();
  }
  return rule;
}

QString KeepRuleDialog::PreviewText() const {
  return previewLabel->text();
}

void KeepRuleDialog::UpdatePreview() {
  const fileops::KeepRule rule = Rule();
  // A folder or pattern rule without its text would silently keep every first file.
  const bool incomplete =
      (rule.kind == fileops::KeepRuleKind::kInFolder && rule.folder.empty()) ||
      (rule.kind == fileops::KeepRuleKind::kNameMatches && rule.pattern.empty());
  applyButton->setEnabled(!incomplete);
  if (incomplete) {
    previewLabel->setText(rule.kind == fileops::KeepRuleKind::kInFolder
                              ? QStringLiteral("Choose the folder of the copies to keep.")
                              : QStringLiteral("Type a name pattern of the copies to keep."));
    return;
  }
  previewLabel->setText(MarkPreviewText(fileops::PreviewKeepRule(groups_, rule)));
}

void KeepRuleDialog::Apply() {
  const fileops::KeepRule rule = Rule();
  for (fileops::Group& group : groups_) fileops::ApplyKeepRule(group, rule);
  applied_ = true;
  accept();
}

}  // namespace twinsift::shell
