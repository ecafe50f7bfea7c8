/*
 * Lets the user edit a copy of the application options in a fixed-size dialog whose controls are
 * placed by hand. OptionsUniversal drives it: it hands over the forget callback, fills the boxes,
 * has its caller's function run the dialog, and reads the boxes back only after acceptance. The
 * callback must be set before the boxes are filled, because that step also decides whether the
 * forget button is enabled. Forgetting the folders takes effect on the click, so cancelling
 * afterwards does not bring them back.
 */
#include "shell/options_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "engine/hash_cache.h"
#include "gui_common/dialog_buttons.h"

namespace twinsift::shell {

namespace {

constexpr int kClientWidth = 490;
constexpr int kClientHeight = 350;
constexpr int kMargin = 8;

// Returns the same pointer with its concrete type, so a widget can be created, named and stored in
// one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

OptionsDialog::OptionsDialog(QWidget* parent)
    // Only a title: the dialog is left with its own buttons.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(tr("Twinsift Options"));
  setFixedSize(kClientWidth, kClientHeight);

  pages_ = Named(new QTabWidget(this), "pages");
  // Tabs light up under the mouse only when the tab bar receives hover events.
  pages_->tabBar()->setAttribute(Qt::WA_Hover, true);

  // Created without a parent because addTab hands the page over to the tab widget.
  general_page_ = Named(new QWidget, "generalPage");
  pages_->addTab(general_page_, tr("General"));
  screen_saver_box_ = Named(
      new QCheckBox(tr("Disable Screen Saver while searching"), general_page_), "screenSaverBox");
  sound_box_ =
      Named(new QCheckBox(tr("Notify by sound when search completed"), general_page_), "soundBox");
  remember_folders_box_ =
      Named(new QCheckBox(tr("Remember the folder list for the next start"), general_page_),
            "rememberFoldersBox");
  forget_folders_button_ = Named(
      new QPushButton(tr("Forget the Remembered Folders"), general_page_), "forgetFoldersButton");
  // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press this
  // one and forget the folders.
  forget_folders_button_->setAutoDefault(false);
  screen_saver_box_->setGeometry(16, 16, 420, 22);
  sound_box_->setGeometry(16, 44, 420, 22);
  remember_folders_box_->setGeometry(16, 72, 420, 22);
  // Sized to its translated text here, before its height is used to place the boxes below.
  forget_folders_button_->adjustSize();
  forget_folders_button_->move(36, 100);
  remember_checksums_box_ =
      Named(new QCheckBox(tr("Remember file checksums between searches"), general_page_),
            "rememberChecksumsBox");
  remember_checksums_box_->setToolTip(
      tr("A file unchanged since an earlier search is not read again, unless its bytes are "
         "compared. The checksums are kept in %1.")
          .arg(QString::fromStdString(engine::DefaultHashCacheFile())));
  remember_checksums_box_->setGeometry(16, 100 + forget_folders_button_->height() + 10, 420, 22);
  search_trash_box_ = Named(
      new QCheckBox(tr("Search the trash folders too"), general_page_), "searchTrashBox");
  search_trash_box_->setToolTip(
      tr("Off, the trash folders are left out of a search and named as such. On, they are "
         "searched, but a copy in the trash is never the one kept: emptying the trash would "
         "take it."));
  // QRect::bottom() is top + height - 1, so 7 leaves a gap of 6 pixels: a box at 136 ends at 157
  // and this one starts at 164, the same step of 28 as the rows at 16, 44 and 72.
  search_trash_box_->setGeometry(16, remember_checksums_box_->geometry().bottom() + 7, 420, 22);
  connect(forget_folders_button_, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function would throw.
    if (!forgetFolders) return;
    forgetFolders();
    // Done once: the button says so by going off.
    forget_folders_button_->setEnabled(false);
  });

  // Made after the pages, so Tab reaches them first. Enter is not bound to either button.
  auto* buttons = gui_common::OkCancelWithoutDefault(this, &ok_button_, &cancel_button_);
  const int button_height = buttons->sizeHint().height();
  const int button_top = kClientHeight - kMargin - button_height;
  buttons->setGeometry(kMargin, button_top, kClientWidth - 2 * kMargin, button_height);
  // With buttons 24 high, button_top is 318 and the pages are 302 high, ending at 310, one margin
  // above the buttons.
  pages_->setGeometry(kMargin, kMargin, kClientWidth - 2 * kMargin, button_top - 2 * kMargin);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void OptionsDialog::SetOptions(const AppOptions& options) {
  screen_saver_box_->setChecked(options.DisableScreenSaver);
  sound_box_->setChecked(options.NotifyBySound);
  remember_folders_box_->setChecked(options.RememberFolders);
  remember_checksums_box_->setChecked(options.RememberChecksums);
  search_trash_box_->setChecked(options.SearchTrash);
  forget_folders_button_->setEnabled(static_cast<bool>(forgetFolders));
}

// Starts from a default AppOptions, and the result replaces the caller's whole struct, so an
// option needs a line both here and in SetOptions to survive.
AppOptions OptionsDialog::Options() const {
  AppOptions options;
  options.DisableScreenSaver = screen_saver_box_->isChecked();
  options.NotifyBySound = sound_box_->isChecked();
  options.RememberFolders = remember_folders_box_->isChecked();
  options.RememberChecksums = remember_checksums_box_->isChecked();
  options.SearchTrash = search_trash_box_->isChecked();
  return options;
}

void OptionsDialog::keyPressEvent(QKeyEvent* event) {
  // Esc is not bound to Cancel either; QDialog would otherwise reject on it.
  if (event->matches(QKeySequence::Cancel)) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// run_dialog must not return before the dialog has closed: the outcome is read right after it, and
// the dialog is destroyed when this function ends.
void OptionsUniversal(AppOptions& options, const std::function<void(QDialog&)>& run_dialog,
                      QWidget* parent, std::function<void()> forget_folders) {
  OptionsDialog dialog(parent);
  dialog.forgetFolders = std::move(forget_folders);
  dialog.SetOptions(options);
  run_dialog(dialog);
  if (dialog.Accepted()) options = dialog.Options();
}

}  // namespace twinsift::shell
