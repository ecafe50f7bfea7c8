// The Move Files to / Copying Files to dialog: a destination folder picked in a tree or typed, and
// options.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace twinsift::gui_common {
class FolderTree;
}

namespace twinsift::fileops {

struct MoveCopyOptions {
  bool YesToAll = false;
  bool KeepDirectoryStructure = false;
  bool OpenDestination = false;
  bool CreateFolders = false;
  bool RemoveEmptyDirectory = false;  // never set for a copy
  QString Destination;
};

class MoveDialog : public QDialog {
  Q_OBJECT

 public:
  MoveDialog(bool copy, QWidget* parent = nullptr);

  // True only when OK closed the dialog.
  bool Accepted() const { return result() == QDialog::Accepted; }
  MoveCopyOptions Options() const;
  // Starts from the choices of the last move or copy.
  void SetOptions(const MoveCopyOptions& options);

  // Makes path the tree's current folder. The model fills in the background, so a folder not
  // loaded yet may need another try later.
  void SelectFolder(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void OnOk();

 private:
  void ShowWarning(const QString& text);

  const bool copy_;
  // Set once the user types in the box: the tree no longer overwrites it until clicked.
  bool typed_ = false;
  // Set once the person clicks or types in the tree: where it opens, or what focus makes
  // current there, is no choice of theirs.
  bool tree_used_ = false;

  QGroupBox* destination_group_;
  gui_common::FolderTree* tree_;
  QLineEdit* destination_edit_;
  QCheckBox* yes_to_all_box_;
  QCheckBox* keep_structure_box_;
  QCheckBox* open_destination_box_;
  QCheckBox* create_folders_box_;
  QCheckBox* remove_empty_box_;
  QPushButton* ok_button_;
  QPushButton* cancel_button_;
};

}  // namespace twinsift::fileops
