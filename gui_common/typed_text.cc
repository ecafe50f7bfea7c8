/*
 * Trims typed text from both ends without copying it.
 */
#include "gui_common/typed_text.h"

namespace twinsift::gui_common {

namespace {

bool IsBlankOrControl(QChar c) {
  return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
}

}  // namespace

QStringView TrimBlanksAndControls(QStringView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  // A view into the caller's text, which must outlive it; blanks alone give an empty view.
  return text.sliced(begin, end - begin);
}

}  // namespace twinsift::gui_common
