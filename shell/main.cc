// Twinsift: the desktop program.
#include <QApplication>

#include "shell/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Twinsift"));
  twinsift::shell::MainWindow window;
  window.show();
  return QApplication::exec();
}
