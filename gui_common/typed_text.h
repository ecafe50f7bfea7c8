// How the dialogs read what the user typed.
#pragma once

#include <QStringView>

namespace twinsift::gui_common {

// The text without leading and trailing blanks and control characters, as typed entries are read.
QStringView TrimBlanksAndControls(QStringView text);

}  // namespace twinsift::gui_common
