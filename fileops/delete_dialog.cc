#include "fileops/delete_dialog.h"

#include "fileops/dialog_parts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "gui_common/dialog_buttons.h"

namespace twinsift::fileops {

DeleteDialog::DeleteDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Delete Marked Files"));
  setFixedSize(420, 350);

  warningImage = Named(new QLabel(this), "warningImage");
  warningImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48));
  warningImage->setAlignment(Qt::AlignCenter);

  warningLabel = Named(new QLabel(QStringLiteral("WARNING ! Delete your files at your own risk. You "
                                           "should make sure those files can be deleted safely. "
                                           "If you are not sure, just click Cancel to abort."),
                            this),
                 "warningLabel");
  warningLabel->setWordWrap(true);

  adviceLabel = Named(new QLabel(QStringLiteral("RECOMMENDATION : It is recommended that you move the "
                                           "files to a temporary folder for keeping and get "
                                           "confirmation before deletion."),
                            this),
                 "adviceLabel");
  adviceLabel->setWordWrap(true);
  QFont emphasis = adviceLabel->font();
  emphasis.setBold(true);
  emphasis.setUnderline(true);
  adviceLabel->setFont(emphasis);

  yesToAllBox = Named(new QCheckBox(QStringLiteral("Respond with \"&Yes to All\" for any dialog box "
                                                 "that is displayed."),
                                  this),
                    "yesToAllBox");
  removeEmptyBox = Named(new QCheckBox(QStringLiteral("&Remove empty directory."), this), "removeEmptyBox");

  methodGroup = Named(new QGroupBox(QStringLiteral("Delete Method"), this), "methodGroup");
  // Auto-exclusive siblings: picking one clears the other, yet none is picked at first, so
  // the user has to choose a method on purpose.
  permanentRadio = Named(new QRadioButton(QStringLiteral("&Delete Files permanently."), methodGroup),
                       "permanentRadio");
  trashRadio =
      Named(new QRadioButton(QStringLiteral("&Move Files to Recycle Bin as possible."), methodGroup),
            "trashRadio");
  auto* group_layout = new QVBoxLayout(methodGroup);
  group_layout->addWidget(permanentRadio);
  group_layout->addWidget(trashRadio);

  auto* buttons = gui_common::OkCancelWithoutDefault(this, &okButton, &cancelButton);
  buttons->setCenterButtons(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(warningImage);
  layout->addWidget(warningLabel);
  layout->addWidget(adviceLabel);
  layout->addWidget(yesToAllBox);
  layout->addWidget(removeEmptyBox);
  layout->addWidget(methodGroup);
  layout->addStretch(1);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &DeleteDialog::OnOk);
  connect(buttons, &QDialogButtonBox::rejected, this, &DeleteDialog::OnCancel);
}

DeleteOptions DeleteDialog::Options() const {
  DeleteOptions options;
  options.YesToAll = yesToAllBox->isChecked();
  options.RemoveEmptyDirectory = removeEmptyBox->isChecked();
  options.DeletePermanently = permanentRadio->isChecked();
  options.ToRecycleBin = trashRadio->isChecked();
  return options;
}

void DeleteDialog::OnOk() {
  accepted_ = true;
  accept();
}

void DeleteDialog::OnCancel() {
  accepted_ = false;
  reject();
}

}  // namespace twinsift::fileops
