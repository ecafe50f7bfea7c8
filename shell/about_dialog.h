// The About dialog: program picture, name, edition and version, year, maker, web address, a short
// note about the program and a way to ask the maker for an offer.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

namespace twinsift::shell {

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);

  // Opens the web address and the offer e-mail; replaceable so tests need no browser or mail
  // program.
  std::function<void(const QUrl&)> openUrl;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void OpenWebsite();
  void WriteEmail();

 private:
  QLabel* logo_image_;
  QLabel* product_label_;
  QLabel* edition_label_;
  QLabel* year_label_;
  QLabel* maker_label_;
  QLabel* web_label_;
  QLabel* promo_label_;
  QPushButton* email_button_;
  QPushButton* ok_button_;
};

}  // namespace twinsift::shell
