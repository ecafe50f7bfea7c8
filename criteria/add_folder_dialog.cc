#include "criteria/add_folder_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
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

}  // namespace

TSTVForm::TSTVForm(QWidget* parent) : QDialog(parent) {
  showWarning = [this](const QString& text) {
    QMessageBox::warning(this, QStringLiteral("Twinsift"), text);
  };

  setWindowTitle(QStringLiteral("Add Folder"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setFixedSize(390, 537);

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

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1, 1);
  layout->addWidget(TntEdit1);
  layout->addWidget(SubFoldercbx);
  layout->addWidget(AllSizecbx);
  layout->addWidget(AllDatecbx);
  layout->addLayout(size_row);
  layout->addLayout(date_row);
  layout->addLayout(button_row);

  connect(tree_, &FolderTree::folderChanged, TntEdit1, &QLineEdit::setText);
  connect(AllSizecbx, &QCheckBox::toggled, this, &TSTVForm::AllSizecbxClick);
  connect(AllDatecbx, &QCheckBox::toggled, this, &TSTVForm::AllDatecbxClick);
  connect(BitBtn1, &QPushButton::clicked, this, &TSTVForm::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TSTVForm::BitBtn2Click);

  AllSizecbxClick(AllSizecbx->isChecked());
  AllDatecbxClick(AllDatecbx->isChecked());
}

AddFolderFields TSTVForm::Fields() const {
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
  return fields;
}

void TSTVForm::AllSizecbxClick(bool checked) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{lblMinSize, EdtMinSize, lblMaxSize, EdtMaxSize, SizeCmbBx})
    w->setEnabled(!checked);
}

void TSTVForm::AllDatecbxClick(bool checked) {
  for (QWidget* w : std::initializer_list<QWidget*>{lblMinDate, MinDateTimePicker, lblMaxDate,
                                                    MaxDateTimePicker})
    w->setEnabled(!checked);
}

void TSTVForm::BitBtn1Click() {
  accepted_ = false;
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
  }
  const QString path = TrimBlanksAndControls(TntEdit1->text()).toString();
  if (!path.isEmpty() && QFileInfo(path).isDir()) {
    accepted_ = true;
    accept();
    return;
  }
  showWarning(QStringLiteral("No such Folder!"));
  reject();
}

void TSTVForm::BitBtn2Click() {
  accepted_ = false;
  reject();
}

}  // namespace twinsift::criteria
