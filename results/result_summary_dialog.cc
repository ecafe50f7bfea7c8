#include "results/result_summary_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

namespace twinsift::results {
namespace {

constexpr int kClientWidth = 442;
constexpr int kClientHeight = 186;
constexpr int kLabelLeft = 30;
constexpr int kLabelWidth = kClientWidth - kLabelLeft - 4;
constexpr int kFirstLineTop = 42;
constexpr int kLineStep = 24;
constexpr int kButtonBottomMargin = 20;
// Room for the line and the button on what was not checked.
constexpr int kNotCheckedHeight = 44;

// A line of the summary: long sizes and counts wrap instead of running off the dialog.
QLabel* MakeLine(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Places the label at `top` (or lower, below `above`) at its full wrapped height; returns its
// bottom edge.
int PlaceLine(QLabel* label, int top, int above) {
  label->setGeometry(kLabelLeft, std::max(top, above + 6), kLabelWidth,
                     label->heightForWidth(kLabelWidth));
  return label->geometry().bottom();
}

}  // namespace

ResultSummaryDialog::ResultSummaryDialog(const QString& label1, const QString& label2,
                                         QWidget* parent)
    // Only a title: the dialog is closed with its OK button.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(tr("Twinsift Search Result"));

  files_label_ = MakeLine(label1, QStringLiteral("filesLabel"), this);
  groups_label_ = MakeLine(label2, QStringLiteral("groupsLabel"), this);

  buttons_ = new QDialogButtonBox(this);
  buttons_->setCenterButtons(true);
  ok_button_ = buttons_->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
  ok_button_->setObjectName(QStringLiteral("okButton"));
  ok_button_->setDefault(true);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  PlaceContents();
}

void ResultSummaryDialog::AddNotCheckedLine(const QString& text) {
  if (not_checked_label_ == nullptr) {
    not_checked_label_ = MakeLine(text, QStringLiteral("notCheckedLabel"), this);
    not_checked_button_ = new QPushButton(tr("Files not checked..."), this);
    not_checked_button_->setObjectName(QStringLiteral("notCheckedButton"));
    not_checked_button_->setAutoDefault(false);
    connect(not_checked_button_, &QPushButton::clicked, this,
            &ResultSummaryDialog::notCheckedRequested);
  }
  not_checked_label_->setText(text);
  PlaceContents();
}

void ResultSummaryDialog::PlaceContents() {
  // Lines keep their usual places while they fit on one line; a wrapped line pushes the rest
  // down and the dialog grows.
  int bottom = PlaceLine(files_label_, kFirstLineTop, 0);
  bottom = PlaceLine(groups_label_, kFirstLineTop + kLineStep, bottom);
  int height = kClientHeight;
  if (not_checked_label_ != nullptr) {
    bottom = PlaceLine(not_checked_label_, kFirstLineTop + 2 * kLineStep, bottom);
    not_checked_button_->move(kLabelLeft, bottom + 8);
    not_checked_button_->resize(not_checked_button_->sizeHint());
    bottom = not_checked_button_->geometry().bottom();
    height += kNotCheckedHeight;
  }
  const int buttons_height = buttons_->sizeHint().height();
  height = std::max(height, bottom + 12 + buttons_height + kButtonBottomMargin);
  setFixedSize(kClientWidth, height);
  buttons_->setGeometry(0, height - kButtonBottomMargin - buttons_height, kClientWidth,
                        buttons_height);
}

void ResultSummaryDialog::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system (e.g. restoring a minimized window);
  // they must not reset check boxes the user changed since the dialog appeared.
  if (!event->spontaneous() && onShow) onShow();
  QDialog::showEvent(event);
}

}  // namespace twinsift::results
