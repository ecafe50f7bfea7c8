#include "shell/column_widths.h"

#include <algorithm>

namespace twinsift::shell {

std::array<int, 6> ResultColumnWidths(int window_width, int date_width) {
  static constexpr int kDesign[] = {280, 40, 280, 80, 135, 65};
  const int w = window_width - 35;
  std::array<int, 6> widths{};
  for (int i = 0; i < 6; ++i) widths[i] = static_cast<int>(w * kDesign[i] / 925.0);
  const int missing = date_width - widths[4];
  if (missing > 0) {
    widths[4] = date_width;
    widths[0] -= missing / 2;
    widths[2] -= missing - missing / 2;
  }
  return widths;
}

int FolderColumnWidth(int window_width) {
  // 680: the other columns and the list's frame and scroll bar at the window's default width.
  return std::max(240, window_width - 680);
}

}  // namespace twinsift::shell
