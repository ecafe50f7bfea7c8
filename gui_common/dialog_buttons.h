// The OK and Cancel buttons of the dialogs that must not act on Enter.
#pragma once

class QDialogButtonBox;
class QPushButton;
class QWidget;

namespace twinsift::gui_common {

// "OK" (okButton) and "Cancel" (cancelButton) in a button box, in the platform's order. Neither
// becomes the default button, so Enter in an edit box or a tree never acts as OK.
QDialogButtonBox* OkCancelWithoutDefault(QWidget* dialog, QPushButton** ok, QPushButton** cancel);

}  // namespace twinsift::gui_common
