#include "fileops/move_dialog.h"

#include "fileops/dialog_parts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTreeView>
#include <QVBoxLayout>

#include "gui_common/dialog_buttons.h"
#include "gui_common/folder_tree.h"
#include "gui_common/typed_text.h"

namespace twinsift::fileops {

MoveDialog::MoveDialog(bool copy, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), copy_(copy) {
  showWarning = [this](const QString& text) {
    QMessageBox::warning(this, QStringLiteral("Twinsift"), text);
  };
  askCreateFolder = [this](const QString& folder) {
    return QMessageBox::question(
               this, QStringLiteral("Twinsift"),
               QStringLiteral("The folder \"%1\" does not exist. Create it?").arg(folder)) ==
           QMessageBox::Yes;
  };

  setWindowTitle(copy ? QStringLiteral("Copying Files to") : QStringLiteral("Move Files to"));
  setFixedSize(420, 520);

  destinationGroup = Named(new QGroupBox(QStringLiteral("Destination"), this), "destinationGroup");
  tree_ = new gui_common::FolderTree(QStringLiteral("folderTree"), destinationGroup);
  // Read the hook when called, as it may be replaced after construction.
  tree_->showWarning = [this](const QString& text) { showWarning(text); };
  destinationEdit = Named(new QLineEdit(destinationGroup), "destinationEdit");
  auto* group_layout = new QVBoxLayout(destinationGroup);
  group_layout->addWidget(tree_, 1);
  group_layout->addWidget(destinationEdit);

  yesToAllBox = Named(new QCheckBox(QStringLiteral("Respond with \"&Yes to All\" for any dialog box "
                                              "that is displayed."),
                               this),
                 "yesToAllBox");
  keepStructureBox = Named(new QCheckBox(QStringLiteral("Copy with directory &structure."), this), "keepStructureBox");
  openDestinationBox = Named(
      new QCheckBox(QStringLiteral("&Open destination folder after process completed."), this),
      "openDestinationBox");
  createFoldersBox = Named(new QCheckBox(QStringLiteral("&Create folder as needed."), this), "createFoldersBox");
  removeEmptyBox = Named(new QCheckBox(QStringLiteral("&Remove empty directory"), this), "removeEmptyBox");
  // A copy leaves the sources in place, so there is never an emptied folder to remove.
  removeEmptyBox->setVisible(!copy);

  auto* buttons = gui_common::OkCancelWithoutDefault(this, &okButton, &cancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(destinationGroup, 1);
  for (QCheckBox* box : {yesToAllBox, keepStructureBox, openDestinationBox, createFoldersBox, removeEmptyBox}) layout->addWidget(box);
  layout->addWidget(buttons);

  // What the box shows is where the files go. The tree fills it as the user picks there, but
  // once a path is typed only a click in the tree replaces it: a stray key in the tree must not.
  connect(destinationEdit, &QLineEdit::textEdited, this, [this] { typed_ = true; });
  connect(tree_, &gui_common::FolderTree::folderChanged, this, [this](const QString& path) {
    if (!typed_) destinationEdit->setText(path);
  });
  connect(tree_->View(), &QAbstractItemView::clicked, this, [this] {
    const QString picked = tree_->SelectedFolder();
    if (picked.isEmpty()) return;
    typed_ = false;
    destinationEdit->setText(picked);
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &MoveDialog::OnOk);
  connect(buttons, &QDialogButtonBox::rejected, this, &MoveDialog::OnCancel);
}

MoveCopyOptions MoveDialog::Options() const {
  MoveCopyOptions options;
  options.YesToAll = yesToAllBox->isChecked();
  options.KeepDirectoryStructure = keepStructureBox->isChecked();
  options.OpenDestination = openDestinationBox->isChecked();
  options.CreateFolders = createFoldersBox->isChecked();
  options.RemoveEmptyDirectory = !copy_ && removeEmptyBox->isChecked();
  const QString path = gui_common::TrimBlanksAndControls(destinationEdit->text()).toString();
  options.Destination = path.isEmpty() ? QString() : QDir::cleanPath(path);
  return options;
}

void MoveDialog::SelectFolder(const QString& path) {
  tree_->SelectFolder(path);
}

void MoveDialog::OnOk() {
  const QString path = gui_common::TrimBlanksAndControls(destinationEdit->text()).toString();
  // No folder at all is the window's to tell; a typed one must be a whole path to a folder.
  if (!path.isEmpty()) {
    const QFileInfo info(path);
    if (QDir::isRelativePath(path)) {
      showWarning(QStringLiteral("Type the whole path of the folder, starting with \"/\"."));
      return;
    }
    if (info.exists() && !info.isDir()) {
      showWarning(QStringLiteral("\"%1\" is not a folder.").arg(path));
      return;
    }
    if (!info.exists()) {
      if (!createFoldersBox->isChecked()) {
        showWarning(QStringLiteral("The folder \"%1\" does not exist. Tick \"Create folder as "
                                   "needed\" to have it made, or choose another.")
                        .arg(path));
        return;
      }
      if (!askCreateFolder(path)) return;
      if (!QDir().mkpath(path)) {
        showWarning(QStringLiteral("The folder \"%1\" could not be created.").arg(path));
        return;
      }
    }
  }
  accepted_ = true;
  accept();
}

void MoveDialog::OnCancel() {
  accepted_ = false;
  reject();
}

}  // namespace twinsift::fileops
