// The square icon buttons of the tool bar and the criteria page.
#pragma once

#include <QString>

class QToolButton;

namespace twinsift::gui_common {

// A 40x40 tool button with a 32-pixel icon from the program's icons.
QToolButton* MakeToolButton(const QString& icon, const QString& tooltip, const QString& name);

}  // namespace twinsift::gui_common
