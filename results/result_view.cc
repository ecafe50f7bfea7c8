#include "results/result_view.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace twinsift::results {

namespace {

// Draws each cell as usual, then its right and bottom edges as grid lines.
class GridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
  }

  // Room for the grid line below the text, so descenders such as "_" stay visible.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rheight() += 3;
    return size;
  }
};

}  // namespace

ResultView::ResultView(ResultModel* model, QWidget* parent) : QTreeView(parent), model_(model) {
  setObjectName(QStringLiteral("resultList"));
  setModel(model);
  setItemDelegate(new GridDelegate(this));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  // Every row has one height, so a list of a million rows needs no per-row layout.
  setUniformRowHeights(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setAllColumnsShowFocus(true);
  setSortingEnabled(false);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  QHeaderView* h = header();
  h->setSectionsMovable(false);
  h->setSectionsClickable(true);
  h->setHighlightSections(true);
  h->setStretchLastSection(false);
  h->setSortIndicatorShown(false);
  connect(h, &QHeaderView::sectionClicked, this, &ResultView::SortByColumn);
}

void ResultView::SortByColumn(int column) {
  if (column < 0 || column >= ResultModel::kColumnCount) return;
  SortBy(column, direction_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ResultView::SortBy(int column, Qt::SortOrder order) {
  direction_ = order;
  sort_column_ = column >= 0 && column < ResultModel::kColumnCount ? column : -1;
  header()->setSortIndicatorShown(sort_column_ >= 0);
  if (sort_column_ < 0) return;
  header()->setSortIndicator(sort_column_, direction_);
  model_->sort(sort_column_, direction_);
}

void ResultView::SortNewRecords() {
  SortBy(sort_column_, direction_);
}

}  // namespace twinsift::results
