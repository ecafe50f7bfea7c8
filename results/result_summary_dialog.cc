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

ResultSummaryDialog::ResultSummaryDialog(const QString& label1, const QString& label2, QWidget* parent)
    // Only a title: the dialog is closed with its OK button.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Twinsift Search Result"));
  setFixedSize(kClientWidth, kClientHeight);

  // Long sizes make the first line wide: let it run to the right edge.
  const int labelWidth = kClientWidth - kLabelLeft - 4;
  filesLabel = new QLabel(label1, this);
  filesLabel->setObjectName(QStringLiteral("filesLabel"));
  filesLabel->move(kLabelLeft, 42);
  filesLabel->resize(labelWidth, filesLabel->sizeHint().height());

  groupsLabel = new QLabel(label2, this);
  groupsLabel->setObjectName(QStringLiteral("groupsLabel"));
  groupsLabel->move(kLabelLeft, 66);
  groupsLabel->resize(labelWidth, groupsLabel->sizeHint().height());

  buttons = new QDialogButtonBox(this);
  buttons->setCenterButtons(true);
  okButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  okButton->setObjectName(QStringLiteral("okButton"));
  okButton->setDefault(true);
  PlaceButtons(kClientHeight);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
}

void ResultSummaryDialog::AddNotCheckedLine(const QString& text) {
  if (notCheckedLabel != nullptr) {
    notCheckedLabel->setText(text);
    return;
  }
  const int height = kClientHeight + kNotCheckedHeight;
  setFixedSize(kClientWidth, height);
  notCheckedLabel = new QLabel(text, this);
  notCheckedLabel->setObjectName(QStringLiteral("notCheckedLabel"));
  notCheckedLabel->move(kLabelLeft, 90);
  notCheckedLabel->resize(filesLabel->width(), notCheckedLabel->sizeHint().height());
  notCheckedButton = new QPushButton(QStringLiteral("Files not checked..."), this);
  notCheckedButton->setObjectName(QStringLiteral("notCheckedButton"));
  notCheckedButton->setAutoDefault(false);
  notCheckedButton->move(kLabelLeft, notCheckedLabel->geometry().bottom() + 8);
  notCheckedButton->resize(notCheckedButton->sizeHint());
  connect(notCheckedButton, &QPushButton::clicked, this, &ResultSummaryDialog::notCheckedRequested);
  PlaceButtons(height);
}

void ResultSummaryDialog::PlaceButtons(int dialog_height) {
  const int height = buttons->sizeHint().height();
  buttons->setGeometry(0, dialog_height - kButtonBottomMargin - height, kClientWidth, height);
}

void ResultSummaryDialog::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system (e.g. restoring a minimized window);
  // they must not reset check boxes the user changed since the dialog appeared.
  if (!event->spontaneous() && onShow) onShow();
  QDialog::showEvent(event);
}

}  // namespace twinsift::results
