#include "gui_common/dialog_buttons.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace twinsift::gui_common {

QDialogButtonBox* OkCancelWithoutDefault(QWidget* dialog, QPushButton** ok, QPushButton** cancel) {
  auto* box = new QDialogButtonBox(dialog);
  // YesRole rather than AcceptRole: when shown, the box makes its first accept button the default
  // unless some other button is. YesRole sits in the same place and also emits accepted().
  *ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::YesRole);
  *cancel = box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  (*ok)->setObjectName(QStringLiteral("okButton"));
  (*cancel)->setObjectName(QStringLiteral("cancelButton"));
  for (QPushButton* button : {*ok, *cancel}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  return box;
}

}  // namespace twinsift::gui_common
