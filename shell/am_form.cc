/*
 * Builds a fixed-size notice of two text blocks above two centred buttons, all placed by pixel
 * coordinates. The constructor does the whole setup; afterwards the e-mail button hands a prepared
 * mail address to openUrl, and the other button closes the dialog.
 */
#include "shell/am_form.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

#include "shell/product_info.h"

namespace twinsift::shell {
namespace {

constexpr int kClientWidth = 511;
constexpr int kClientHeight = 417;
constexpr int kTextWidth = 470;
constexpr int kTextHeight = 120;
// Integer division: (511 - 470) / 2 gives 20.
constexpr int kTextLeft = (kClientWidth - kTextWidth) / 2;

// Wrapped text must fit the fixed kTextHeight. The blocks start at 20 and 160, so the first ends
// at 140 and the second at 280, above the button at 300.
QLabel* MakeText(const QString& name, const QString& text, int top, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(kTextLeft, top, kTextWidth, kTextHeight);
  return label;
}

// Centres the button by its width: 240 pixels wide starts at (511 - 240) / 2 = 135.
QPushButton* MakeButton(const QString& name, const QString& text, int width, int top,
                        QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry((kClientWidth - width) / 2, top, width, 30);
  return button;
}

}  // namespace

TAmForm::TAmForm(QWidget* parent)
    // Only a title: the dialog is closed with its Close button.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
  setWindowTitle(QStringLiteral("Powerful Marker"));
  setFixedSize(kClientWidth, kClientHeight);

  const QString product = QLatin1String(product::kProductName);
  NoticeLabel = MakeText(
      QStringLiteral("NoticeLabel"),
      QStringLiteral("The Powerful Marker is not part of %1 %2.\n\n"
                     "Where it is included, it marks the files of a search result by their "
                     "date, by a file-name pattern, by the folder they are in, or by any "
                     "combination of these, so that large results can be sorted out in a few "
                     "steps.")
          .arg(product, QLatin1String(product::kEditionLabel)),
      20, this);
  // The arguments are filled in together in one pass, so both %1 markers get the product name and
  // a percent sign inside a value is not taken for a marker.
  PromoLabel = MakeText(
      QStringLiteral("PromoLabel"),
      QStringLiteral("%1 editions with the Powerful Marker are available from %2. If you often "
                     "clean up large collections of duplicates, ask us for the current offer: "
                     "the button below starts an e-mail to us. More about %1 is at %3.")
          .arg(product, QLatin1String(product::kMakerName),
               QLatin1String(product::kWebAddress)),
      160, this);

  EmailButton = MakeButton(QStringLiteral("EmailButton"),
                           QStringLiteral("Ask for the Offer by E-mail"), 240, 300, this);
  connect(EmailButton, &QPushButton::clicked, this, &TAmForm::EmailButtonClick);

  CloseButton = MakeButton(QStringLiteral("CloseButton"), QStringLiteral("Close"), 100, 360, this);
  // Enter closes the notice unless the e-mail button has the focus, since that button stays
  // auto-default.
  CloseButton->setDefault(true);
  // close() ends in QDialog's reject, so exec() would return Rejected, as it does after Escape.
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
}

void TAmForm::EmailButtonClick() {
  // An empty openUrl is skipped, because calling it would throw.
  if (openUrl) openUrl(QUrl(QLatin1String(product::kOfferMailto)));
}

}  // namespace twinsift::shell
