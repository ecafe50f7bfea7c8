/*
 * Asks how marked files are to be deleted and hands the answers back as plain flags; it deletes
 * nothing itself. The constructor builds the widgets and ties the button box to QDialog's own
 * accept and reject, which close the dialog and set the result that Accepted() reads. Accepted()
 * has to be asked before Options() is acted on, since Options() reads the widgets as they stand
 * and answers after a Cancel too.
 */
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

// CustomizeWindowHint with just the title hint leaves the close button out of the title bar;
// Escape still rejects, as in any QDialog. The widgets made here get a parent, so Qt deletes them
// with the dialog.
DeleteDialog::DeleteDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(tr("Delete Marked Files"));
  setFixedSize(420, 350);

  warning_image_ = Named(new QLabel(this), "warningImage");
  warning_image_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48));
  warning_image_->setAlignment(Qt::AlignCenter);

  warning_label_ = Named(new QLabel(tr("WARNING ! Delete your files at your own risk. You "
                                       "should make sure those files can be deleted safely. "
                                       "If you are not sure, just click Cancel to abort."),
                                    this),
                         "warningLabel");
  warning_label_->setWordWrap(true);

  advice_label_ = Named(new QLabel(tr("RECOMMENDATION : It is recommended that you move the "
                                      "files to a temporary folder for keeping and get "
                                      "confirmation before deletion."),
                                   this),
                        "adviceLabel");
  advice_label_->setWordWrap(true);
  // This is a copy of the label's font, so the changes show only once setFont hands it back.
  QFont emphasis = advice_label_->font();
  emphasis.setBold(true);
  emphasis.setUnderline(true);
  advice_label_->setFont(emphasis);

  yes_to_all_box_ = Named(new QCheckBox(tr("Respond with \"&Yes to All\" for any dialog box "
                                           "that is displayed."),
                                        this),
                          "yesToAllBox");
  remove_empty_box_ = Named(new QCheckBox(tr("&Remove empty directory."), this), "removeEmptyBox");

  method_group_ = Named(new QGroupBox(tr("Delete Method"), this), "methodGroup");
  // Both radio buttons have the group box as parent, which makes them auto-exclusive: checking one
  // clears the other.
  permanent_radio_ =
      Named(new QRadioButton(tr("&Delete Files permanently."), method_group_), "permanentRadio");
  trash_radio_ = Named(
      new QRadioButton(tr("&Move Files to Recycle Bin as possible."), method_group_), "trashRadio");
  // Always the trash first, whatever was chosen last: a permanent delete is chosen on purpose.
  trash_radio_->setChecked(true);
  auto* group_layout = new QVBoxLayout(method_group_);
  group_layout->addWidget(permanent_radio_);
  group_layout->addWidget(trash_radio_);

  auto* buttons = gui_common::OkCancelWithoutDefault(this, &ok_button_, &cancel_button_);
  buttons->setCenterButtons(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(warning_image_);
  layout->addWidget(warning_label_);
  layout->addWidget(advice_label_);
  layout->addWidget(yes_to_all_box_);
  layout->addWidget(remove_empty_box_);
  layout->addWidget(method_group_);
  // Takes up the spare height of the fixed-size window, keeping the buttons at the bottom.
  layout->addStretch(1);
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// One radio button is checked from the start and the pair is exclusive, so exactly one of
// DeletePermanently and ToRecycleBin is true. An untouched dialog gives false, false, false, true
// in field order.
DeleteOptions DeleteDialog::Options() const {
  DeleteOptions options;
  options.YesToAll = yes_to_all_box_->isChecked();
  options.RemoveEmptyDirectory = remove_empty_box_->isChecked();
  options.DeletePermanently = permanent_radio_->isChecked();
  options.ToRecycleBin = trash_radio_->isChecked();
  return options;
}

}  // namespace twinsift::fileops
