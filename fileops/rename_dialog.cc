#include "fileops/rename_dialog.h"

#include "fileops/dialog_parts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include "gui_common/dialog_buttons.h"

namespace twinsift::fileops {

RenameDialog::RenameDialog(const QString& full_path, const QString& file_name, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Rename a File"));
  setFixedSize(400, 160);

  promptLabel = Named(new QLabel(QStringLiteral("Please type a new name for\n\n") + full_path, this),
                 "promptLabel");
  // A long path wraps at its blanks rather than widening the fixed-size dialog.
  promptLabel->setWordWrap(true);
  nameEdit = Named(new QLineEdit(file_name, this), "nameEdit");

  auto* buttons = gui_common::OkCancelWithoutDefault(this, &okButton, &cancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(promptLabel);
  layout->addWidget(nameEdit);
  layout->addStretch(1);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &RenameDialog::OnOk);
  connect(buttons, &QDialogButtonBox::rejected, this, &RenameDialog::OnCancel);
}

QString RenameDialog::NewName() const {
  return nameEdit->text();
}

void RenameDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void RenameDialog::FormShow() {
  // Typing replaces the old name at once.
  nameEdit->selectAll();
  nameEdit->setFocus();
}

void RenameDialog::OnOk() {
  accepted_ = true;
  accept();
}

void RenameDialog::OnCancel() {
  accepted_ = false;
  reject();
}

}  // namespace twinsift::fileops
