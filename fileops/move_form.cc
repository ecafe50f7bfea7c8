#include "fileops/move_form.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace twinsift::fileops {

namespace {

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

TMoveForm::TMoveForm(bool copy, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), copy_(copy) {
  showWarning = [this](const QString& text) {
    QMessageBox::warning(this, QStringLiteral("Twinsift"), text);
  };

  setWindowTitle(copy ? QStringLiteral("Copying Files to") : QStringLiteral("Move Files to"));
  setFixedSize(420, 520);

  GroupBox1 = Named(new QGroupBox(QStringLiteral("Destination"), this), "GroupBox1");
  model_ = new QFileSystemModel(this);
  // Folders only, hidden ones left out as a file manager does.
  model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
  model_->setReadOnly(false);  // in-place rename
  model_->setRootPath(QStringLiteral("/"));
  ShellTreeview1 = Named(new QTreeView(GroupBox1), "ShellTreeview1");
  ShellTreeview1->setModel(model_);
  for (int column = 1; column < model_->columnCount(); ++column) ShellTreeview1->hideColumn(column);
  ShellTreeview1->setHeaderHidden(true);
  ShellTreeview1->setExpandsOnDoubleClick(true);
  // Double-click expands; renaming starts from F2 or the menu.
  ShellTreeview1->setEditTriggers(QAbstractItemView::EditKeyPressed);
  ShellTreeview1->setContextMenuPolicy(Qt::CustomContextMenu);
  ShellTreeview1->expand(model_->index(QStringLiteral("/")));
  Edit1 = Named(new QLineEdit(GroupBox1), "Edit1");
  auto* group_layout = new QVBoxLayout(GroupBox1);
  group_layout->addWidget(ShellTreeview1, 1);
  group_layout->addWidget(Edit1);

  ChkBx1 = Named(new QCheckBox(QStringLiteral("Respond with \"&Yes to All\" for any dialog box "
                                              "that is displayed."),
                               this),
                 "ChkBx1");
  ChkBx2 = Named(new QCheckBox(QStringLiteral("Copy with directory &structure."), this), "ChkBx2");
  ChkBx3 = Named(
      new QCheckBox(QStringLiteral("&Open destination folder after process completed."), this),
      "ChkBx3");
  ChkBx4 = Named(new QCheckBox(QStringLiteral("&Create folder as needed."), this), "ChkBx4");
  ChkBx5 = Named(new QCheckBox(QStringLiteral("&Remove empty directory"), this), "ChkBx5");
  // A copy leaves the sources in place, so there is never an emptied folder to remove.
  ChkBx5->setVisible(!copy);

  Button1 = Named(new QPushButton(QStringLiteral("OK"), this), "Button1");
  Button2 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");
  // Enter (say after renaming a folder in the tree) must not start the operation.
  for (QPushButton* button : {Button1, Button2}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }

  renameAction_ = Named(new QAction(QStringLiteral("Rename"), this), "RenameAction");
  newFolderAction_ = Named(new QAction(QStringLiteral("New Folder"), this), "NewFolderAction");

  auto* button_row = new QHBoxLayout;
  button_row->addStretch(1);
  button_row->addWidget(Button1);
  button_row->addWidget(Button2);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1, 1);
  for (QCheckBox* box : {ChkBx1, ChkBx2, ChkBx3, ChkBx4, ChkBx5}) layout->addWidget(box);
  layout->addLayout(button_row);

  connect(ShellTreeview1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TMoveForm::ShellTreeview1Change);
  // Clicking the item that focus made current selects it without changing the current one.
  connect(ShellTreeview1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { ShellTreeview1Change(ShellTreeview1->currentIndex(), QModelIndex()); });
  // A renamed folder keeps its place in the tree but not its path.
  connect(model_, &QFileSystemModel::fileRenamed, this,
          [this] { ShellTreeview1Change(ShellTreeview1->currentIndex(), QModelIndex()); });
  connect(ShellTreeview1, &QWidget::customContextMenuRequested, this, &TMoveForm::ShowTreeMenu);
  connect(Button1, &QPushButton::clicked, this, &TMoveForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TMoveForm::Button2Click);
  connect(renameAction_, &QAction::triggered, this, &TMoveForm::RenameClick);
  connect(newFolderAction_, &QAction::triggered, this, &TMoveForm::NewFolderClick);
}

MoveCopyOptions TMoveForm::Options() const {
  MoveCopyOptions options;
  options.YesToAll = ChkBx1->isChecked();
  options.KeepDirectoryStructure = ChkBx2->isChecked();
  options.OpenDestination = ChkBx3->isChecked();
  options.CreateFolders = ChkBx4->isChecked();
  options.RemoveEmptyDirectory = !copy_ && ChkBx5->isChecked();
  options.Destination = destination_;
  return options;
}

void TMoveForm::SelectFolder(const QString& path) {
  const QModelIndex index = model_->index(path);
  if (!index.isValid()) return;
  ShellTreeview1->setCurrentIndex(index);
  ShellTreeview1->scrollTo(index);
}

QString TMoveForm::SelectedFolder() const {
  const QModelIndex current = ShellTreeview1->currentIndex();
  // Focus alone makes the top item current without selecting it; that is no choice of
  // destination, and OK must not move files to "/" because of it.
  const bool chosen = current.isValid() && ShellTreeview1->selectionModel()->isSelected(current);
  return chosen && model_->isDir(current) ? model_->filePath(current) : QString();
}

void TMoveForm::ShellTreeview1Change(const QModelIndex&, const QModelIndex&) {
  destination_ = SelectedFolder();
  Edit1->setText(destination_);
}

void TMoveForm::Button1Click() {
  // The tree is the authority: text typed into the edit box is not a destination.
  destination_ = SelectedFolder();
  accepted_ = true;
  accept();
}

void TMoveForm::Button2Click() {
  accepted_ = false;
  reject();
}

void TMoveForm::RenameClick() {
  const QModelIndex index = ShellTreeview1->currentIndex();
  if (index.isValid()) ShellTreeview1->edit(index);
}

void TMoveForm::NewFolderClick() {
  const QModelIndex parent = ShellTreeview1->currentIndex();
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
  ShellTreeview1->expand(parent);
  ShellTreeview1->setCurrentIndex(created);
  ShellTreeview1->edit(created);
}

void TMoveForm::ShowTreeMenu(const QPoint& pos) {
  const QModelIndex index = ShellTreeview1->indexAt(pos);
  if (!index.isValid()) return;
  ShellTreeview1->setCurrentIndex(index);
  renameAction_->setEnabled(model_->flags(index).testFlag(Qt::ItemIsEditable));
  newFolderAction_->setEnabled(model_->isDir(index));
  QMenu menu(this);
  menu.addAction(renameAction_);
  menu.addAction(newFolderAction_);
  menu.exec(ShellTreeview1->viewport()->mapToGlobal(pos));
  renameAction_->setEnabled(true);
  newFolderAction_->setEnabled(true);
}

}  // namespace twinsift::fileops
