/*
 * Shows a running file operation to the person: its questions as message boxes, its progress as a
 * window living from ProgressBegin to ProgressEnd. QtOperationUi holds the owner widget as a plain
 * pointer, so the owner must outlive it. The rest stands apart from that: error wording, two ways
 * to show a file's properties, and a test for runnable files.
 */
#include "fileops/operation_dialogs.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "fs/file_stream.h"
#include "fs/path_utils.h"
#include "gui_common/path_text.h"
#include "platform/file_operations.h"

namespace twinsift::fileops {

namespace {

// The context of the texts outside the dialog class.
class OperationTexts {
  // The string is the context translations are looked up under, so changing it loses them.
  Q_DECLARE_TR_FUNCTIONS(twinsift::fileops::OperationTexts)
};

Answer Ask(QWidget* owner, const QString& text) {
  // No is the default, so a stray Enter skips the item. Escape or closing the box counts as
  // Cancel.
  const auto button = QMessageBox::question(
      owner, QStringLiteral("Twinsift"), text,
      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
  return button == QMessageBox::Yes  ? Answer::kYes
         : button == QMessageBox::No ? Answer::kNo
                                     : Answer::kCancel;
}

}  // namespace

QtOperationUi::~QtOperationUi() {
  ProgressEnd();
}

Answer QtOperationUi::Confirm(const std::string& question) {
  return Ask(owner_, QString::fromStdString(question));
}

Answer QtOperationUi::ConfirmMakeFolder(const platform::PathString& folder) {
  return Ask(owner_, OperationTexts::tr("The folder \"%1\" does not exist. Create it?")
                         .arg(gui_common::ShownPath(folder)));
}

void QtOperationUi::ProgressBegin(const std::string& title) {
  // progress_ holds one window, so an earlier one has to go first.
  ProgressEnd();
  progress_ = new QProgressDialog(QString::fromStdString(title), QString(), 0, 1000, owner_);
  progress_->setWindowTitle(QStringLiteral("Twinsift"));
  progress_->setWindowModality(Qt::WindowModal);
  progress_->setCancelButton(nullptr);
  // Only operations that take long enough to notice show a window.
  progress_->setMinimumDuration(500);
  progress_->setValue(0);
}

// The bar has 1000 steps: 0.25 becomes 250, and 1.0 reaches the maximum, where QProgressDialog by
// default resets and hides itself. As the window is modal, setValue also handles pending events.
void QtOperationUi::ProgressUpdate(double fraction) {
  if (progress_) progress_->setValue(static_cast<int>(fraction * 1000));
}

// Deleting empties the QPointer, so a repeated call, or one after the owner destroyed the window,
// does nothing.
void QtOperationUi::ProgressEnd() {
  if (progress_) delete progress_.data();
}

// One arg() call fills both places, so a "%1" inside the system's text is not taken for a
// placeholder.
QString SystemErrorText(int error_code) {
  return OperationTexts::tr("System Error.  Code: %1.\n%2")
      .arg(QString::number(error_code), QString::fromStdString(fs::SystemErrorMessage(error_code)));
}

PropertiesDialog::PropertiesDialog(const platform::PathString& path, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(tr("Properties"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  struct stat st = {};
  // lstat describes a symbolic link itself, so a link whose target is gone still gets its rows.
  const bool found = ::lstat(path.c_str(), &st) == 0;
  const QLocale locale = QLocale::system();
  form->addRow(tr("Name:"), new QLabel(gui_common::ShownPath(platform::NameOf(path))));
  form->addRow(tr("Folder:"), new QLabel(gui_common::ShownPath(fs::FolderWithDelimiterOf(path))));
  if (found) {
    form->addRow(
        tr("Size:"),
        new QLabel(tr("%1 bytes").arg(locale.toString(static_cast<qlonglong>(st.st_size)))));
    form->addRow(
        tr("Type:"),
        new QLabel(QMimeDatabase().mimeTypeForFile(gui_common::ShownPath(path)).comment()));
    form->addRow(tr("Modified:"),
                 new QLabel(locale.toString(QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec),
                                            QLocale::LongFormat)));
    // The mask drops the file-type bits: mode 0100644 shows as 0644, 0104755 as 4755.
    form->addRow(tr("Permissions:"),
                 new QLabel(QStringLiteral("%1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))));
    const passwd* owner = ::getpwuid(st.st_uid);
    const group* grp = ::getgrgid(st.st_gid);
    form->addRow(tr("Owner:"),
                 new QLabel(QStringLiteral("%1 / %2").arg(
                     owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(st.st_uid),
                     grp ? QString::fromLocal8Bit(grp->gr_name) : QString::number(st.st_gid))));
  } else {
    form->addRow(tr("State:"), new QLabel(tr("The file no longer exists.")));
  }
  auto* close = new QPushButton(tr("Close"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignRight);
}

bool ShowPropertiesThroughFileManager(const QString& path) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
  call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
  // Blocks for up to 3000 ms; an error or timeout is not a ReplyMessage and gives false.
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
  return reply.type() == QDBusMessage::ReplyMessage;
}

bool WouldRunRatherThanOpen(const platform::PathString& path) {
  const std::string ext = fs::UpperCaseUtf8(fs::ExtensionOf(path));
  if (ext == ".EXE" || ext == ".DESKTOP") return true;
  struct stat st = {};
  // stat follows links, so a link to a program counts. Directories carry execute bits too, hence
  // the regular-file test; 0755 passes, 0644 does not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

}  // namespace twinsift::fileops
