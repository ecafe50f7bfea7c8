// A tree of the file system's folders to pick one from, with in-place Rename and New Folder.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QAction;
class QFileSystemModel;
class QTreeView;

namespace twinsift::gui_common {

class FolderTree : public QWidget {
  Q_OBJECT

 public:
  // viewName names the tree view, which the dialogs and their tests look up by name.
  explicit FolderTree(const QString& viewName, QWidget* parent = nullptr);

  // The folder picked in the tree, or empty while none is.
  QString SelectedFolder() const;

  // Makes path the tree's current folder. The model fills in the background, so a folder not
  // loaded yet may need another try later.
  void SelectFolder(const QString& path);

  QTreeView* View() const { return view_; }

  // Every message box goes through here, so a dialog can route them through its own hook.
  std::function<void(const QString&)> showWarning;

 signals:
  void folderChanged(const QString& path);

 private:
  void Refresh();
  void OnRename();
  void OnNewFolder();
  void ShowMenu(const QPoint& pos);

  QString picked_;
  QFileSystemModel* model_;
  QTreeView* view_;
  QAction* rename_action_;
  QAction* new_folder_action_;
};

}  // namespace twinsift::gui_common
