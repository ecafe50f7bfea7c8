// The "Powerful Marker" notice: the feature is not in this edition; offers a way to ask for it.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

namespace twinsift::shell {

class TAmForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAmForm(QWidget* parent = nullptr);

  // Opens the offer e-mail; replaceable so tests can check the address without a mail program.
  std::function<void(const QUrl&)> openUrl;

 private slots:
  void EmailButtonClick();

 private:
  QLabel* NoticeLabel;
  QLabel* PromoLabel;
  QPushButton* EmailButton;
  QPushButton* CloseButton;
};

}  // namespace twinsift::shell
