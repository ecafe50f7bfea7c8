#include "criteria/add_folder_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "resources/resources.h"

namespace twinsift::criteria {

namespace {

QString Trimmed(const QString& text) {
  auto blank = [](QChar c) {
    return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
  };
  qsizetype begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  return text.sliced(begin, end - begin);
}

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
  model_ = new QFileSystemModel(this);
  // Folders only, hidden ones left out as a file manager does.
  model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
  model_->setReadOnly(false);  // in-place rename
  model_->setRootPath(QStringLiteral("/"));
  SearchTreeview = Named(new QTreeView(GroupBox1), "SearchTreeview");
  SearchTreeview->setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column) SearchTreeview->hideColumn(column);
  SearchTreeview->setHeaderHidden(true);
  SearchTreeview->setExpandsOnDoubleClick(true);
  // Double-click expands; renaming starts from F2 or the menu.
  SearchTreeview->setEditTriggers(QAbstractItemView::EditKeyPressed);
  SearchTreeview->setContextMenuPolicy(Qt::CustomContextMenu);
  SearchTreeview->expand(model_->index(QStringLiteral("/")));
  auto* group_layout = new QVBoxLayout(GroupBox1);
  group_layout->addWidget(SearchTreeview);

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

  renameAction_ = Named(new QAction(QStringLiteral("Rename"), this), "RenameAction");
  newFolderAction_ = Named(new QAction(QStringLiteral("New Folder"), this), "NewFolderAction");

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

  connect(SearchTreeview->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TSTVForm::SearchTreeviewChange);
  // A renamed folder keeps its place in the tree but not its path.
  connect(model_, &QFileSystemModel::fileRenamed, this,
          [this] { SearchTreeviewChange(SearchTreeview->currentIndex(), QModelIndex()); });
  connect(SearchTreeview, &QWidget::customContextMenuRequested, this, &TSTVForm::ShowTreeMenu);
  connect(AllSizecbx, &QCheckBox::toggled, this, &TSTVForm::AllSizecbxClick);
  connect(AllDatecbx, &QCheckBox::toggled, this, &TSTVForm::AllDatecbxClick);
  connect(BitBtn1, &QPushButton::clicked, this, &TSTVForm::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TSTVForm::BitBtn2Click);
  connect(renameAction_, &QAction::triggered, this, &TSTVForm::RenameClick);
  connect(newFolderAction_, &QAction::triggered, this, &TSTVForm::NewFolderClick);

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

void TSTVForm::SearchTreeviewChange(const QModelIndex& current, const QModelIndex&) {
  TntEdit1->setText(current.isValid() && model_->isDir(current) ? model_->filePath(current)
                                                                : QString());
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
  const QString path = Trimmed(TntEdit1->text());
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

void TSTVForm::RenameClick() {
  const QModelIndex index = SearchTreeview->currentIndex();
  if (index.isValid()) SearchTreeview->edit(index);
}

void TSTVForm::NewFolderClick() {
  const QModelIndex parent = SearchTreeview->currentIndex();
  if (!parent.isValid() || !model_->isDir(parent)) return;
  const QDir dir(model_->filePath(parent));
  QString name = QStringLiteral("New Folder");
  for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
    name = QStringLiteral("New Folder (%1)").arg(n);
  const QModelIndex created = model_->mkdir(parent, name);
  if (!created.isValid()) {
    showWarning(QStringLiteral("Could not create a folder in \"%1\".").arg(dir.path()));
    return;
  }
  SearchTreeview->expand(parent);
  SearchTreeview->setCurrentIndex(created);
  SearchTreeview->edit(created);
}

void TSTVForm::ShowTreeMenu(const QPoint& pos) {
  const QModelIndex index = SearchTreeview->indexAt(pos);
  if (!index.isValid()) return;
  SearchTreeview->setCurrentIndex(index);
  renameAction_->setEnabled(model_->flags(index).testFlag(Qt::ItemIsEditable));
  newFolderAction_->setEnabled(model_->isDir(index));
  QMenu menu(this);
  menu.addAction(renameAction_);
  menu.addAction(newFolderAction_);
  menu.exec(SearchTreeview->viewport()->mapToGlobal(pos));
  renameAction_->setEnabled(true);
  newFolderAction_->setEnabled(true);
}

}  // namespace twinsift::criteria
