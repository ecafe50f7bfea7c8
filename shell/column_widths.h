// Column and panel widths that follow the window's width.
#pragma once

#include <array>

namespace twinsift::shell {

// The result list's six columns, scaled from their design widths (280, 40, 280, 80, 135, 65 of
// 925) to the window's outer width less 35. "Date Modified" gets at least `date_width` pixels,
// taken in equal parts from "Filename" and "In Folder".
std::array<int, 6> ResultColumnWidths(int window_width, int date_width = 0);
// The criteria list's "Folder" column takes what its other columns leave, but never less than
// a readable path needs; the list scrolls sideways below that.
int FolderColumnWidth(int window_width);

}  // namespace twinsift::shell
