/*
 * Asks for a new file name in a fixed-size window, with the old name filled in and selected. The
 * two button handlers record the choice in accepted_ before closing the dialog, and NewName reads
 * the box as it stands, with no trimming or checking.
 */
#include "fileops/rename_form.h"

#include "fileops/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace twinsift::fileops {

RenameDialog::RenameDialog(const QString& full_path, const QString& file_name, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Rename a File"));
  setFixedSize(400, 160);

  Label1 = Named(new QLabel(QStringLiteral("Please type a new name for\n\n") + full_path, this),
                 "Label1");
  // A long path wraps at its blanks rather than widening the fixed-size dialog.
  Label1->setWordWrap(true);
  Edit1 = Named(new QLineEdit(file_name, this), "Edit1");

  auto* button_row = OkCancelRow(this, &Button1, &Button2, false);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  layout->addStretch(1);
  layout->addLayout(button_row);

  connect(Button1, &QPushButton::clicked, this, &RenameDialog::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &RenameDialog::Button2Click);
}

QString RenameDialog::NewName() const {
  return Edit1->text();
}

void RenameDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs when the program shows the dialog, not when the window system does, so restoring a
  // minimized window keeps the cursor and a half-typed name unselected.
  if (!event->spontaneous()) FormShow();
}

void RenameDialog::FormShow() {
  // Typing replaces the old name at once.
  Edit1->selectAll();
  Edit1->setFocus();
}

void RenameDialog::Button1Click() {
  // Set before accept(), whose signals may run code that already reads the flag.
  accepted_ = true;
  accept();
}

void RenameDialog::Button2Click() {
  accepted_ = false;
  reject();
}

}  // namespace twinsift::fileops
