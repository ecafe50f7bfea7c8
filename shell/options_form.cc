/*
 * Builds a fixed-size dialog with two option boxes and carries their states to and from an
 * AppOptions value. OptionsUniversal drives one full round: it fills the boxes, hands the dialog
 * to run_dialog and reads the boxes back only if the dialog reports acceptance. The two button
 * handlers note the outcome before closing, so Cancel leaves the caller's options as they were.
 */
#include "shell/options_form.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace twinsift::shell {

namespace {

constexpr int kClientWidth = 490;
constexpr int kClientHeight = 350;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// Hands the same pointer back, so a widget can be created, named and stored in one expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

OptionsDialog::OptionsDialog(QWidget* parent)
    // Only a title: the dialog is left with its own buttons.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Twinsift Options"));
  setFixedSize(kClientWidth, kClientHeight);

  // 350 - 8 - 25 puts the buttons at 317. The tabs start at 8 and are 317 - 16 = 301 high, so they
  // end at 309, one margin above the buttons.
  const int button_top = kClientHeight - kMargin - kButtonHeight;
  PageControl1 = Named(new QTabWidget(this), "PageControl1");
  PageControl1->setGeometry(kMargin, kMargin, kClientWidth - 2 * kMargin,
                            button_top - 2 * kMargin);
  // Tabs light up under the mouse only when the tab bar receives hover events.
  PageControl1->tabBar()->setAttribute(Qt::WA_Hover, true);

  // Made without a parent; addTab takes the page over and owns it from then on.
  TabSheet1 = Named(new QWidget, "TabSheet1");
  PageControl1->addTab(TabSheet1, QStringLiteral("General"));
  CheckBox1 = Named(new QCheckBox(QStringLiteral("Disable Screen Saver while searching"), TabSheet1),
                    "CheckBox1");
  CheckBox2 = Named(new QCheckBox(QStringLiteral("Notify by sound when search completed"), TabSheet1),
                    "CheckBox2");
  CheckBox1->setGeometry(16, 16, 420, 22);
  CheckBox2->setGeometry(16, 44, 420, 22);

  Button1 = Named(new QPushButton(QStringLiteral("OK"), this), "Button1");
  Button2 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button2");
  // Cancel is placed first because OK is measured from it: Cancel at 490 - 8 - 75 = 407, OK at 407
  // - 8 - 75 = 324.
  Button2->setGeometry(kClientWidth - kMargin - kButtonWidth, button_top, kButtonWidth,
                       kButtonHeight);
  Button1->setGeometry(Button2->x() - kMargin - kButtonWidth, button_top, kButtonWidth,
                       kButtonHeight);
  // Enter is not bound to either button.
  for (QPushButton* button : {Button1, Button2}) {
    // Push buttons in a QDialog are auto-default from the start, so clearing only the default flag
    // would still let Enter press one.
    button->setAutoDefault(false);
    button->setDefault(false);
  }

  connect(Button1, &QPushButton::clicked, this, &OptionsDialog::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &OptionsDialog::Button2Click);
}

void OptionsDialog::SetOptions(const AppOptions& options) {
  CheckBox1->setChecked(options.DisableScreenSaver);
  CheckBox2->setChecked(options.NotifyBySound);
}

AppOptions OptionsDialog::Options() const {
  AppOptions options;
  options.DisableScreenSaver = CheckBox1->isChecked();
  options.NotifyBySound = CheckBox2->isChecked();
  return options;
}

void OptionsDialog::keyPressEvent(QKeyEvent* event) {
  // Esc is not bound to Cancel either; QDialog would otherwise reject on it.
  if (event->matches(QKeySequence::Cancel)) {
    // Accepting the event also keeps it from travelling on to a parent widget.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void OptionsDialog::Button1Click() {
  // Set before accept(), so slots that run on the dialog's signals already see the outcome.
  accepted_ = true;
  accept();
}

void OptionsDialog::Button2Click() {
  accepted_ = false;
  reject();
}

void OptionsUniversal(AppOptions& options, const std::function<void(QDialog&)>& run_dialog,
                      QWidget* parent) {
  OptionsDialog dialog(parent);
  dialog.SetOptions(options);
  // Must not return before the dialog is closed, since the outcome is read straight after it.
  run_dialog(dialog);
  if (dialog.Accepted()) options = dialog.Options();
}

}  // namespace twinsift::shell
