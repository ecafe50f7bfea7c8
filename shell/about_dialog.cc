/*
 * Builds a small fixed-size dialog from child widgets placed at pixel coordinates, without a
 * layout manager. The constructor creates the widgets and connects the buttons; from then on OK
 * accepts the dialog, the e-mail button calls WriteEmail, and a click or key press on the web
 * label passes through eventFilter to OpenWebsite. Both opening methods call openUrl as it is at
 * that moment, so a replacement set after construction takes effect.
 */
#include "shell/about_dialog.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "resources/resources.h"
#include "shell/product_info.h"

namespace twinsift::shell {
namespace {

constexpr int kClientWidth = 363;
constexpr int kClientHeight = 297;
constexpr int kPictureSize = 64;
constexpr int kMargin = 16;
// The text starts right of the picture, at 16 + 64 + 16 = 96, which leaves 363 - 96 - 16 = 251
// pixels for kTextWidth.
constexpr int kTextLeft = kMargin + kPictureSize + 16;
constexpr int kTextWidth = kClientWidth - kTextLeft - kMargin;
constexpr int kPromoWidth = 320;
constexpr int kPromoHeight = 120;
constexpr int kPromoLeft = (kClientWidth - kPromoWidth) / 2;

// The parent owns the label and deletes it. There is no word wrap, so text wider than kTextWidth
// is cut off; callers choose top and height so that the lines do not overlap.
QLabel* MakeLine(const QString& name, const QString& text, int top, int height, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(kTextLeft, top, kTextWidth, height);
  return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent)
    // A title bar with the close box and nothing else.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
  setWindowTitle(tr("About"));
  setFixedSize(kClientWidth, kClientHeight);

  logo_image_ = new QLabel(this);
  logo_image_->setObjectName(QStringLiteral("logoImage"));
  logo_image_->setGeometry(kMargin, kMargin, kPictureSize, kPictureSize);
  logo_image_->setPixmap(resources::Icon(QStringLiteral("twinsift")).pixmap(kPictureSize));

  const QString product = QLatin1String(product::kProductName);
  product_label_ = MakeLine(QStringLiteral("ProductLabel"), product, 14, 24, this);
  QFont product_font(QStringLiteral("Arial"));
  // A size in pixels, not points, keeps the text in proportion to its label, which is 24 pixels
  // high.
  product_font.setPixelSize(16);
  product_font.setBold(true);
  product_label_->setFont(product_font);

  edition_label_ =
      MakeLine(QStringLiteral("EditionLabel"),
               tr("%1 Version %2").arg(product::EditionLabel(), QLatin1String(product::kVersion)),
               40, 18, this);
  year_label_ =
      MakeLine(QStringLiteral("YearLabel"),
               tr("Released in %1").arg(QLatin1String(product::kReleaseYear)), 58, 18, this);
  maker_label_ =
      MakeLine(QStringLiteral("MakerLabel"), QLatin1String(product::kMakerName), 76, 18, this);

  web_label_ =
      MakeLine(QStringLiteral("WebLabel"), QLatin1String(product::kWebAddress), 96, 20, this);
  QFont link_font(QStringLiteral("Times New Roman"));
  link_font.setPixelSize(13);
  link_font.setItalic(true);
  link_font.setUnderline(true);
  web_label_->setFont(link_font);
  // The theme's link colour, so the address reads on dark themes too.
  web_label_->setForegroundRole(QPalette::Link);
  web_label_->setCursor(Qt::PointingHandCursor);
  web_label_->setToolTip(QLatin1String(product::kWebAddress));
  // Reachable with Tab and opened with Enter or Space, like a button.
  web_label_->setFocusPolicy(Qt::StrongFocus);
  // A QLabel has no clicked signal, so the dialog watches its events instead. eventFilter compares
  // against web_label_, which is why that is assigned first.
  web_label_->installEventFilter(this);

  promo_label_ =
      new QLabel(tr("%1 finds files with the same contents in the folders you choose. It "
                    "changes nothing on your disk until you tell it to, and what to keep is "
                    "always your decision. For use on many computers, ask %2 for an offer "
                    "with the button below.")
                     .arg(product, QLatin1String(product::kMakerName)),
                 this);
  promo_label_->setObjectName(QStringLiteral("PromoLabel"));
  promo_label_->setWordWrap(true);
  promo_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Ends at 126 + 120 = 246, ten pixels above the buttons; longer text needs a larger kPromoHeight
  // and lower buttons.
  promo_label_->setGeometry(kPromoLeft, 126, kPromoWidth, kPromoHeight);

  email_button_ = new QPushButton(tr("Ask for an Offer by E-mail"), this);
  email_button_->setObjectName(QStringLiteral("emailButton"));
  email_button_->setGeometry(kPromoLeft, 256, 210, 30);
  // Push buttons in a dialog are auto-default unless told otherwise, and this one would then take
  // the default role from OK while it has the focus.
  email_button_->setAutoDefault(false);
  connect(email_button_, &QPushButton::clicked, this, &AboutDialog::WriteEmail);

  ok_button_ = new QPushButton(tr("&OK"), this);
  ok_button_->setObjectName(QStringLiteral("OKButton"));
  // Lines up with the note's right edge: 21 + 320 - 90 = 251, which is 20 pixels past the e-mail
  // button's end at 231.
  ok_button_->setGeometry(kPromoLeft + kPromoWidth - 90, 256, 90, 30);
  ok_button_->setDefault(true);
  connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);
  // The link comes first in the tab order, but Enter on opening must close, not browse.
  ok_button_->setFocus();
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == web_label_) {
    // Acts on release, and only inside the label, so a press can be called off by dragging away
    // before letting go.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        web_label_->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
      OpenWebsite();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Returning true ends the key's handling here; otherwise Enter would go on to the dialog and
      // press its default button, OK.
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        OpenWebsite();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void AboutDialog::OpenWebsite() {
  // Calling an empty std::function throws, so with no opener set the click does nothing.
  if (openUrl) openUrl(QUrl(QLatin1String(product::kWebAddress)));
}

void AboutDialog::WriteEmail() {
  if (openUrl) openUrl(QUrl(QLatin1String(product::kAboutMailto)));
}

}  // namespace twinsift::shell
