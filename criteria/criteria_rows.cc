/*
 * Turns the Add Folder dialog's raw texts and flags into a typed criteria row, and answers the
 * questions about whether its size entries can be used. The checks and the conversion read size
 * texts through the same helper, so a text is judged by the same parsing that later builds the
 * row.
 */
#include "criteria/criteria_rows.h"

#include "fs/size_text.h"
#include "gui_common/path_text.h"
#include "gui_common/typed_text.h"

namespace twinsift::criteria {

namespace {

// Bytes of a size edit's text; the unit box's unit applies unless the text ends in a unit of
// its own. Nullopt for a blank or refused text.
std::optional<std::int64_t> EntryBytes(const QString& typed, const QString& unit) {
  const QString text = gui_common::TrimBlanksAndControls(typed).toString();
  if (text.isEmpty()) return std::nullopt;
  // With the unit "MB", "10" is parsed as "10MB", while "10KB" ends in a letter and is parsed as
  // it stands.
  const bool own_unit = text.back().isLetter();
  return fs::ParseSize((own_unit ? text : text + unit).toStdString());
}

}  // namespace

engine::CriteriaRow RowFromFields(const AddFolderFields& fields) {
  engine::CriteriaRow row;
  row.folder = gui_common::NativePath(fields.folder);
  row.sub_folders = fields.subFolders;
  row.reference = fields.reference;
  // When all sizes are wanted, the size texts are not even read, whatever they hold.
  if (!fields.allSizes) {
    row.min_size = fs::SizeLimit(EntryBytes(fields.minSize, fields.unit).value_or(0));
    row.max_size = fs::SizeLimit(EntryBytes(fields.maxSize, fields.unit).value_or(0));
  }
  if (!fields.allDates) {
    row.from_date =
        engine::CivilDate{fields.minDate.year(), fields.minDate.month(), fields.minDate.day()};
    row.to_date =
        engine::CivilDate{fields.maxDate.year(), fields.maxDate.month(), fields.maxDate.day()};
  }
  return row;
}

bool SizeLimitsCrossed(const AddFolderFields& fields) {
  AddFolderFields sizes_only = fields;
  // Dates are taken out of the row first, so a problem with them cannot be reported as crossed
  // sizes.
  sizes_only.allDates = true;
  return engine::RowProblem(RowFromFields(sizes_only)).has_value();
}

bool SizeEntryAcceptable(const QString& text, const QString& unit) {
  // Blank needs its own test because EntryBytes returns nullopt for blank and refused texts alike.
  return gui_common::TrimBlanksAndControls(text).isEmpty() || EntryBytes(text, unit).has_value();
}

}  // namespace twinsift::criteria
