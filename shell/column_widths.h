// Column widths that follow the window's width.
#pragma once

#include <array>

namespace twinsift::shell {

// The result list's six columns, scaled from their design widths (280, 40, 280, 80, 135, 65 of
// 925) to the window's outer width less 35.
std::array<int, 6> ResultColumnWidths(int window_width);
// The criteria list's "Folder" column; the other columns keep their widths.
int FolderColumnWidth(int window_width);

}  // namespace twinsift::shell
