/*
 * Turns a bare name into an icon from the SVG resources.
 */
#include "resources/resources.h"

namespace twinsift::resources {

QIcon Icon(const QString& name) {
  return QIcon(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
}

}  // namespace twinsift::resources
