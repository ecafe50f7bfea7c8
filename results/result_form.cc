#include "results/result_form.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace twinsift::results {
namespace {

constexpr int kClientWidth = 442;
constexpr int kClientHeight = 186;
constexpr int kLabelLeft = 30;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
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
  Label1 = new QLabel(label1, this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(kLabelLeft, 42);
  Label1->resize(labelWidth, Label1->sizeHint().height());

  Label2 = new QLabel(label2, this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->move(kLabelLeft, 66);
  Label2->resize(labelWidth, Label2->sizeHint().height());

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry((kClientWidth - kButtonWidth) / 2,
                       kClientHeight - kButtonBottomMargin - kButtonHeight, kButtonWidth,
                       kButtonHeight);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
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
  notCheckedLabel->resize(Label1->width(), notCheckedLabel->sizeHint().height());
  notCheckedButton = new QPushButton(QStringLiteral("Files not checked..."), this);
  notCheckedButton->setObjectName(QStringLiteral("notCheckedButton"));
  notCheckedButton->setAutoDefault(false);
  notCheckedButton->move(kLabelLeft, notCheckedLabel->geometry().bottom() + 8);
  notCheckedButton->resize(notCheckedButton->sizeHint());
  connect(notCheckedButton, &QPushButton::clicked, this, &ResultSummaryDialog::notCheckedRequested);
  Button1->move(Button1->x(), height - kButtonBottomMargin - kButtonHeight);
}

void ResultSummaryDialog::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system (e.g. restoring a minimized window);
  // they must not reset check boxes the user changed since the dialog appeared.
  if (!event->spontaneous() && onShow) onShow();
  QDialog::showEvent(event);
}

}  // namespace twinsift::results
