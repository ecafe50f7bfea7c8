/*
 * Shows the files that were not checked in a sortable table, with a summary above and buttons to
 * copy the list or close. The constructor hands the rows to a model, which the table, the
 * measuring of reasons and the copied text all read from. Column widths are settled in two steps:
 * the constructor measures the widest reason, and the first show divides the table's real width.
 */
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
    // Set after the base call, which fills in the option and would overwrite it.
    option->textElideMode = Qt::ElideMiddle;
  }
};

}  // namespace

NotCheckedDialog::NotCheckedDialog(std::vector<NotCheckedRow> rows, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("NotCheckedDialog"));
  setWindowTitle(tr("Files not checked"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setSizeGripEnabled(true);
  resize(840, 440);

  // Built first, because the rows are moved into the model next.
  const QString summary = NotCheckedSummaryText(rows);
  model_ = new NotCheckedModel(std::move(rows), this);

  summary_label_ = new QLabel(summary, this);
  summary_label_->setObjectName(QStringLiteral("summaryLabel"));

  list_ = new QTableView(this);
  list_->setObjectName(QStringLiteral("notCheckedList"));
  list_->setModel(model_);
  // A view does not take ownership of its delegate, so the list is made its parent to delete it.
  list_->setItemDelegateForColumn(NotCheckedModel::kPath, new MiddleElideDelegate(list_));
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setWordWrap(false);
  list_->setShowGrid(false);
  list_->setAlternatingRowColors(true);
  list_->verticalHeader()->hide();
  // One height for every row, so a long list needs no per-row layout.
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  QHeaderView* header = list_->horizontalHeader();
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(true);
  // The reasons are a handful of short phrases, so each is measured once.
  QSet<QString> reasons;
  // Item views pad the text by the style's focus margin plus one pixel on each side; without this
  // the widest reason would be cut.
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1);
  // Starts from the heading's width, so the column fits its title even when there are no rows.
  reason_width_ = header->sectionSizeHint(NotCheckedModel::kReason);
  for (int row = 0; row < model_->rowCount(); ++row) {
    const QString& reason = model_->Row(row).reason;
    if (reasons.contains(reason)) continue;
    reasons.insert(reason);
    reason_width_ =
        std::max(reason_width_, list_->fontMetrics().horizontalAdvance(reason) + margins + 1);
  }
  // Set before sorting is enabled, because enabling it sorts at once by the indicator's column and
  // order.
  header->setSortIndicator(NotCheckedModel::kPath, Qt::AscendingOrder);
  list_->setSortingEnabled(true);

  copy_button_ = new QPushButton(tr("Copy"), this);
  copy_button_->setObjectName(QStringLiteral("copyButton"));
  copy_button_->setToolTip(tr("Copy the list as text, one item a line"));
  connect(copy_button_, &QPushButton::clicked, this, &NotCheckedDialog::CopyList);
  close_button_ = new QPushButton(tr("Close"), this);
  close_button_->setObjectName(QStringLiteral("closeButton"));
  close_button_->setDefault(true);
  connect(close_button_, &QPushButton::clicked, this, &QDialog::accept);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(copy_button_);
  buttons->addStretch(1);
  buttons->addWidget(close_button_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(summary_label_);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
}

void NotCheckedDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Later shows keep the widths the user has set since.
  if (columns_placed_) return;
  columns_placed_ = true;
  // The path keeps at least half: long reasons are cut before paths are.
  const int width = list_->viewport()->width();
  // In a viewport 800 wide, reasons of 250 leave the path 550, while reasons of 500 leave it 400
  // rather than 300.
  list_->horizontalHeader()->resizeSection(NotCheckedModel::kPath,
                                           std::max(width / 2, width - reason_width_));
}

void NotCheckedDialog::CopyList() {
  QApplication::clipboard()->setText(model_->CopyText());
}

}  // namespace twinsift::results
