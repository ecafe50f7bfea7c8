// The texts of a criteria row as the Add Folder dialog produces them, and the way back to the
// engine's row.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>
#include <string_view>

#include "engine/scan_limits.h"

namespace twinsift::criteria {

// The columns of a row, in list order.
struct RowTexts {
  QString folder, subFolders, fileType, minSize, maxSize, fromDate, toDate;
  QString reference = QStringLiteral("No");  // "Yes": searched, never marked or changed
};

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

// The row appended to the list for the dialog's fields; dates in the locale's short format.
RowTexts BuildRowTexts(const AddFolderFields& fields, const QLocale& locale);

// True when the fields limit sizes both ways and the lower limit is above the upper one, in
// bytes as the search reads them; blank or 0 on either side is no limit.
bool SizeLimitsCrossed(const AddFolderFields& fields);

// True for a size edit's text the dialog lets through: blank, "0" or a signed 32-bit number.
bool SizeEntryAcceptable(const QString& text);
// The text without leading and trailing blanks and control characters, as typed entries are read.
QStringView TrimBlanksAndControls(QStringView text);

// The engine's row: the folder in the system's bytes, the other texts as UTF-8.
engine::CriteriaRow ToCriteriaRow(const RowTexts& row);
// Whether the row's files are reference files.
bool IsReferenceRow(const RowTexts& row);

// Reads a date written in the locale's short format back; a two-digit year lands in
// [this year - 80, this year + 19]. nullopt when the text is not a valid date.
std::optional<engine::CivilDate> ReadShortDate(const QLocale& locale, std::string_view text);

}  // namespace twinsift::criteria
