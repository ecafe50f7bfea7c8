/*
 * Collects the choices for deleting marked files in a fixed-size dialog and reports them as flags,
 * leaving the deletion to others. The two button slots record the outcome in accepted_ and then
 * close through QDialog, so Accepted() rests on that member and not on QDialog's result().
 * Options() reads the check boxes and radio buttons at the moment it is called, whichever button
 * closed the dialog.
 */
#include "fileops/delete_form.h"

#include "fileops/dialog_parts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace twinsift::fileops {

// The texts are plain literals that do not pass through tr(), so they stay the same in every
// language.
DeleteDialog::DeleteDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Delete Marked Files"));
  setFixedSize(420, 350);

  Image1 = Named(new QLabel(this), "Image1");
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48));
  Image1->setAlignment(Qt::AlignCenter);

  Label1 = Named(new QLabel(QStringLiteral("WARNING ! Delete your files at your own risk. You "
                                           "should make sure those files can be deleted safely. "
                                           "If you are not sure, just click Cancel to abort."),
                            this),
                 "Label1");
  Label1->setWordWrap(true);

  Label2 = Named(new QLabel(QStringLiteral("RECOMMENDATION : It is recommended that you move the "
                                           "files to a temporary folder for keeping and get "
                                           "confirmation before deletion."),
                            this),
                 "Label2");
  Label2->setWordWrap(true);
  // Starts from the label's current font, so family and size are kept and only weight and
  // underline change.
  QFont emphasis = Label2->font();
  emphasis.setBold(true);
  emphasis.setUnderline(true);
  Label2->setFont(emphasis);

  CheckBox1 = Named(new QCheckBox(QStringLiteral("Respond with \"&Yes to All\" for any dialog box "
                                                 "that is displayed."),
                                  this),
                    "CheckBox1");
  CheckBox2 = Named(new QCheckBox(QStringLiteral("&Remove empty directory."), this), "CheckBox2");

  GroupBox1 = Named(new QGroupBox(QStringLiteral("Delete Method"), this), "GroupBox1");
  // Auto-exclusive siblings: picking one clears the other, yet none is picked at first, so
  // the user has to choose a method on purpose.
  RadioButton1 = Named(new QRadioButton(QStringLiteral("&Delete Files permanently."), GroupBox1),
                       "RadioButton1");
  RadioButton2 =
      Named(new QRadioButton(QStringLiteral("&Move Files to Recycle Bin as possible."), GroupBox1),
            "RadioButton2");
  auto* group_layout = new QVBoxLayout(GroupBox1);
  group_layout->addWidget(RadioButton1);
  group_layout->addWidget(RadioButton2);

  // Fills in Button1 and Button2 through the addresses passed, so it has to run before the
  // connects below use them.
  auto* button_row = OkCancelRow(this, &Button1, &Button2, true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Image1);
  layout->addWidget(Label1);
  layout->addWidget(Label2);
  layout->addWidget(CheckBox1);
  layout->addWidget(CheckBox2);
  layout->addWidget(GroupBox1);
  layout->addStretch(1);
  layout->addLayout(button_row);

  // The clicks go to slots of this class, not straight to accept() and reject(), so that accepted_
  // is written as well.
  connect(Button1, &QPushButton::clicked, this, &DeleteDialog::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &DeleteDialog::Button2Click);
}

// Until a method is picked, DeletePermanently and ToRecycleBin are both false; afterwards exactly
// one is true, so a caller has three cases to tell apart. Ticking CheckBox2 and picking
// RadioButton2 gives false, true, false, true in field order.
DeleteOptions DeleteDialog::Options() const {
  DeleteOptions options;
  options.YesToAll = CheckBox1->isChecked();
  options.RemoveEmptyDirectory = CheckBox2->isChecked();
  options.DeletePermanently = RadioButton1->isChecked();
  options.ToRecycleBin = RadioButton2->isChecked();
  return options;
}

// The flag is set before accept(), because accept() emits signals and a slot connected to them may
// already ask Accepted().
void DeleteDialog::Button1Click() {
  accepted_ = true;
  accept();
}

// Clears the true that an earlier OK leaves behind when the same dialog object is shown again.
void DeleteDialog::Button2Click() {
  accepted_ = false;
  reject();
}

}  // namespace twinsift::fileops
