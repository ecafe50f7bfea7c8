#include "shell/column_widths.h"

namespace twinsift::shell {

std::array<int, 6> ResultColumnWidths(int window_width) {
  static constexpr int kDesign[] = {280, 40, 280, 80, 135, 65};
  const int w = window_width - 35;
  std::array<int, 6> widths{};
  for (int i = 0; i < 6; ++i) widths[i] = static_cast<int>(w * kDesign[i] / 925.0);
  return widths;
}

int FolderColumnWidth(int window_width) {
  return window_width - 820;
}

}  // namespace twinsift::shell
