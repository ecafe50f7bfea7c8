#include "fileops/move_dialog.h"

#include "fileops/dialog_parts.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "gui_common/dialog_buttons.h"
#include "gui_common/folder_tree.h"
#include "gui_common/typed_text.h"

namespace twinsift::fileops {

MoveDialog::MoveDialog(bool copy, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), copy_(copy) {
  setWindowTitle(copy ? tr("Copying Files to") : tr("Move Files to"));
  setFixedSize(420, 520);

  destination_group_ = Named(new QGroupBox(tr("Destination"), this), "destinationGroup");
  tree_ = new gui_common::FolderTree(QStringLiteral("folderTree"), destination_group_);
  destination_edit_ = Named(new QLineEdit(destination_group_), "destinationEdit");
  auto* group_layout = new QVBoxLayout(destination_group_);
  group_layout->addWidget(tree_, 1);
  group_layout->addWidget(destination_edit_);

  yes_to_all_box_ = Named(new QCheckBox(tr("Respond with \"&Yes to All\" for any dialog box "
                                           "that is displayed."),
                                        this),
                          "yesToAllBox");
  keep_structure_box_ =
      Named(new QCheckBox(tr("Copy with directory &structure."), this), "keepStructureBox");
  open_destination_box_ =
      Named(new QCheckBox(tr("&Open destination folder after process completed."), this),
            "openDestinationBox");
  create_folders_box_ =
      Named(new QCheckBox(tr("&Create folder as needed."), this), "createFoldersBox");
  remove_empty_box_ = Named(new QCheckBox(tr("&Remove empty directory"), this), "removeEmptyBox");
  // A copy leaves the sources in place, so there is never an emptied folder to remove.
  remove_empty_box_->setVisible(!copy);

  auto* buttons = gui_common::OkCancelWithoutDefault(this, &ok_button_, &cancel_button_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(destination_group_, 1);
  for (QCheckBox* box : {yes_to_all_box_, keep_structure_box_, open_destination_box_,
                         create_folders_box_, remove_empty_box_})
    layout->addWidget(box);
  layout->addWidget(buttons);

  // What the box shows is where the files go. The tree fills it as the user picks there, but
  // once a path is typed only a click in the tree replaces it: a stray key in the tree must not.
  connect(destination_edit_, &QLineEdit::textEdited, this, [this] { typed_ = true; });
  // Only the person's own moves in the tree choose a folder: the place the tree opens on,
  // or the item focus lands on, is no choice.
  connect(tree_, &gui_common::FolderTree::folderChanged, this, [this](const QString& path) {
    if (!typed_ && tree_used_ && !path.isEmpty()) destination_edit_->setText(path);
  });
  tree_->View()->installEventFilter(this);
  tree_->View()->viewport()->installEventFilter(this);
  for (QAction* action : tree_->findChildren<QAction*>()) {
    connect(action, &QAction::triggered, this, [this] { tree_used_ = true; });
  }
  connect(tree_->View(), &QAbstractItemView::clicked, this, [this] {
    const QString picked = tree_->SelectedFolder();
    if (picked.isEmpty()) return;
    typed_ = false;
    destination_edit_->setText(picked);
  });
  // OK waits for a folder: nothing is proposed that the person did not choose.
  auto follow_box = [this] {
    ok_button_->setEnabled(!gui_common::TrimBlanksAndControls(destination_edit_->text()).isEmpty());
  };
  connect(destination_edit_, &QLineEdit::textChanged, this, follow_box);
  follow_box();
  destination_edit_->setFocus();
  connect(buttons, &QDialogButtonBox::accepted, this, &MoveDialog::OnOk);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

MoveCopyOptions MoveDialog::Options() const {
  MoveCopyOptions options;
  options.YesToAll = yes_to_all_box_->isChecked();
  options.KeepDirectoryStructure = keep_structure_box_->isChecked();
  options.OpenDestination = open_destination_box_->isChecked();
  options.CreateFolders = create_folders_box_->isChecked();
  options.RemoveEmptyDirectory = !copy_ && remove_empty_box_->isChecked();
  const QString path = gui_common::TrimBlanksAndControls(destination_edit_->text()).toString();
  options.Destination = path.isEmpty() ? QString() : QDir::cleanPath(path);
  return options;
}

void MoveDialog::SetOptions(const MoveCopyOptions& options) {
  // "Yes to All" is never carried over: each run starts asking.
  keep_structure_box_->setChecked(options.KeepDirectoryStructure);
  open_destination_box_->setChecked(options.OpenDestination);
  create_folders_box_->setChecked(options.CreateFolders);
  if (!copy_) remove_empty_box_->setChecked(options.RemoveEmptyDirectory);
  if (!options.Destination.isEmpty()) {
    destination_edit_->setText(options.Destination);
    SelectFolder(options.Destination);
  }
}

void MoveDialog::SelectFolder(const QString& path) {
  tree_->SelectFolder(path);
}

bool MoveDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress) {
    tree_used_ = true;
  }
  return QDialog::eventFilter(watched, event);
}

void MoveDialog::ShowWarning(const QString& text) {
  QMessageBox::warning(this, QStringLiteral("Twinsift"), text);
}

void MoveDialog::OnOk() {
  const QString path = gui_common::TrimBlanksAndControls(destination_edit_->text()).toString();
  // No folder at all is the window's to tell; a typed one must be a whole path to a folder.
  if (!path.isEmpty()) {
    const QFileInfo info(path);
    if (QDir::isRelativePath(path)) {
      ShowWarning(tr("Type the whole path of the folder, starting with \"/\"."));
      return;
    }
    if (info.exists() && !info.isDir()) {
      ShowWarning(tr("\"%1\" is not a folder.").arg(path));
      return;
    }
    if (!info.exists()) {
      // A remembered folder may be gone since: make it only when asked to.
      if (QMessageBox::question(this, QStringLiteral("Twinsift"),
                                tr("The folder \"%1\" does not exist. Create it?").arg(path)) !=
          QMessageBox::Yes) {
        return;
      }
      if (!QDir().mkpath(path)) {
        ShowWarning(tr("The folder \"%1\" could not be created.").arg(path));
        return;
      }
    }
  }
  accept();
}

}  // namespace twinsift::fileops
