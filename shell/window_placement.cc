#include "shell/window_placement.h"

namespace twinsift::shell {

QRect FirstPlacement(QSize usual, QSize minimum, const QRect& available, const QMargins& frame) {
  const QSize room = available.marginsRemoved(frame).size();
  const QSize size = usual.boundedTo(room).expandedTo(minimum);
  QRect client(QPoint(0, 0), size);
  // Centre the whole window, frame included, not only its client area.
  QRect outer = client.marginsAdded(frame);
  outer.moveCenter(available.center());
  client.moveTopLeft(outer.topLeft() + QPoint(frame.left(), frame.top()));
  return client;
}

}  // namespace twinsift::shell
