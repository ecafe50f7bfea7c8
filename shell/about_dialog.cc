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
constexpr int kTextLeft = kMargin + kPictureSize + 16;
constexpr int kTextWidth = kClientWidth - kTextLeft - kMargin;
constexpr int kPromoWidth = 320;
constexpr int kPromoHeight = 120;
constexpr int kPromoLeft = (kClientWidth - kPromoWidth) / 2;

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
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(kClientWidth, kClientHeight);

  logoImage = new QLabel(this);
  logoImage->setObjectName(QStringLiteral("logoImage"));
  logoImage->setGeometry(kMargin, kMargin, kPictureSize, kPictureSize);
  logoImage->setPixmap(resources::Icon(QStringLiteral("twinsift")).pixmap(kPictureSize));

  const QString product = QLatin1String(product::kProductName);
  ProductLabel = MakeLine(QStringLiteral("ProductLabel"), product, 14, 24, this);
  QFont product_font(QStringLiteral("Arial"));
  product_font.setPixelSize(16);
  product_font.setBold(true);
  ProductLabel->setFont(product_font);

  EditionLabel = MakeLine(QStringLiteral("EditionLabel"),
                          QStringLiteral("%1 Version %2")
                              .arg(QLatin1String(product::kEditionLabel),
                                   QLatin1String(product::kVersion)),
                          40, 18, this);
  YearLabel = MakeLine(QStringLiteral("YearLabel"),
                       QStringLiteral("Released in %1").arg(QLatin1String(product::kReleaseYear)),
                       58, 18, this);
  MakerLabel =
      MakeLine(QStringLiteral("MakerLabel"), QLatin1String(product::kMakerName), 76, 18, this);

  WebLabel =
      MakeLine(QStringLiteral("WebLabel"), QLatin1String(product::kWebAddress), 96, 20, this);
  QFont link_font(QStringLiteral("Times New Roman"));
  link_font.setPixelSize(13);
  link_font.setItalic(true);
  link_font.setUnderline(true);
  WebLabel->setFont(link_font);
  QPalette link_palette = WebLabel->palette();
  link_palette.setColor(QPalette::WindowText, Qt::blue);
  WebLabel->setPalette(link_palette);
  WebLabel->setCursor(Qt::PointingHandCursor);
  WebLabel->setToolTip(QLatin1String(product::kWebAddress));
  // Reachable with Tab and opened with Enter or Space, like a button.
  WebLabel->setFocusPolicy(Qt::StrongFocus);
  WebLabel->installEventFilter(this);

  PromoLabel = new QLabel(
      QStringLiteral("%1 finds files with the same contents in the folders you choose. It "
                     "changes nothing on your disk until you tell it to, and what to keep is "
                     "always your decision. For use on many computers, ask %2 for an offer "
                     "with the button below.")
          .arg(product, QLatin1String(product::kMakerName)),
      this);
  PromoLabel->setObjectName(QStringLiteral("PromoLabel"));
  PromoLabel->setWordWrap(true);
  PromoLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PromoLabel->setGeometry(kPromoLeft, 126, kPromoWidth, kPromoHeight);

  emailButton = new QPushButton(QStringLiteral("Ask for an Offer by E-mail"), this);
  emailButton->setObjectName(QStringLiteral("emailButton"));
  emailButton->setGeometry(kPromoLeft, 256, 210, 30);
  emailButton->setAutoDefault(false);
  connect(emailButton, &QPushButton::clicked, this, &AboutDialog::WriteEmail);

  OKButton = new QPushButton(QStringLiteral("&OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(kPromoLeft + kPromoWidth - 90, 256, 90, 30);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == WebLabel) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        WebLabel->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
      OpenWebsite();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        OpenWebsite();
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void AboutDialog::OpenWebsite() {
  if (openUrl) openUrl(QUrl(QLatin1String(product::kWebAddress)));
}

void AboutDialog::WriteEmail() {
  if (openUrl) openUrl(QUrl(QLatin1String(product::kAboutMailto)));
}

}  // namespace twinsift::shell
