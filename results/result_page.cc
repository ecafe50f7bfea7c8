#include "results/result_page.h"

#include <QEvent>
#include <QVBoxLayout>

namespace twinsift::results {

ResultPage::ResultPage(QWidget* parent) : QWidget(parent), model_(new ResultModel(this)) {
  setObjectName(QStringLiteral("resultPage"));
  model_->SetLocale(QLocale::system());
  model_->SetColoursFrom(palette());
  view_ = new ResultView(model_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view_);
}

void ResultPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The reference and band colours follow a light or dark palette.
  if (event->type() == QEvent::PaletteChange) model_->SetColoursFrom(palette());
}

}  // namespace twinsift::results
