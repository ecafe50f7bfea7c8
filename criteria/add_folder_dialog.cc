#include "criteria/add_folder_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "criteria/folder_tree.h"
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

  GroupBox1 = Named(new QGroupBox(QStringLiteral("Select Folder to Search"), this), "GroupBox1");
  tree_ = new FolderTree(QStringLiteral("SearchTreeview"), GroupBox1);
  // Read the hook when called, as it may be replaced after construction.
  tree_->showWarning = [this](const QString& text) { showWarning(text); };
  auto* group_layout = new QVBoxLayout(GroupBox1);
  group_layout->addWidget(tree_);

  TntEdit1 = Named(new QLineEdit(this), "TntEdit1");

  SubFoldercbx =
      Named(new QCheckBox(QStringLiteral("Include Sub-&Folder(s)"), this), "SubFoldercbx");
  AllSizecbx = Named(new QCheckBox(QStringLiteral("Search All File &Size"), this), "AllSizecbx");
  AllDatecbx = Named(new QCheckBox(QStringLiteral("Search All File &Date"), this), "AllDatecbx");
  for (QCheckBox* box : {SubFoldercbx, AllSizecbx, AllDatecbx}) box->setChecked(true);
  referenceCheck =
      Named(new QCheckBox(QStringLiteral("&Reference folder (searched, never changed)"), this),
            "referenceCheck");
  referenceCheck->setToolTip(
      QStringLiteral("Its files are compared with the others but never marked, moved, deleted or "
                     "replaced: the copy in it is the one that stays"));

  lblMinSize = Named(new QLabel(QStringLiteral("File Size Between"), this), "lblMinSize");
  EdtMinSize = Named(new QLineEdit(this), "EdtMinSize");
  EdtMinSize->setToolTip(QStringLiteral("Leave blank or \"0\" for unlimited in lower size limit"));
  lblMaxSize = Named(new QLabel(QStringLiteral("-"), this), "lblMaxSize");
  EdtMaxSize = Named(new QLineEdit(this), "EdtMaxSize");
  EdtMaxSize->setToolTip(QStringLiteral("Leave blank or \"0\" for unlimited in upper size limit"));
  SizeCmbBx = Named(new QComboBox(this), "SizeCmbBx");
  SizeCmbBx->addItems({QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
  SizeCmbBx->setCurrentIndex(0);

  const QString date_format = QLocale::system().dateFormat(QLocale::ShortFormat);
  lblMinDate = Named(new QLabel(QStringLiteral("File Date Between"), this), "lblMinDate");
  MinDateTimePicker = Named(new QDateEdit(QDate::currentDate(), this), "MinDateTimePicker");
  lblMaxDate = Named(new QLabel(QStringLiteral("-"), this), "lblMaxDate");
  MaxDateTimePicker = Named(new QDateEdit(QDate::currentDate(), this), "MaxDateTimePicker");
  for (QDateEdit* picker : {MinDateTimePicker, MaxDateTimePicker}) {
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(date_format);
  }

  BitBtn1 =
      Named(new QPushButton(resources::Icon(QStringLiteral("ok")), QStringLiteral("&OK"), this),
            "BitBtn1");
  BitBtn1->setDefault(true);
  BitBtn2 = Named(
      new QPushButton(resources::Icon(QStringLiteral("cancel")), QStringLiteral("&Cancel"), this),
      "BitBtn2");

  auto* size_row = new QHBoxLayout;
  size_row->addWidget(lblMinSize);
  size_row->addWidget(EdtMinSize, 1);
  size_row->addWidget(lblMaxSize);
  size_row->addWidget(EdtMaxSize, 1);
  size_row->addWidget(SizeCmbBx);
  auto* date_row = new QHBoxLayout;
  date_row->addWidget(lblMinDate);
  date_row->addWidget(MinDateTimePicker, 1);
  date_row->addWidget(lblMaxDate);
  date_row->addWidget(MaxDateTimePicker, 1);
  auto* button_row = new QHBoxLayout;
  button_row->addStretch(1);
  button_row->addWidget(BitBtn1);
  button_row->addWidget(BitBtn2);

  folderMessage = MessageLabel("folderMessage", this);
  sizeMessage = MessageLabel("sizeMessage", this);
  dateMessage = MessageLabel("dateMessage", this);
  ColourMessages();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1, 1);
  layout->addWidget(TntEdit1);
  layout->addWidget(folderMessage);
  layout->addWidget(SubFoldercbx);
  layout->addWidget(AllSizecbx);
  layout->addWidget(AllDatecbx);
  layout->addLayout(size_row);
  layout->addWidget(sizeMessage);
  layout->addLayout(date_row);
  layout->addWidget(dateMessage);
  layout->addWidget(referenceCheck);
  layout->addLayout(button_row);

  connect(tree_, &FolderTree::folderChanged, TntEdit1, &QLineEdit::setText);
  connect(AllSizecbx, &QCheckBox::toggled, this, &AddFolderDialog::AllSizecbxClick);
  connect(AllDatecbx, &QCheckBox::toggled, this, &AddFolderDialog::AllDatecbxClick);
  connect(BitBtn1, &QPushButton::clicked, this, &AddFolderDialog::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &AddFolderDialog::BitBtn2Click);

  connect(TntEdit1, &QLineEdit::textChanged, folderMessage, &QWidget::hide);
  for (QLineEdit* edit : {EdtMinSize, EdtMaxSize})
    connect(edit, &QLineEdit::textChanged, sizeMessage, &QWidget::hide);
  connect(SizeCmbBx, &QComboBox::currentIndexChanged, sizeMessage, &QWidget::hide);
  connect(AllSizecbx, &QCheckBox::toggled, sizeMessage, &QWidget::hide);
  for (QDateEdit* picker : {MinDateTimePicker, MaxDateTimePicker})
    connect(picker, &QDateEdit::dateChanged, dateMessage, &QWidget::hide);
  connect(AllDatecbx, &QCheckBox::toggled, dateMessage, &QWidget::hide);

  AllSizecbxClick(AllSizecbx->isChecked());
  AllDatecbxClick(AllDatecbx->isChecked());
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
  fields.folder = TntEdit1->text();
  fields.subFolders = SubFoldercbx->isChecked();
  fields.allSizes = AllSizecbx->isChecked();
  fields.minSize = EdtMinSize->text();
  fields.maxSize = EdtMaxSize->text();
  fields.unit = SizeCmbBx->currentText();
  fields.allDates = AllDatecbx->isChecked();
  fields.minDate = MinDateTimePicker->date();
  fields.maxDate = MaxDateTimePicker->date();
  fields.reference = referenceCheck->isChecked();
  return fields;
}

void AddFolderDialog::AllSizecbxClick(bool checked) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{lblMinSize, EdtMinSize, lblMaxSize, EdtMaxSize, SizeCmbBx})
    w->setEnabled(!checked);
}

void AddFolderDialog::AllDatecbxClick(bool checked) {
  for (QWidget* w : std::initializer_list<QWidget*>{lblMinDate, MinDateTimePicker, lblMaxDate,
                                                    MaxDateTimePicker})
    w->setEnabled(!checked);
}

void AddFolderDialog::BitBtn1Click() {
  accepted_ = false;
  const QString path = TrimBlanksAndControls(TntEdit1->text()).toString();
  if (path.isEmpty()) {
    Refuse(folderMessage, QStringLiteral("Choose a folder or type its path."), TntEdit1);
    return;
  }
  if (!AllSizecbx->isChecked()) {
    const std::pair<QLineEdit*, QString> edits[] = {{EdtMinSize, QStringLiteral("lower")},
                                                    {EdtMaxSize, QStringLiteral("upper")}};
    for (const auto& [edit, which] : edits) {
      if (SizeEntryAcceptable(edit->text())) continue;
      showWarning(SizeRefusal(which));
      edit->setFocus();
      edit->selectAll();
      return;
    }
    if (SizeLimitsCrossed(Fields())) {
      Refuse(sizeMessage, QStringLiteral("The minimum size is larger than the maximum."),
             EdtMinSize);
      return;
    }
  }
  if (!AllDatecbx->isChecked() && MaxDateTimePicker->date() < MinDateTimePicker->date()) {
    Refuse(dateMessage, QStringLiteral("The end date is before the start date."),
           MaxDateTimePicker);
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

void AddFolderDialog::BitBtn2Click() {
  accepted_ = false;
  reject();
}

}  // namespace twinsift::criteria
