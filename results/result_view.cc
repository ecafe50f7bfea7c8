#include "results/result_view.h"

#include <QAccessible>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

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
  connect(model, &QAbstractItemModel::layoutChanged, this,
          [this](const QList<QPersistentModelIndex>& parents,
                 QAbstractItemModel::LayoutChangeHint hint) {
            if (parents.isEmpty() && hint == QAbstractItemModel::VerticalSortHint) {
              sorted_since_layout_ = true;
            } else {
              laid_out_rows_ = -1;
            }
          });
  const auto forget = [this] { laid_out_rows_ = -1; };
  connect(model, &QAbstractItemModel::columnsInserted, this, forget);
  connect(model, &QAbstractItemModel::columnsRemoved, this, forget);
  connect(model, &QAbstractItemModel::columnsMoved, this, forget);
  connect(model, &QAbstractItemModel::rowsMoved, this, forget);
}

void ResultView::doItemsLayout() {
  const int rows = model_->rowCount();
  if (sorted_since_layout_ && laid_out_rows_ == rows) {
    sorted_since_layout_ = false;
    // What QTreeView::doItemsLayout does besides making the items.
    QAbstractItemView::doItemsLayout();
    header()->doItemsLayout();
    return;
  }
  sorted_since_layout_ = false;
  QTreeView::doItemsLayout();
  laid_out_rows_ = rows;
}

void ResultView::reset() {
  laid_out_rows_ = -1;
  QTreeView::reset();
}

bool ResultView::event(QEvent* event) {
  // The height of every row comes from the first row's size hint, which these change.
  switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
      laid_out_rows_ = -1;
      break;
    default:
      break;
  }
  return QTreeView::event(event);
}

void ResultView::rowsInserted(const QModelIndex& parent, int start, int end) {
  laid_out_rows_ = -1;
  QTreeView::rowsInserted(parent, start, end);
}

void ResultView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
  laid_out_rows_ = -1;
  QTreeView::rowsAboutToBeRemoved(parent, start, end);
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

void ResultView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                             const QList<int>& roles) {
  // A marking command changes a column of every row at once. QTreeView goes through every row of
  // the range (its height, its rectangle on screen), a million for a large result, though only
  // the rows on screen can show the change: the others are drawn from the model when they come
  // into view. So a long range is cut to the rows on screen, plus row 0, whose size hint is the
  // height of every row. A screen reader is told of the whole range.
  constexpr int kLongRange = 1000;
  const int first = topLeft.row();
  const int last = bottomRight.row();
  if (!topLeft.isValid() || last - first < kLongRange || QAccessible::isActive()) {
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    return;
  }
  const QModelIndex top = indexAt(QPoint(0, 0));
  if (!top.isValid()) {
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    return;
  }
  const QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
  const int from = std::max(first, top.row());
  const int to = std::min(last, bottom.isValid() ? bottom.row() : model_->rowCount() - 1);
  const int left = topLeft.column();
  const int right = bottomRight.column();
  if (first == 0 && from > 0) {
    QTreeView::dataChanged(topLeft, model_->index(0, right), roles);
  }
  if (from <= to) {
    QTreeView::dataChanged(model_->index(from, left), model_->index(to, right), roles);
  }
}

}  // namespace twinsift::results
