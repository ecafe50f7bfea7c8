// The Options dialog and the run-wide options it edits.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QPushButton;
class QTabWidget;
class QWidget;

namespace twinsift::shell {

// Both on at a first start; kept between starts in the user's settings.
struct AppOptions {
  bool DisableScreenSaver = true;
  bool NotifyBySound = true;
  bool RememberFolders = true;  // the folder list comes back at the next start
  // Files unchanged since an earlier search are not read again for their checksums.
  bool RememberChecksums = true;
  // Trash folders are searched too; off, they are left out and named.
  bool SearchTrash = false;

  friend bool operator==(const AppOptions&, const AppOptions&) = default;
};

class OptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit OptionsDialog(QWidget* parent = nullptr);

  void SetOptions(const AppOptions& options);
  // Empties the folder list kept for the next start; without it the button is off.
  std::function<void()> forgetFolders;
  AppOptions Options() const;
  // True only when OK closed the dialog.
  bool Accepted() const { return result() == QDialog::Accepted; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTabWidget* pages_;
  QWidget* general_page_;
  QCheckBox* screen_saver_box_;
  QCheckBox* sound_box_;
  QCheckBox* remember_folders_box_;
  QPushButton* forget_folders_button_;
  QCheckBox* remember_checksums_box_;
  QCheckBox* search_trash_box_;
  QPushButton* ok_button_;
  QPushButton* cancel_button_;
};

// Shows the dialog with the current options through run_dialog (which runs it modally) and
// takes the boxes' states only when the dialog was left with OK.
void OptionsUniversal(AppOptions& options, const std::function<void(QDialog&)>& run_dialog,
                      QWidget* parent, std::function<void()> forget_folders = {});

}  // namespace twinsift::shell
