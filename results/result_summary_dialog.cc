#include "results/result_summary_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace twinsift::results {
namespace {

constexpr int kClientWidth = 442;
constexpr int kClientHeight = 186;
constexpr int kLabelLeft = 30;
constexpr int kButtonBottomMargin = 20;
// Room for the line and the button on what was not checked.
constexpr int kNotCheckedHeight = 44;

}  // namespace

ResultSummaryDialog::ResultSummaryDialog(const QString& label1, const QString& label2,
                                         QWidget* parent)
    // Only a title: the dialog is closed with its OK button.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Twinsift Search Result"));
  setFixedSize(kClientWidth, kClientHeight);

  // Long sizes make the first line wide: let it run to the right edge.
  const int labelWidth = kClientWidth - kLabelLeft - 4;
  files_label_ = new QLabel(label1, this);
  files_label_->setObjectName(QStringLiteral("filesLabel"));
  files_label_->move(kLabelLeft, 42);
  files_label_->resize(labelWidth, files_label_->sizeHint().height());

  groups_label_ = new QLabel(label2, this);
  groups_label_->setObjectName(QStringLiteral("groupsLabel"));
  groups_label_->move(kLabelLeft, 66);
  groups_label_->resize(labelWidth, groups_label_->sizeHint().height());

  buttons_ = new QDialogButtonBox(this);
  buttons_->setCenterButtons(true);
  ok_button_ = buttons_->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok_button_->setObjectName(QStringLiteral("okButton"));
  ok_button_->setDefault(true);
  PlaceButtons(kClientHeight);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

void ResultSummaryDialog::AddNotCheckedLine(const QString& text) {
  if (not_checked_label_ != nullptr) {
    not_checked_label_->setText(text);
    return;
  }
  const int height = kClientHeight + kNotCheckedHeight;
  setFixedSize(kClientWidth, height);
  not_checked_label_ = new QLabel(text, this);
  not_checked_label_->setObjectName(QStringLiteral("notCheckedLabel"));
  not_checked_label_->move(kLabelLeft, 90);
  not_checked_label_->resize(files_label_->width(), not_checked_label_->sizeHint().height());
  not_checked_button_ = new QPushButton(QStringLiteral("Files not checked..."), this);
  not_checked_button_->setObjectName(QStringLiteral("notCheckedButton"));
  not_checked_button_->setAutoDefault(false);
  not_checked_button_->move(kLabelLeft, not_checked_label_->geometry().bottom() + 8);
  not_checked_button_->resize(not_checked_button_->sizeHint());
  connect(not_checked_button_, &QPushButton::clicked, this,
          &ResultSummaryDialog::notCheckedRequested);
  PlaceButtons(height);
}

void ResultSummaryDialog::PlaceButtons(int dialog_height) {
  const int height = buttons_->sizeHint().height();
  buttons_->setGeometry(0, dialog_height - kButtonBottomMargin - height, kClientWidth, height);
}

void ResultSummaryDialog::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system (e.g. restoring a minimized window);
  // they must not reset check boxes the user changed since the dialog appeared.
  if (!event->spontaneous() && onShow) onShow();
  QDialog::showEvent(event);
}

}  // namespace twinsift::results
