/*
 * Asks for a new file name in a fixed-size window, with the old name filled in and selected. OK
 * and Cancel go straight to QDialog's accept and reject, so the dialog result alone records the
 * choice.
 */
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
  setWindowTitle(tr("Rename a File"));
  setFixedSize(400, 160);

  prompt_label_ =
      Named(new QLabel(tr("Please type a new name for\n\n%1").arg(full_path), this), "promptLabel");
  // A long path wraps at its blanks rather than widening the fixed-size dialog.
  prompt_label_->setWordWrap(true);
  name_edit_ = Named(new QLineEdit(file_name, this), "nameEdit");

  auto* buttons = gui_common::OkCancelWithoutDefault(this, &ok_button_, &cancel_button_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(prompt_label_);
  layout->addWidget(name_edit_);
  layout->addStretch(1);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Returns the box's text after a cancel too, so check Accepted() first.
QString RenameDialog::NewName() const {
  return name_edit_->text();
}

void RenameDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, as when a minimized window is restored;
  // selecting again then would let the next key wipe a half-typed name.
  if (!event->spontaneous()) FormShow();
}

void RenameDialog::FormShow() {
  // Typing replaces the old name at once.
  name_edit_->selectAll();
  name_edit_->setFocus();
}

}  // namespace twinsift::fileops
