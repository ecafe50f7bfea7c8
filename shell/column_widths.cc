#include "shell/column_widths.h"

#include <cmath>

namespace twinsift::shell {

std::array<int, 6> ResultColumnWidths(int window_width, const ColumnShares& shares) {
  const int w = window_width - 35;
  std::array<int, 6> widths{};
  for (std::size_t i = 0; i < widths.size(); ++i)
    widths[i] = static_cast<int>(w * shares[i] / 925.0);
  return widths;
}

int ColumnShare(int width, int window_width) {
  const int w = window_width - 35;
  if (w <= 0) return 0;
  return static_cast<int>(std::lround(width * 925.0 / w));
}

int FolderColumnWidth(int window_width) {
  return window_width - 820;
}

}  // namespace twinsift::shell
