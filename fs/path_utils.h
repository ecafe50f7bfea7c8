// Path texts taken apart and put together, file-name patterns, and file times as text.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace twinsift::fs {

using platform::PathChar;
using platform::PathString;

// 1-based position of the last character of text that occurs in delimiters; 0 when none.
std::size_t LastDelimiterPosition(std::string_view delimiters, std::string_view text);
#ifdef _WIN32
std::size_t LastDelimiterPosition(std::wstring_view delimiters, std::wstring_view text);
#endif
// The folder part with its trailing delimiter; empty when the path has no delimiter.
PathString FolderPartOf(const PathString& path);
PathString FileNamePartOf(const PathString& path);
// From the last dot to the end when that dot lies in the last component; empty otherwise.
PathString ExtensionOf(const PathString& path);
PathString WithExtension(const PathString& path, const PathString& ext);
// Appends the delimiter unless the path already ends with one; an empty path stays empty.
PathString WithTrailingDelimiter(const PathString& path);
PathString WithoutTrailingDelimiter(const PathString& path);
// The n-th field (from 1) of text split at separator; the last field runs to the end.
std::string FieldOf(std::string_view text, char separator, int n);

// Upper case of UTF-8 text; bytes that are not valid UTF-8 stay as they are.
std::string UpperCaseUtf8(std::string_view text);
// File-name pattern list: case-insensitive, "*" any run, "?" one character, "*.*" every name,
// patterns separated by ";". An empty list matches nothing.
bool MatchesMaskList(std::string_view name, std::string_view patterns);
#ifdef _WIN32
// A UTF-16 name against the typed patterns, folded alike.
bool MatchesMaskList(std::wstring_view name, std::string_view patterns);
#endif

bool FolderExists(const PathString& path);
// localtime_r and timegm, which Windows names otherwise.
bool ToLocalTime(std::time_t t, struct tm* out);
std::time_t FromUtcTime(struct tm* t);

// "YYYY-MM-DD HH:MM:SS" in local time, cut to whole seconds; any year, as it is.
std::string FormatLocalTime(platform::FileTime time);

}  // namespace twinsift::fs
