// Where the main window opens when nothing is remembered.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace twinsift::shell {

// The window's usual size, or less on a screen without that much room (never less than its
// minimum), centred in the screen's free area. `frame` is what the title bar and borders add
// around the client area.
QRect FirstPlacement(QSize usual, QSize minimum, const QRect& available, const QMargins& frame);

}  // namespace twinsift::shell
