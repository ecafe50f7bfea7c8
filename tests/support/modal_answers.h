// Answers the program's modal windows as a person does: a window is answered only once it is
// the one Qt lets the person reach (QApplication::activeModalWidget), and its button is clicked
// or its key pressed through the window system, so a window that another modal one blocks does
// not get the click. Each answer is a step, taken in order.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <functional>

namespace twinsift::testing {

// Every text a window shows a person: its title, a message box's text, its labels.
inline QString ShownText(QWidget* window) {
  QStringList parts{window->windowTitle()};
  if (auto* box = qobject_cast<QMessageBox*>(window)) parts << box->text();
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->isVisible()) parts << label->text();
  }
  return parts.join(QLatin1Char('\n'));
}

inline QString PlainButtonText(const QAbstractButton* button) {
  return button->text().remove(QLatin1Char('&'));
}

// The visible button of window whose text (without its "&") or object name is name.
inline QAbstractButton* ButtonOf(QWidget* window, const QString& name) {
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (b->isVisible() && (PlainButtonText(b) == name || b->objectName() == name)) return b;
  }
  return nullptr;
}

// A click given to the widget's window as the window system gives it: at the middle of the
// widget, or for a check box or radio button on its box, which a wide one's middle may miss.
inline void ClickAsPerson(QWidget* widget) {
  QWidget* top = widget->window();
  // Xvfb runs without a window manager: nothing gives a new window the focus but us.
  top->activateWindow();
  QPoint at = widget->rect().center();
  if (auto* b = qobject_cast<QAbstractButton*>(widget); b != nullptr && b->isCheckable()) {
    at.setX(qMin(at.x(), widget->height() / 2));
  }
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, at));
}

inline void KeyAsPerson(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
  // Keys go to the active window only, and the X server makes it active in its own time.
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) qWarning("the window did not become active");
  QTest::keyClick(window->windowHandle(), key, modifiers);
}

class ModalAnswers {
 public:
  struct Step {
    Step(QString expect_text, QString button_name, int open_for_ms = 0,
         std::function<void(QWidget*)> first = {}, Qt::Key key_to_press = Qt::Key_unknown)
        : expect(std::move(expect_text)),
          button(std::move(button_name)),
          open_ms(open_for_ms),
          before(std::move(first)),
          key(key_to_press) {}
    QString expect;   // a piece of the window's text; empty matches any window
    QString button;   // the button to click, by text or object name; empty: press key
    int open_ms = 0;  // how long the window stays open before it is answered
    // Done to the window first, as the person would: type in a box, tick an option.
    std::function<void(QWidget*)> before;
    Qt::Key key = Qt::Key_unknown;
  };

  ModalAnswers() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }

  ModalAnswers& Then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
  }

  bool AllAnswered() const { return steps_.empty() && !acting_; }
  // The text of every window answered, in order.
  QStringList seen;
  // Set when a window came that the next step does not expect.
  QString unexpected;

 private:
  void Look() {
    if (acting_) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || modal == answered_ ||
        modal->windowHandle() == nullptr || !modal->windowHandle()->isExposed()) {
      shown_for_.invalidate();
      return;
    }
    if (!shown_for_.isValid()) shown_for_.start();
    const QString text = ShownText(modal);
    const bool expected = !steps_.empty() &&
                          (steps_.front().expect.isEmpty() || text.contains(steps_.front().expect));
    // The action's progress is waited out, as a person does; anything else is a surprise.
    // Either is closed after a while, so that a failing test ends rather than waits for ever.
    if (!expected) {
      const bool progress = modal->objectName() == QLatin1String("actionProgress");
      if (!progress) unexpected = text;
      if (shown_for_.elapsed() > kGiveUpMs) {
        // A person waiting this long on the progress presses its Stop.
        if (progress) unexpected = QStringLiteral("waited on the progress: ") + text;
        answered_ = modal;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      }
      return;
    }
    const Step& step = steps_.front();
    if (shown_for_.elapsed() < step.open_ms) return;
    // The answer may open a window of its own and run its loop: not from inside this tick,
    // or the timer would not come again until that window closed.
    acting_ = true;
    QPointer<QWidget> window = modal;
    QTimer::singleShot(0, [this, window, text] {
      Step step = std::move(steps_.front());
      steps_.pop_front();
      shown_for_.invalidate();
      if (window) {
        answered_ = window;
        seen << text;
        if (step.before) step.before(window);
        if (!step.button.isEmpty()) {
          if (QAbstractButton* b = ButtonOf(window, step.button)) {
            acting_ = false;
            ClickAsPerson(b);
            return;
          }
          unexpected = QStringLiteral("no button \"%1\" in: %2").arg(step.button, text);
        } else if (step.key != Qt::Key_unknown) {
          acting_ = false;
          KeyAsPerson(window, step.key);
          return;
        }
      }
      acting_ = false;
    });
  }

  static constexpr int kGiveUpMs = 8000;
  std::deque<Step> steps_;
  QTimer timer_;
  QElapsedTimer shown_for_;
  QPointer<QWidget> answered_;
  bool acting_ = false;
};

}  // namespace twinsift::testing
