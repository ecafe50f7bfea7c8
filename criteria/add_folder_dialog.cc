/*
 * Asks for one folder to search, with its size and date limits, and closes with OK only when the
 * entries make sense. The constructor builds the widgets and connects them: the tree fills the
 * path field, the check boxes switch the limit fields on and off, and OK leads to OnOk. OnOk
 * checks path, sizes, dates and finally the folder itself, and stops at the first problem.
 * Problems are told either in a label under the field, hidden again by the next edit, or through
 * the showWarning hook. After acceptance, Fields gives the entries to the caller.
 */
#include "criteria/add_folder_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui_common/folder_tree.h"
#include "gui_common/typed_text.h"
#include "resources/resources.h"

namespace twinsift::criteria {

namespace {

// Returns the widget with its own type, so that creating, naming and storing fit in one
// expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// Hidden explicitly, as a child that was not would appear together with the dialog. Refuse shows
// it when there is something to say.
QLabel* MessageLabel(const char* name, QWidget* parent) {
  auto* label = Named(new QLabel(parent), name);
  label->setWordWrap(true);
  label->hide();
  return label;
}

}  // namespace

AddFolderDialog::AddFolderDialog(QWidget* parent, QDate today)
    // Only a title, like the other dialogs: it is left with OK or Cancel.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  // A replaceable hook, so that a caller can take the warnings without a message box that waits
  // for a click.
  showWarning = [this](const QString& text) {
    QMessageBox::warning(this, QStringLiteral("Twinsift"), text);
  };

  setWindowTitle(tr("Add Folder"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setFixedSize(390, 561);

  folder_group_ = Named(new QGroupBox(tr("Select Folder to Search"), this), "folderGroup");
  tree_ = new gui_common::FolderTree(QStringLiteral("SearchTreeview"), folder_group_);
  // Read the hook when called, as it may be replaced after construction.
  tree_->showWarning = [this](const QString& text) { showWarning(text); };
  auto* group_layout = new QVBoxLayout(folder_group_);
  group_layout->addWidget(tree_);

  folder_edit_ = Named(new QLineEdit(this), "folderEdit");

  sub_folders_box_ = Named(new QCheckBox(tr("Include Sub-&Folder(s)"), this), "subFoldersBox");
  all_sizes_box_ = Named(new QCheckBox(tr("Search All File &Size"), this), "allSizesBox");
  all_dates_box_ = Named(new QCheckBox(tr("Search All File &Date"), this), "allDatesBox");
  // Done before the signals are connected, so the slots do not hear of it; the constructor calls
  // them itself at its end.
  for (QCheckBox* box : {sub_folders_box_, all_sizes_box_, all_dates_box_}) box->setChecked(true);
  reference_check_ = Named(new QCheckBox(tr("&Reference folder (searched, never changed)"), this),
                           "referenceCheck");
  reference_check_->setToolTip(
      tr("Its files are compared with the others but never marked, moved, deleted or "
         "replaced: the copy in it is the one that stays"));

  min_size_label_ = Named(new QLabel(tr("File Size Between"), this), "minSizeLabel");
  min_size_edit_ = Named(new QLineEdit(this), "minSizeEdit");
  min_size_edit_->setToolTip(tr("Leave blank or \"0\" for unlimited in lower size limit"));
  max_size_label_ = Named(new QLabel(QStringLiteral("-"), this), "maxSizeLabel");
  max_size_edit_ = Named(new QLineEdit(this), "maxSizeEdit");
  max_size_edit_->setToolTip(tr("Leave blank or \"0\" for unlimited in upper size limit"));
  size_unit_box_ = Named(new QComboBox(this), "sizeUnitBox");
  // Not translated: the text chosen here is passed on as the unit, to the size check and in
  // Fields.
  size_unit_box_->addItems({QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});
  size_unit_box_->setCurrentIndex(0);

  const QString date_format = QLocale::system().dateFormat(QLocale::ShortFormat);
  min_date_label_ = Named(new QLabel(tr("File Date Between"), this), "minDateLabel");
  min_date_picker_ = Named(new QDateEdit(today, this), "minDatePicker");
  max_date_label_ = Named(new QLabel(QStringLiteral("-"), this), "maxDateLabel");
  max_date_picker_ = Named(new QDateEdit(today, this), "maxDatePicker");
  for (QDateEdit* picker : {min_date_picker_, max_date_picker_}) {
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(date_format);
  }

  ok_button_ =
      Named(new QPushButton(resources::Icon(QStringLiteral("ok")), tr("&OK"), this), "okButton");
  ok_button_->setDefault(true);
  cancel_button_ =
      Named(new QPushButton(resources::Icon(QStringLiteral("cancel")), tr("&Cancel"), this),
            "cancelButton");

  auto* size_row = new QHBoxLayout;
  size_row->addWidget(min_size_label_);
  size_row->addWidget(min_size_edit_, 1);
  size_row->addWidget(max_size_label_);
  size_row->addWidget(max_size_edit_, 1);
  size_row->addWidget(size_unit_box_);
  auto* date_row = new QHBoxLayout;
  date_row->addWidget(min_date_label_);
  date_row->addWidget(min_date_picker_, 1);
  date_row->addWidget(max_date_label_);
  date_row->addWidget(max_date_picker_, 1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(ok_button_, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel_button_, QDialogButtonBox::RejectRole);

  folder_message_ = MessageLabel("folderMessage", this);
  size_message_ = MessageLabel("sizeMessage", this);
  date_message_ = MessageLabel("dateMessage", this);
  // Needs all three labels, so it comes after the last of them is made.
  ColourMessages();

  auto* layout = new QVBoxLayout(this);
  // The only row with a stretch factor. As the window has a fixed size, a message that appears
  // takes its room from the folder tree.
  layout->addWidget(folder_group_, 1);
  layout->addWidget(folder_edit_);
  layout->addWidget(folder_message_);
  layout->addWidget(sub_folders_box_);
  layout->addWidget(all_sizes_box_);
  layout->addWidget(all_dates_box_);
  layout->addLayout(size_row);
  layout->addWidget(size_message_);
  layout->addLayout(date_row);
  layout->addWidget(date_message_);
  layout->addWidget(reference_check_);
  layout->addWidget(buttons);

  // One way only: a path typed by hand does not move the tree. The line edit is what OnOk and
  // Fields read.
  connect(tree_, &gui_common::FolderTree::folderChanged, folder_edit_, &QLineEdit::setText);
  connect(all_sizes_box_, &QCheckBox::toggled, this, &AddFolderDialog::OnAllSizesToggled);
  connect(all_dates_box_, &QCheckBox::toggled, this, &AddFolderDialog::OnAllDatesToggled);
  // Goes to OnOk and not to accept, so that the dialog cannot close as accepted before the checks.
  // Cancel needs none and closes at once.
  connect(buttons, &QDialogButtonBox::accepted, this, &AddFolderDialog::OnOk);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // A message goes away as soon as anything it speaks of is changed, the "search all" box of its
  // limits included, since it may no longer hold. hide takes no arguments, so Qt drops those of
  // the signals.
  connect(folder_edit_, &QLineEdit::textChanged, folder_message_, &QWidget::hide);
  for (QLineEdit* edit : {min_size_edit_, max_size_edit_})
    connect(edit, &QLineEdit::textChanged, size_message_, &QWidget::hide);
  connect(size_unit_box_, &QComboBox::currentIndexChanged, size_message_, &QWidget::hide);
  connect(all_sizes_box_, &QCheckBox::toggled, size_message_, &QWidget::hide);
  for (QDateEdit* picker : {min_date_picker_, max_date_picker_})
    connect(picker, &QDateEdit::dateChanged, date_message_, &QWidget::hide);
  connect(all_dates_box_, &QCheckBox::toggled, date_message_, &QWidget::hide);

  // Brings the limit fields in line with the boxes, whose first state was set before the
  // connections.
  OnAllSizesToggled(all_sizes_box_->isChecked());
  OnAllDatesToggled(all_dates_box_->isChecked());
}

void AddFolderDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Follows a change between light and dark while the dialog is open. Setting the palettes of the
  // labels does not send this event to the dialog again, so there is no loop.
  if (event->type() == QEvent::PaletteChange) ColourMessages();
}

void AddFolderDialog::ColourMessages() {
  // A red that reads on the window's own background, light or dark.
  const bool dark = palette().color(QPalette::Window).lightness() < 128;
  // Lightness runs from 0 to 255. A window grey of 240 gets the dark red, one of 32 the light red.
  const QColor warning = dark ? QColor(255, 138, 128) : QColor(179, 38, 30);
  for (QLabel* label : {folder_message_, size_message_, date_message_}) {
    // A copy with one role changed, so the label keeps its other colours.
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, warning);
    label->setPalette(colours);
  }
}

// Leaves the dialog open with the focus where the correction is due. Selecting the text does not
// change it, so the message just shown is not hidden again. A date field is no QLineEdit and only
// gets the focus.
void AddFolderDialog::Refuse(QLabel* message, const QString& text, QWidget* field) {
  message->setText(text);
  message->show();
  field->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

// Sizes are the text as typed, not parsed. Limits are filled in even when their fields are
// disabled, so a reader must look at allSizes and allDates first.
AddFolderFields AddFolderDialog::Fields() const {
  AddFolderFields fields;
  fields.folder = folder_edit_->text();
  fields.subFolders = sub_folders_box_->isChecked();
  fields.allSizes = all_sizes_box_->isChecked();
  fields.minSize = min_size_edit_->text();
  fields.maxSize = max_size_edit_->text();
  fields.unit = size_unit_box_->currentText();
  fields.allDates = all_dates_box_->isChecked();
  fields.minDate = min_date_picker_->date();
  fields.maxDate = max_date_picker_->date();
  fields.reference = reference_check_->isChecked();
  return fields;
}

// Checked means no limits, hence the negation. Disabled fields keep their contents, which are
// there again when the box is cleared.
void AddFolderDialog::OnAllSizesToggled(bool checked) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           min_size_label_, min_size_edit_, max_size_label_, max_size_edit_, size_unit_box_})
    w->setEnabled(!checked);
}

void AddFolderDialog::OnAllDatesToggled(bool checked) {
  // The type is spelled out because the pointers are of different classes, from which a plain
  // braced list could not deduce one.
  for (QWidget* w : std::initializer_list<QWidget*>{min_date_label_, min_date_picker_,
                                                    max_date_label_, max_date_picker_})
    w->setEnabled(!checked);
}

void AddFolderDialog::OnOk() {
  // Trimmed before the test, so a path of blanks alone counts as empty.
  const QString path = gui_common::TrimBlanksAndControls(folder_edit_->text()).toString();
  if (path.isEmpty()) {
    Refuse(folder_message_, tr("Choose a folder or type its path."), folder_edit_);
    return;
  }
  if (!all_sizes_box_->isChecked()) {
    // Whole sentences for each side, so a language may word them its own way.
    const std::pair<QLineEdit*, QString> edits[] = {
        {min_size_edit_,
         tr("The lower size limit must be a whole number, in the unit chosen beside it or "
            "followed by a unit of its own (K, KB, M, MB, G, GB, T or TB), or blank or \"0\" "
            "for no limit.")},
        {max_size_edit_,
         tr("The upper size limit must be a whole number, in the unit chosen beside it or "
            "followed by a unit of its own (K, KB, M, MB, G, GB, T or TB), or blank or \"0\" "
            "for no limit.")}};
    // The lower limit is checked first, and only the first bad entry is reported. Both must be
    // acceptable before they are compared below.
    for (const auto& [edit, refusal] : edits) {
      if (SizeEntryAcceptable(edit->text(), size_unit_box_->currentText())) continue;
      showWarning(refusal);
      edit->setFocus();
      edit->selectAll();
      return;
    }
    if (SizeLimitsCrossed(Fields())) {
      Refuse(size_message_, tr("The minimum size is larger than the maximum."), min_size_edit_);
      return;
    }
  }
  // Only an end before the start is refused; the same day in both fields is a valid range of one
  // day.
  if (!all_dates_box_->isChecked() && max_date_picker_->date() < min_date_picker_->date()) {
    Refuse(date_message_, tr("The end date is before the start date."), max_date_picker_);
    return;
  }
  // Comes last, so the disk is asked only once the other entries are in order. A path that names a
  // file fails here too.
  if (QFileInfo(path).isDir()) {
      accept();
    return;
  }
  showWarning(tr("No such Folder!"));
  // Unlike the refusals above, this closes the dialog, with the same result as Cancel.
  reject();
}

}  // namespace twinsift::criteria
