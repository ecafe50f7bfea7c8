/*
 * Builds the criteria page and routes user input into the criteria model. Folders arrive in two
 * ways: the Add Folder dialog's fields become a row through RowFromFields, and dropped local paths
 * pass through FoldersFromArguments into rows with default criteria. Both end in the model's
 * Append, and the table view follows the model by itself. SetEditable switches the buttons and
 * keeps a flag that the drag and drop handlers check. The start button does nothing here beyond
 * emitting startRequested.
 */
#include "criteria/criteria_page.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "criteria/add_folder_dialog.h"
#include "criteria/folder_arguments.h"
#include "gui_common/tool_button.h"
#include "resources/resources.h"

namespace twinsift::criteria {

namespace {
// "File Type" holds a pattern such as "*.*"; the room goes to "Folder", which holds paths.
const int kColumnWidths[CriteriaModel::kColumnCount] = {300, 108, 90, 70, 70, 80, 80, 70};
}  // namespace

// The model is a child of the page, so Qt deletes the two together. Widgets created without a
// parent get one when their layout is attached to the page.
CriteriaPage::CriteriaPage(QWidget* parent) : QWidget(parent), model_(new CriteriaModel(this)) {
  setObjectName(QStringLiteral("criteriaPage"));
  setAcceptDrops(true);
  model_->SetLocale(QLocale::system());

  auto* layout = new QVBoxLayout(this);
  auto* top_row = new QHBoxLayout;

  file_type_group_ = new QGroupBox(tr("File Type"));
  file_type_group_->setObjectName(QStringLiteral("fileTypeGroup"));
  auto* file_type_layout = new QHBoxLayout(file_type_group_);
  any_type_radio_ = new QRadioButton(tr("Any"));
  any_type_radio_->setObjectName(QStringLiteral("anyTypeRadio"));
  any_type_radio_->setChecked(true);
  // With auto-exclusion off, a click really does uncheck the button, and the handler below checks
  // it again. That raises toggled once more with true, which the handler ignores, so there is no
  // loop.
  any_type_radio_->setAutoExclusive(false);
  // "Any" is the only file type: it cannot be unchecked.
  connect(any_type_radio_, &QRadioButton::toggled, any_type_radio_, [this](bool on) {
    if (!on) any_type_radio_->setChecked(true);
  });
  file_type_layout->addWidget(any_type_radio_);
  file_type_layout->addStretch();
  top_row->addWidget(file_type_group_, 1, Qt::AlignTop);

  auto* buttons = new QVBoxLayout;
  add_folder_button_ = gui_common::MakeToolButton(QStringLiteral("add_folder"), tr("Add Folder"),
                                                  QStringLiteral("addFolderButton"));
  add_folder_button_->setAutoRaise(false);
  connect(add_folder_button_, &QToolButton::clicked, this, &CriteriaPage::AddFolder);
  remove_folder_button_ = gui_common::MakeToolButton(
      QStringLiteral("remove_folder"), tr("Remove Folder"), QStringLiteral("removeFolderButton"));
  remove_folder_button_->setAutoRaise(false);
  connect(remove_folder_button_, &QToolButton::clicked, this, &CriteriaPage::RemoveFolder);
  buttons->addWidget(add_folder_button_);
  buttons->addWidget(remove_folder_button_);
  top_row->addLayout(buttons);

  start_search_button_ =
      new QPushButton(resources::Icon(QStringLiteral("start_search")), tr("Start Searching"));
  start_search_button_->setObjectName(QStringLiteral("startSearchButton"));
  start_search_button_->setIconSize(QSize(32, 32));
  start_search_button_->setFixedSize(170, 84);
  // One signal is connected straight to another: whoever listens to startRequested runs the
  // search.
  connect(start_search_button_, &QPushButton::clicked, this, &CriteriaPage::startRequested);
  top_row->addWidget(start_search_button_, 0, Qt::AlignTop);
  layout->addLayout(top_row);

  folder_list_ = new QTableView;
  folder_list_->setObjectName(QStringLiteral("folderList"));
  folder_list_->setModel(model_);
  folder_list_->verticalHeader()->hide();
  folder_list_->setShowGrid(true);
  folder_list_->setWordWrap(false);
  folder_list_->verticalHeader()->setDefaultSectionSize(22);
  folder_list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // RemoveFolder relies on at most one row being selected.
  folder_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // These triggers take effect only in the folder column, the one the model's flags() marks as
  // editable.
  folder_list_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::SelectedClicked);
  folder_list_->horizontalHeader()->setStretchLastSection(false);
  folder_list_->horizontalHeader()->setSectionsClickable(false);
  folder_list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Has to come after setModel, because the header has no sections to measure or resize before
  // that. The listed widths are minimums: if a title needs 95 pixels and its column is listed with
  // 80, the column gets 95.
  for (int c = 0; c < CriteriaModel::kColumnCount; ++c) {
    // A larger font must not cut the titles ("From Filedate").
    folder_list_->setColumnWidth(
        c, std::max(kColumnWidths[c], folder_list_->horizontalHeader()->sectionSizeHint(c)));
  }
  layout->addWidget(folder_list_, 1);
}

void CriteriaPage::SetEditable(bool editable) {
  // The flag is kept besides the button states because a drop does not go through any button.
  editable_ = editable;
  // The element type is spelled out because the buttons have different classes, from which no
  // common list type could be deduced.
  for (QWidget* w : std::initializer_list<QWidget*>{start_search_button_, add_folder_button_,
                                                    remove_folder_button_}) {
    w->setEnabled(editable);
  }
}

void CriteriaPage::AddDroppedPaths(const QStringList& paths) {
  // Repeated folders are merged within this one call; they are not compared with rows already in
  // the model.
  const StartFolders dropped = FoldersFromArguments(paths);
  for (const std::filesystem::path& folder : dropped.folders) {
    engine::CriteriaRow row;
    row.folder = folder;
    model_->Append(std::move(row));
  }
  // The folders that were found are in the list before this modal box opens and waits for the
  // user.
  if (!dropped.missing.isEmpty()) {
    QMessageBox::critical(this, QStringLiteral("Twinsift"), MissingFoldersText(dropped.missing));
  }
}

namespace {

// Only local files and folders can be searched.
QStringList LocalPaths(const QMimeData* data) {
  QStringList paths;
  // Missing data or data without URLs gives an empty list, which both handlers treat as nothing to
  // drop.
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    // In a mixed drop, web links are skipped and the local paths still count.
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  return paths;
}

}  // namespace

void CriteriaPage::dragEnterEvent(QDragEnterEvent* event) {
  // Qt sends the later drop event only to a widget that accepted the drag when it entered.
  if (editable_ && !LocalPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CriteriaPage::dropEvent(QDropEvent* event) {
  const QStringList paths = LocalPaths(event->mimeData());
  // The flag is checked again because it may have changed between the drag's entry and the drop.
  if (!editable_ || paths.isEmpty()) return;
  event->acceptProposedAction();
  AddDroppedPaths(paths);
}

void CriteriaPage::SetFolderColumnWidth(int width) {
  folder_list_->setColumnWidth(CriteriaModel::kFolder, width);
}

void CriteriaPage::AddFolder() {
  AddFolderDialog dialog(this);
  // exec() blocks until the dialog closes. The dialog object lives on until this method returns,
  // so its fields can still be read afterwards.
  dialog.exec();
  if (dialog.Accepted()) model_->Append(RowFromFields(dialog.Fields()));
}

void CriteriaPage::RemoveFolder() {
  const auto selected = folder_list_->selectionModel()->selectedRows();
  // With nothing selected the list is empty and the click has no effect.
  if (selected.size() == 1) model_->Remove(selected.front().row());
}

}  // namespace twinsift::criteria
