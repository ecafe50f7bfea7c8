// Small pieces the file-command dialogs share.
#pragma once

#include <QHBoxLayout>
#include <QLatin1String>
#include <QPushButton>

namespace twinsift::fileops {

template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// "OK" (okButton) and "Cancel" (cancelButton). Neither acts as the default button: Enter, say in an
// edit box or after renaming a folder in a tree, must never start an operation on files.
inline QHBoxLayout* OkCancelRow(QWidget* dialog, QPushButton** ok, QPushButton** cancel,
                                bool centred) {
  *ok = Named(new QPushButton(QStringLiteral("OK"), dialog), "okButton");
  *cancel = Named(new QPushButton(QStringLiteral("Cancel"), dialog), "cancelButton");
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* button : {*ok, *cancel}) {
    button->setAutoDefault(false);
    button->setDefault(false);
    row->addWidget(button);
  }
  if (centred) row->addStretch(1);
  return row;
}

}  // namespace twinsift::fileops
