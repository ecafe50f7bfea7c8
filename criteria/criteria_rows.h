// What the Add Folder dialog holds, and the typed criteria row it stands for.
#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

#include "engine/scan_limits.h"

namespace twinsift::criteria {

// What the Add Folder dialog holds when it is accepted.
struct AddFolderFields {
  QString folder;                       // the folder edit's text, not trimmed
  bool subFolders = true;               // "Include Sub-&Folder(s)"
  bool allSizes = true;                 // "Search All File &Size"
  QString minSize, maxSize;             // the size edits' texts as typed
  QString unit = QStringLiteral("KB");  // "KB", "MB" or "GB"
  bool allDates = true;                 // "Search All File &Date"
  QDate minDate, maxDate;
  bool reference = false;  // "Reference folder (searched, never changed)"
};

// The row for the dialog's fields. A size edit left blank, or holding a text the dialog refuses,
// limits nothing.
engine::CriteriaRow RowFromFields(const AddFolderFields& fields);

// True when the fields limit sizes both ways and the lower limit is above the upper one.
bool SizeLimitsCrossed(const AddFolderFields& fields);

// True for a size edit's text the dialog lets through: blank, or a size the size reader takes,
// with the chosen unit when the text has none.
bool SizeEntryAcceptable(const QString& text, const QString& unit = QStringLiteral("KB"));

}  // namespace twinsift::criteria
