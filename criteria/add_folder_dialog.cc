#include "criteria/add_folder_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui_common/folder_tree.h"
#include "gui_common/typed_text.h"
#include "resources/resources.h"

namespace twinsift::criteria {

namespace {

QString SizeRefusal(const QString& which) {
  return QStringLiteral(
             "The %1 size limit must be a whole number from -2147483648 to "
             "2147483647, or blank or \"0\" for no limit.")
      .arg(which);
}

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

QLabel* MessageLabel(const char* name, QWidget* parent) {
  auto* label = Named(new QLabel(parent), name);
  label->setWordWrap(true);
  label->hide();
  return label;
}

}  // namespace

AddFolderDialog::AddFolderDialog(QWidget* parent) : QDialog(parent) {
  showWarning = [this](const QString& text) {
    QMessageBox::warning(this, QStringLiteral("Twinsift"), text);
  };

  setWindowTitle(QStringLiteral("Add Folder"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setFixedSize(390, 561);

  folderGroup = Named(new QGroupBox(QStringLiteral("Select Folder to Search"), this), "folderGroup");
  tree_ = new gui_common::FolderTree(QStringLiteral("SearchTreeview"), folderGroup);
  // Read the hook when called, as it may be replaced after construction.
  tree_->showWarning = [this](const QString& text) { showWarning(text); };
  auto* group_layout = new QVBoxLayout(folderGroup);
  group_layout->addWidget(tree_);

  folderEdit = Named(new QLineEdit(this), "folderEdit");

  subFoldersBox =
      Named(new QCheckBox(QStringLiteral("Include Sub-&Folder(s)"), this), "subFoldersBox");
  allSizesBox = Named(new QCheckBox(QStringLiteral("Search All File &Size"), this), "allSizesBox");
  allDatesBox = Named(new QCheckBox(QStringLiteral("Search All File &Date"), this), "allDatesBox");
  for (QCheckBox* box : {subFoldersBox, allSizesBox, allDatesBox}) box->setChecked(true);
  referenceCheck =
      Named(new QCheckBox(QStringLiteral("&Reference folder (searched, never changed)"), this),
            "referenceCheck");
  referenceCheck->setToolTip(
      QStringLiteral("Its files are compared with the others but never marked, moved, deleted or "
                     "replaced: the copy in it is the one that stays"));

  minSizeLabel = Named(new QLabel(QStringLiteral("File Size Between"), this), "minSizeLabel");
  minSizeEdit = Named(new QLineEdit(this), "minSizeEdit");
  minSizeEdit->setToolTip(QStringLiteral("Leave blank or \"0\" for unlimited in lower size limit"));
  maxSizeLabel = Named(new QLabel(QStringLiteral("-"), this), "maxSizeLabel");
  maxSizeEdit = Named(new QLineEdit(this), "maxSizeEdit");
  maxSizeEdit->setToolTip(QStringLiteral("Leave blank or \"0\" for unlimited in upper size limit"));
  sizeUnitBox = Named(new QComboBox(this), "sizeUnitBox");
  sizeUnitBox->addItems({QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
  sizeUnitBox->setCurrentIndex(0);

  const QString date_format = QLocale::system().dateFormat(QLocale::ShortFormat);
  minDateLabel = Named(new QLabel(QStringLiteral("File Date Between"), this), "minDateLabel");
  minDatePicker = Named(new QDateEdit(QDate::currentDate(), this), "minDatePicker");
  maxDateLabel = Named(new QLabel(QStringLiteral("-"), this), "maxDateLabel");
  maxDatePicker = Named(new QDateEdit(QDate::currentDate(), this), "maxDatePicker");
  for (QDateEdit* picker : {minDatePicker, maxDatePicker}) {
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(date_format);
  }

  okButton =
      Named(new QPushButton(resources::Icon(QStringLiteral("ok")), QStringLiteral("&OK"), this),
            "okButton");
  okButton->setDefault(true);
  cancelButton = Named(
      new QPushButton(resources::Icon(QStringLiteral("cancel")), QStringLiteral("&Cancel"), this),
      "cancelButton");

  auto* size_row = new QHBoxLayout;
  size_row->addWidget(minSizeLabel);
  size_row->addWidget(minSizeEdit, 1);
  size_row->addWidget(maxSizeLabel);
  size_row->addWidget(maxSizeEdit, 1);
  size_row->addWidget(sizeUnitBox);
  auto* date_row = new QHBoxLayout;
  date_row->addWidget(minDateLabel);
  date_row->addWidget(minDatePicker, 1);
  date_row->addWidget(maxDateLabel);
  date_row->addWidget(maxDatePicker, 1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(okButton, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancelButton, QDialogButtonBox::RejectRole);

  folderMessage = MessageLabel("folderMessage", this);
  sizeMessage = MessageLabel("sizeMessage", this);
  dateMessage = MessageLabel("dateMessage", this);
  ColourMessages();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(folderGroup, 1);
  layout->addWidget(folderEdit);
  layout->addWidget(folderMessage);
  layout->addWidget(subFoldersBox);
  layout->addWidget(allSizesBox);
  layout->addWidget(allDatesBox);
  layout->addLayout(size_row);
  layout->addWidget(sizeMessage);
  layout->addLayout(date_row);
  layout->addWidget(dateMessage);
  layout->addWidget(referenceCheck);
  layout->addWidget(buttons);

  connect(tree_, &gui_common::FolderTree::folderChanged, folderEdit, &QLineEdit::setText);
  connect(allSizesBox, &QCheckBox::toggled, this, &AddFolderDialog::OnAllSizesToggled);
  connect(allDatesBox, &QCheckBox::toggled, this, &AddFolderDialog::OnAllDatesToggled);
  connect(buttons, &QDialogButtonBox::accepted, this, &AddFolderDialog::OnOk);
  connect(buttons, &QDialogButtonBox::rejected, this, &AddFolderDialog::OnCancel);

  connect(folderEdit, &QLineEdit::textChanged, folderMessage, &QWidget::hide);
  for (QLineEdit* edit : {minSizeEdit, maxSizeEdit})
    connect(edit, &QLineEdit::textChanged, sizeMessage, &QWidget::hide);
  connect(sizeUnitBox, &QComboBox::currentIndexChanged, sizeMessage, &QWidget::hide);
  connect(allSizesBox, &QCheckBox::toggled, sizeMessage, &QWidget::hide);
  for (QDateEdit* picker : {minDatePicker, maxDatePicker})
    connect(picker, &QDateEdit::dateChanged, dateMessage, &QWidget::hide);
  connect(allDatesBox, &QCheckBox::toggled, dateMessage, &QWidget::hide);

  OnAllSizesToggled(allSizesBox->isChecked());
  OnAllDatesToggled(allDatesBox->isChecked());
}

void AddFolderDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) ColourMessages();
}

void AddFolderDialog::ColourMessages() {
  // A red that reads on the window's own background, light or dark.
  const bool dark = palette().color(QPalette::Window).lightness() < 128;
  const QColor warning = dark ? QColor(255, 138, 128) : QColor(179, 38, 30);
  for (QLabel* label : {folderMessage, sizeMessage, dateMessage}) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, warning);
    label->setPalette(colours);
  }
}

void AddFolderDialog::Refuse(QLabel* message, const QString& text, QWidget* field) {
  message->setText(text);
  message->show();
  field->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

AddFolderFields AddFolderDialog::Fields() const {
  AddFolderFields fields;
  fields.folder = folderEdit->text();
  fields.subFolders = subFoldersBox->isChecked();
  fields.allSizes = allSizesBox->isChecked();
  fields.minSize = minSizeEdit->text();
  fields.maxSize = maxSizeEdit->text();
  fields.unit = sizeUnitBox->currentText();
  fields.allDates = allDatesBox->isChecked();
  fields.minDate = minDatePicker->date();
  fields.maxDate = maxDatePicker->date();
  fields.reference = referenceCheck->isChecked();
  return fields;
}

void AddFolderDialog::OnAllSizesToggled(bool checked) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{minSizeLabel, minSizeEdit, maxSizeLabel, maxSizeEdit, sizeUnitBox})
    w->setEnabled(!checked);
}

void AddFolderDialog::OnAllDatesToggled(bool checked) {
  for (QWidget* w : std::initializer_list<QWidget*>{minDateLabel, minDatePicker, maxDateLabel,
                                                    maxDatePicker})
    w->setEnabled(!checked);
}

void AddFolderDialog::OnOk() {
  accepted_ = false;
  const QString path = gui_common::TrimBlanksAndControls(folderEdit->text()).toString();
  if (path.isEmpty()) {
    Refuse(folderMessage, QStringLiteral("Choose a folder or type its path."), folderEdit);
    return;
  }
  if (!allSizesBox->isChecked()) {
    const std::pair<QLineEdit*, QString> edits[] = {{minSizeEdit, QStringLiteral("lower")},
                                                    {maxSizeEdit, QStringLiteral("upper")}};
    for (const auto& [edit, which] : edits) {
      if (SizeEntryAcceptable(edit->text(), sizeUnitBox->currentText())) continue;
      showWarning(SizeRefusal(which));
      edit->setFocus();
      edit->selectAll();
      return;
    }
    if (SizeLimitsCrossed(Fields())) {
      Refuse(sizeMessage, QStringLiteral("The minimum size is larger than the maximum."),
             minSizeEdit);
      return;
    }
  }
  if (!allDatesBox->isChecked() && maxDatePicker->date() < minDatePicker->date()) {
    Refuse(dateMessage, QStringLiteral("The end date is before the start date."),
           maxDatePicker);
    return;
  }
  if (QFileInfo(path).isDir()) {
    accepted_ = true;
    accept();
    return;
  }
  showWarning(QStringLiteral("No such Folder!"));
  reject();
}

void AddFolderDialog::OnCancel() {
  accepted_ = false;
  reject();
}

}  // namespace twinsift::criteria
