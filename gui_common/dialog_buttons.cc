#include "gui_common/dialog_buttons.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>

namespace twinsift::gui_common {

namespace {

class DialogButtonTexts {
  Q_DECLARE_TR_FUNCTIONS(twinsift::gui_common::DialogButtonTexts)
};

}  // namespace

QDialogButtonBox* OkCancelWithoutDefault(QWidget* dialog, QPushButton** ok, QPushButton** cancel) {
  auto* box = new QDialogButtonBox(dialog);
  // YesRole rather than AcceptRole: when shown, the box makes its first accept button the default
  // unless some other button is. YesRole sits in the same place and also emits accepted().
  *ok = box->addButton(DialogButtonTexts::tr("OK"), QDialogButtonBox::YesRole);
  *cancel = box->addButton(DialogButtonTexts::tr("Cancel"), QDialogButtonBox::RejectRole);
  (*ok)->setObjectName(QStringLiteral("okButton"));
  (*cancel)->setObjectName(QStringLiteral("cancelButton"));
  for (QPushButton* button : {*ok, *cancel}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  return box;
}

}  // namespace twinsift::gui_common
