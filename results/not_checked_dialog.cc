#include "results/not_checked_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace twinsift::results {

namespace {

// Both ends of a path tell where it is: the start names the place, the end the item.
class MiddleElideDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideMiddle;
  }
};

}  // namespace

NotCheckedDialog::NotCheckedDialog(std::vector<NotCheckedRow> rows, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("NotCheckedDialog"));
  setWindowTitle(QStringLiteral("Files not checked"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setSizeGripEnabled(true);
  resize(840, 440);

  const QString summary = NotCheckedSummaryText(rows);
  model_ = new NotCheckedModel(std::move(rows), this);

  summaryLabel = new QLabel(summary, this);
  summaryLabel->setObjectName(QStringLiteral("summaryLabel"));

  list = new QTableView(this);
  list->setObjectName(QStringLiteral("notCheckedList"));
  list->setModel(model_);
  list->setItemDelegateForColumn(NotCheckedModel::kPath, new MiddleElideDelegate(list));
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setWordWrap(false);
  list->setShowGrid(false);
  list->setAlternatingRowColors(true);
  list->verticalHeader()->hide();
  // One height for every row, so a long list needs no per-row layout.
  list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
  QHeaderView* header = list->horizontalHeader();
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(true);
  // The reasons are a handful of short phrases, so each is measured once.
  QSet<QString> reasons;
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
  reasonWidth_ = header->sectionSizeHint(NotCheckedModel::kReason);
  for (int row = 0; row < model_->rowCount(); ++row) {
    const QString& reason = model_->Row(row).reason;
    if (reasons.contains(reason)) continue;
    reasons.insert(reason);
    reasonWidth_ =
        std::max(reasonWidth_, list->fontMetrics().horizontalAdvance(reason) + margins + 1);
  }
  header->setSortIndicator(NotCheckedModel::kPath, Qt::AscendingOrder);
  list->setSortingEnabled(true);

  copyButton = new QPushButton(QStringLiteral("Copy"), this);
  copyButton->setObjectName(QStringLiteral("copyButton"));
  copyButton->setToolTip(QStringLiteral("Copy the list as text, one item a line"));
  connect(copyButton, &QPushButton::clicked, this, &NotCheckedDialog::CopyList);
  closeButton = new QPushButton(QStringLiteral("Close"), this);
  closeButton->setObjectName(QStringLiteral("closeButton"));
  closeButton->setDefault(true);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(copyButton);
  buttons->addStretch(1);
  buttons->addWidget(closeButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summaryLabel);
  layout->addWidget(list, 1);
  layout->addLayout(buttons);
}

void NotCheckedDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (columnsPlaced_) return;
  columnsPlaced_ = true;
  // The path keeps at least half: long reasons are cut before paths are.
  const int width = list->viewport()->width();
  list->horizontalHeader()->resizeSection(NotCheckedModel::kPath,
                                          std::max(width / 2, width - reasonWidth_));
}

void NotCheckedDialog::CopyList() {
  QApplication::clipboard()->setText(model_->CopyText());
}

}  // namespace twinsift::results
