/*
 * Builds a flat icon button of fixed size. It is made without a parent, so the caller must place
 * it where something owns it.
 */
#include "gui_common/tool_button.h"

#include <QToolButton>

#include "resources/resources.h"

namespace twinsift::gui_common {

QToolButton* MakeToolButton(const QString& icon, const QString& tooltip, const QString& name) {
  auto* button = new QToolButton;
  button->setObjectName(name);
  button->setIcon(resources::Icon(icon));
  button->setIconSize(QSize(32, 32));
  button->setFixedSize(40, 40);
  button->setToolTip(tooltip);
  button->setAutoRaise(true);
  return button;
}

}  // namespace twinsift::gui_common
