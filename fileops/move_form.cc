#include "fileops/move_form.h"

#include "fileops/dialog_parts.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "criteria/criteria_rows.h"
#include "criteria/folder_tree.h"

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

  GroupBox1 = Named(new QGroupBox(QStringLiteral("Destination"), this), "GroupBox1");
  tree_ = new criteria::FolderTree(QStringLiteral("ShellTreeview1"), GroupBox1);
  // Read the hook when called, as it may be replaced after construction.
  tree_->showWarning = [this](const QString& text) { showWarning(text); };
  Edit1 = Named(new QLineEdit(GroupBox1), "Edit1");
  auto* group_layout = new QVBoxLayout(GroupBox1);
  group_layout->addWidget(tree_, 1);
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

  auto* button_row = OkCancelRow(this, &Button1, &Button2, false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1, 1);
  for (QCheckBox* box : {ChkBx1, ChkBx2, ChkBx3, ChkBx4, ChkBx5}) layout->addWidget(box);
  layout->addLayout(button_row);

  // What the box shows is where the files go. The tree fills it as the user picks there, but
  // once a path is typed only a click in the tree replaces it: a stray key in the tree must not.
  connect(Edit1, &QLineEdit::textEdited, this, [this] { typed_ = true; });
  connect(tree_, &criteria::FolderTree::folderChanged, this, [this](const QString& path) {
    if (!typed_) Edit1->setText(path);
  });
  connect(tree_->View(), &QAbstractItemView::clicked, this, [this] {
    const QString picked = tree_->SelectedFolder();
    if (picked.isEmpty()) return;
    typed_ = false;
    Edit1->setText(picked);
  });
  connect(Button1, &QPushButton::clicked, this, &MoveDialog::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &MoveDialog::Button2Click);
}

MoveCopyOptions MoveDialog::Options() const {
  MoveCopyOptions options;
  options.YesToAll = ChkBx1->isChecked();
  options.KeepDirectoryStructure = ChkBx2->isChecked();
  options.OpenDestination = ChkBx3->isChecked();
  options.CreateFolders = ChkBx4->isChecked();
  options.RemoveEmptyDirectory = !copy_ && ChkBx5->isChecked();
  const QString path = criteria::TrimBlanksAndControls(Edit1->text()).toString();
  options.Destination = path.isEmpty() ? QString() : QDir::cleanPath(path);
  return options;
}

void MoveDialog::SelectFolder(const QString& path) {
  tree_->SelectFolder(path);
}

void MoveDialog::Button1Click() {
  const QString path = criteria::TrimBlanksAndControls(Edit1->text()).toString();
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
      if (!ChkBx4->isChecked()) {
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

void MoveDialog::Button2Click() {
  accepted_ = false;
  reject();
}

}  // namespace twinsift::fileops
