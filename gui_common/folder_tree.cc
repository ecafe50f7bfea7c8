/*
 * Shows the file system's folders through a QFileSystemModel and reports the picked one. Changes
 * of the current item, of the selection and of folder names all lead to Refresh, which compares
 * the picked path with the last one and emits folderChanged only when it differs. Rename and New
 * Folder work on the view's current item, so the context menu makes the clicked item current
 * first.
 */
#include "gui_common/folder_tree.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMenu>
#include <QMessageBox>
#include <QTreeView>
#include <QVBoxLayout>

namespace twinsift::gui_common {

FolderTree::FolderTree(const QString& viewName, QWidget* parent) : QWidget(parent) {
  // The default hook; an owner may put its own in its place after construction.
  showWarning = [this](const QString& text) {
    QMessageBox::warning(window(), QStringLiteral("Twinsift"), text);
  };

  model_ = new QFileSystemModel(this);
  // Folders only, hidden ones left out as a file manager does.
  model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
  model_->setReadOnly(false);  // in-place rename
  model_->setRootPath(QStringLiteral("/"));
  view_ = new QTreeView(this);
  view_->setObjectName(viewName);
  view_->setModel(model_);
  // Leaves only the first column, the name.
  for (int column = 1; column < model_->columnCount(); ++column) view_->hideColumn(column);
  view_->setHeaderHidden(true);
  view_->setExpandsOnDoubleClick(true);
  // Double-click expands; renaming starts from F2 or the menu.
  view_->setEditTriggers(QAbstractItemView::EditKeyPressed);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  view_->expand(model_->index(QStringLiteral("/")));
  // Focus given to this widget goes on to the tree.
  setFocusProxy(view_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  rename_action_ = new QAction(tr("Rename"), this);
  rename_action_->setObjectName(QStringLiteral("RenameAction"));
  new_folder_action_ = new QAction(tr("New Folder"), this);
  new_folder_action_->setObjectName(QStringLiteral("NewFolderAction"));

  // The view gets its selection model from setModel, so these connections must come after it.
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &FolderTree::Refresh);
  // Clicking the item that focus made current selects it without changing the current one.
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &FolderTree::Refresh);
  // A renamed folder keeps its place in the tree but not its path.
  connect(model_, &QFileSystemModel::fileRenamed, this, &FolderTree::Refresh);
  connect(view_, &QWidget::customContextMenuRequested, this, &FolderTree::ShowMenu);
  connect(rename_action_, &QAction::triggered, this, &FolderTree::OnRename);
  connect(new_folder_action_, &QAction::triggered, this, &FolderTree::OnNewFolder);
}

QString FolderTree::SelectedFolder() const {
  const QModelIndex current = view_->currentIndex();
  // Focus alone makes the top item current without selecting it; that is no choice of folder,
  // and must not pick "/".
  const bool chosen = current.isValid() && view_->selectionModel()->isSelected(current);
  return chosen && model_->isDir(current) ? model_->filePath(current) : QString();
}

void FolderTree::SelectFolder(const QString& path) {
  // A path the model cannot find leaves the current choice alone.
  const QModelIndex index = model_->index(path);
  if (!index.isValid()) return;
  view_->setCurrentIndex(index);
  view_->scrollTo(index);
}

void FolderTree::Refresh() {
  const QString picked = SelectedFolder();
  // One click can change both the current item and the selection; the second call stops here, so
  // listeners hear of it once.
  if (picked == picked_) return;
  picked_ = picked;
  emit folderChanged(picked_);
}

void FolderTree::OnRename() {
  const QModelIndex index = view_->currentIndex();
  if (index.isValid()) view_->edit(index);
}

void FolderTree::OnNewFolder() {
  const QModelIndex parent = view_->currentIndex();
  if (!parent.isValid() || !model_->isDir(parent)) return;
  const QDir dir(model_->filePath(parent));
  QString name = tr("New Folder");
  // The first free name wins: with "New Folder" and "New Folder (2)" taken, the new one is "New
  // Folder (3)".
  for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n) name = tr("New Folder (%1)").arg(n);
  const QModelIndex created = model_->mkdir(parent, name);
  if (!created.isValid()) {
    showWarning(tr("Could not create a folder in \"%1\".").arg(dir.path()));
    return;
  }
  view_->expand(parent);
  view_->setCurrentIndex(created);
  // Opens the name for editing at once, so the generated name is only a start.
  view_->edit(created);
}

void FolderTree::ShowMenu(const QPoint& pos) {
  const QModelIndex index = view_->indexAt(pos);
  if (!index.isValid()) return;
  // Both actions read the current index, not the clicked position.
  view_->setCurrentIndex(index);
  rename_action_->setEnabled(model_->flags(index).testFlag(Qt::ItemIsEditable));
  new_folder_action_->setEnabled(model_->isDir(index));
  QMenu menu(this);
  menu.addAction(rename_action_);
  menu.addAction(new_folder_action_);
  // Blocks until the menu closes; a chosen action has run its slot by then.
  menu.exec(view_->viewport()->mapToGlobal(pos));
  // The actions outlive this menu, so its item's limits must not stick to them.
  rename_action_->setEnabled(true);
  new_folder_action_->setEnabled(true);
}

}  // namespace twinsift::gui_common
