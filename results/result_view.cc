#include "results/result_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace twinsift::results {

namespace {

// Room below the text for the grid line, so descenders such as "_" stay visible.
constexpr int kGridRoom = 3;

// Draws each cell as usual, then its right and bottom edges as grid lines. The cell is drawn as
// a list that shows whole rows draws it: hovered with its row, one of a row of cells (for styles
// that round a row's ends), with the window's active or inactive colours, and without a focus
// frame of its own, the view drawing one round the current row.
class GridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem cell = option;
    cell.state &= ~QStyle::State_HasFocus;
    if (const auto* view = qobject_cast<const ResultView*>(option.widget)) {
      if (view->HoverRow() == index.row()) {
        cell.state |= QStyle::State_MouseOver;
      } else {
        cell.state &= ~QStyle::State_MouseOver;
      }
    }
    const int last = index.model()->columnCount() - 1;
    cell.viewItemPosition = last == 0                ? QStyleOptionViewItem::OnlyOne
                            : index.column() == 0    ? QStyleOptionViewItem::Beginning
                            : index.column() == last ? QStyleOptionViewItem::End
                                                     : QStyleOptionViewItem::Middle;
    if (cell.state & QStyle::State_Enabled) {
      cell.palette.setCurrentColorGroup(cell.state & QStyle::State_Active ? QPalette::Active
                                                                          : QPalette::Inactive);
    }
    QStyledItemDelegate::paint(painter, cell, index);
    painter->save();
    painter->setPen(cell.palette.color(QPalette::Mid));
    painter->drawLine(cell.rect.topRight(), cell.rect.bottomRight());
    painter->drawLine(cell.rect.bottomLeft(), cell.rect.bottomRight());
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rheight() += kGridRoom;
    return size;
  }

  // The height of a row whose first cell has a check box and a line of text, which no cell of
  // the list exceeds: one height for every row, known before any row is there.
  static int RowHeight(QStyleOptionViewItem option, const QWidget* widget) {
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator;
    option.features &= ~QStyleOptionViewItem::WrapText;
    option.text = QStringLiteral("Xy_");
    option.checkState = Qt::Checked;
    return widget->style()
               ->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), widget)
               .height() +
           kGridRoom;
  }
};

}  // namespace

ResultView::ResultView(ResultModel* model, QWidget* parent) : QTableView(parent), model_(model) {
  setObjectName(QStringLiteral("resultList"));
  setModel(model);
  setItemDelegate(new GridDelegate(this));
  // The delegate draws the grid; the table's own would take a pixel from every cell.
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  // Tab leaves the list, and typing searches it, as in any list.
  setTabKeyNavigation(false);
  setEditTriggers(editTriggers() & ~QAbstractItemView::AnyKeyPressed);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSortingEnabled(false);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  QHeaderView* rows = verticalHeader();
  rows->hide();
  // Every row has one height, so a list of a million rows needs no per-row layout.
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(1);
  FitRowHeight();
  QHeaderView* h = horizontalHeader();
  h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  h->setSectionsMovable(false);
  h->setSectionsClickable(true);
  h->setHighlightSections(true);
  h->setStretchLastSection(false);
  h->setSortIndicatorShown(false);
  connect(h, &QHeaderView::sectionClicked, this, &ResultView::SortByColumn);
}

void ResultView::FitRowHeight() {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const int height = GridDelegate::RowHeight(option, this);
  QHeaderView* rows = verticalHeader();
  if (height == rows->defaultSectionSize()) return;
  {
    // Unheard, the header would tell of every row's new height one by one.
    const QSignalBlocker quiet(rows);
    rows->setDefaultSectionSize(height);
  }
  updateGeometries();
  viewport()->update();
}

void ResultView::UpdateRow(int row) {
  viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

void ResultView::AlignTopRow() {
  if (verticalScrollMode() != QAbstractItemView::ScrollPerItem) return;
  QHeaderView* rows = verticalHeader();
  const int top = verticalScrollBar()->value();
  if (top < 0 || top >= rows->count()) return;
  const int before = rows->offset();
  rows->setOffsetToSectionPosition(top);
  const int moved = before - rows->offset();
  if (moved != 0) viewport()->scroll(0, moved);
}

void ResultView::doItemsLayout() {
  QTableView::doItemsLayout();
  AlignTopRow();
}

void ResultView::scrollContentsBy(int dx, int dy) {
  QTableView::scrollContentsBy(dx, dy);
  if (dy != 0) AlignTopRow();
}

void ResultView::updateGeometries() {
  QTableView::updateGeometries();
  AlignTopRow();
}

void ResultView::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    FitRowHeight();
  }
}

bool ResultView::viewportEvent(QEvent* event) {
  int row = hover_row_;
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
      row = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()).row();
      break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
      row = -1;
      break;
    case QEvent::MouseMove:
      row = indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row();
      break;
    default:
      break;
  }
  // The view repaints only the cell under the mouse; the hover look belongs to the whole row.
  if (row != hover_row_) {
    if (hover_row_ >= 0) UpdateRow(hover_row_);
    if (row >= 0) UpdateRow(row);
    hover_row_ = row;
  }
  return QTableView::viewportEvent(event);
}

void ResultView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  const QModelIndex current = currentIndex();
  if (!hasFocus() || !current.isValid()) return;
  const int y = rowViewportPosition(current.row());
  const int height = rowHeight(current.row());
  if (y + height <= 0 || y >= viewport()->height()) return;
  // One frame round the whole current row, shown whether the focus came by key or by mouse.
  QStyleOptionViewItem view_option;
  initViewItemOption(&view_option);
  QStyleOptionFocusRect frame;
  frame.QStyleOption::operator=(view_option);
  frame.state |= QStyle::State_KeyboardFocusChange;
  const QPalette::ColorGroup group =
      view_option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
  frame.backgroundColor = view_option.palette.color(
      group, selectionModel()->isSelected(current) ? QPalette::Highlight : QPalette::Window);
  const QHeaderView* h = horizontalHeader();
  frame.rect = style()->visualRect(layoutDirection(), viewport()->rect(),
                                   QRect(-h->offset(), y, h->length(), height));
  QPainter painter(viewport());
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter);
}

void ResultView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (previous.isValid()) UpdateRow(previous.row());
  if (current.isValid()) UpdateRow(current.row());
}

QModelIndex ResultView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = currentIndex();
  const int rows = model_->rowCount();
  if (!current.isValid() || rows == 0) return QTableView::moveCursor(action, modifiers);
  // The keys move from row to row, as in a list: a table's would move from cell to cell.
  switch (action) {
    case MoveHome:
      return model_->index(0, current.column());
    case MoveEnd:
      return model_->index(rows - 1, current.column());
    case MoveNext:
      return QTableView::moveCursor(MoveDown, modifiers);
    case MovePrevious:
      return QTableView::moveCursor(MoveUp, modifiers);
    case MoveLeft:
    case MoveRight: {
      // The whole row is selected, so left and right scroll it instead.
      QScrollBar* bar = horizontalScrollBar();
      const bool forward = (action == MoveRight) != isRightToLeft();
      bar->setValue(bar->value() + (forward ? bar->singleStep() : -bar->singleStep()));
      return current;
    }
    default:
      return QTableView::moveCursor(action, modifiers);
  }
}

void ResultView::SortByColumn(int column) {
  if (column < 0 || column >= ResultModel::kColumnCount) return;
  SortBy(column, direction_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ResultView::SortBy(int column, Qt::SortOrder order) {
  direction_ = order;
  sort_column_ = column >= 0 && column < ResultModel::kColumnCount ? column : -1;
  QHeaderView* h = horizontalHeader();
  h->setSortIndicatorShown(sort_column_ >= 0);
  if (sort_column_ < 0) return;
  h->setSortIndicator(sort_column_, direction_);
  model_->sort(sort_column_, direction_);
}

void ResultView::SortNewRecords() {
  SortBy(sort_column_, direction_);
}

}  // namespace twinsift::results
