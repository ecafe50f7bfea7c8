#include "results/not_checked_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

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
  resize(760, 420);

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
  header->resizeSection(NotCheckedModel::kPath, 480);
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

void NotCheckedDialog::CopyList() {
  QApplication::clipboard()->setText(model_->CopyText());
}

}  // namespace twinsift::results
