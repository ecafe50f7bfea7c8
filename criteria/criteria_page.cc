#include "criteria/criteria_page.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "criteria/add_folder_dialog.h"
#include "gui_common/tool_button.h"
#include "resources/resources.h"

namespace twinsift::criteria {

namespace {
const int kColumnWidths[CriteriaModel::kColumnCount] = {180, 108, 230, 70, 70, 80, 80, 70};
}  // namespace

CriteriaPage::CriteriaPage(QWidget* parent) : QWidget(parent), model_(new CriteriaModel(this)) {
  setObjectName(QStringLiteral("criteriaPage"));
  model_->SetLocale(QLocale::system());
  askForFolder = [this](AddFolderFields* fields) {
    AddFolderDialog dialog(this);
    dialog.exec();
    if (!dialog.Accepted()) return false;
    *fields = dialog.Fields();
    return true;
  };

  auto* layout = new QVBoxLayout(this);
  auto* top_row = new QHBoxLayout;

  fileTypeGroup = new QGroupBox(QStringLiteral("File Type"));
  fileTypeGroup->setObjectName(QStringLiteral("fileTypeGroup"));
  auto* file_type_layout = new QHBoxLayout(fileTypeGroup);
  anyTypeRadio = new QRadioButton(QStringLiteral("Any"));
  anyTypeRadio->setObjectName(QStringLiteral("anyTypeRadio"));
  anyTypeRadio->setChecked(true);
  anyTypeRadio->setAutoExclusive(false);
  // "Any" is the only file type: it cannot be unchecked.
  connect(anyTypeRadio, &QRadioButton::toggled, anyTypeRadio, [this](bool on) {
    if (!on) anyTypeRadio->setChecked(true);
  });
  file_type_layout->addWidget(anyTypeRadio);
  file_type_layout->addStretch();
  top_row->addWidget(fileTypeGroup, 1, Qt::AlignTop);

  auto* buttons = new QVBoxLayout;
  addFolderButton =
      gui_common::MakeToolButton(QStringLiteral("add_folder"), QStringLiteral("Add Folder"),
                                 QStringLiteral("addFolderButton"));
  addFolderButton->setAutoRaise(false);
  connect(addFolderButton, &QToolButton::clicked, this, &CriteriaPage::AddFolder);
  removeFolderButton =
      gui_common::MakeToolButton(QStringLiteral("remove_folder"), QStringLiteral("Remove Folder"),
                                 QStringLiteral("removeFolderButton"));
  removeFolderButton->setAutoRaise(false);
  connect(removeFolderButton, &QToolButton::clicked, this, &CriteriaPage::RemoveFolder);
  buttons->addWidget(addFolderButton);
  buttons->addWidget(removeFolderButton);
  top_row->addLayout(buttons);

  startSearchButton = new QPushButton(resources::Icon(QStringLiteral("start_search")),
                                      QStringLiteral("Start Searching"));
  startSearchButton->setObjectName(QStringLiteral("startSearchButton"));
  startSearchButton->setIconSize(QSize(32, 32));
  startSearchButton->setFixedSize(170, 84);
  connect(startSearchButton, &QPushButton::clicked, this, &CriteriaPage::startRequested);
  top_row->addWidget(startSearchButton, 0, Qt::AlignTop);
  layout->addLayout(top_row);

  folderList = new QTableView;
  folderList->setObjectName(QStringLiteral("folderList"));
  folderList->setModel(model_);
  folderList->verticalHeader()->hide();
  folderList->setShowGrid(true);
  folderList->setWordWrap(false);
  folderList->verticalHeader()->setDefaultSectionSize(22);
  folderList->setSelectionBehavior(QAbstractItemView::SelectRows);
  folderList->setSelectionMode(QAbstractItemView::SingleSelection);
  folderList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
  folderList->horizontalHeader()->setStretchLastSection(false);
  folderList->horizontalHeader()->setSectionsClickable(false);
  folderList->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int c = 0; c < CriteriaModel::kColumnCount; ++c) {
    folderList->setColumnWidth(c, kColumnWidths[c]);
  }
  layout->addWidget(folderList, 1);
}

void CriteriaPage::SetEditable(bool editable) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{startSearchButton, addFolderButton, removeFolderButton}) {
    w->setEnabled(editable);
  }
}

void CriteriaPage::SetFolderColumnWidth(int width) {
  folderList->setColumnWidth(CriteriaModel::kFolder, width);
}

void CriteriaPage::AddFolder() {
  AddFolderFields fields;
  if (askForFolder && askForFolder(&fields)) model_->Append(RowFromFields(fields));
}

void CriteriaPage::RemoveFolder() {
  const auto selected = folderList->selectionModel()->selectedRows();
  if (selected.size() == 1) model_->Remove(selected.front().row());
}

}  // namespace twinsift::criteria
