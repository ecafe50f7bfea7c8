// Path texts taken apart where the standard library would cost too much, file-name patterns,
// and file times as text.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace twinsift::fs {

using platform::PathChar;
using platform::PathString;

// The folder part with its trailing delimiter; empty when the path has no delimiter. Plain
// string work, as every result row needs it (platform::NameOf gives the rest).
PathString FolderWithDelimiterOf(const PathString& path);
// From the last dot to the end when that dot lies in the last component; empty otherwise.
// Unlike std::filesystem, ".bashrc" is all extension.
PathString ExtensionOf(const PathString& path);
// The path with one delimiter at the end; an empty path stays empty.
PathString EndingInDelimiter(const PathString& path);
// The path with one delimiter taken off the end, if it has one.
PathString WithoutEndingDelimiter(const PathString& path);
// The n-th field (from 1) of text split at separator; the last field runs to the end.
std::string NthField(std::string_view text, char separator, int n);

// Upper case of UTF-8 text; bytes that are not valid UTF-8 stay as they are.
std::string UpperCaseUtf8(std::string_view text);
// File-name pattern list: case-insensitive, "*" any run, "?" one character, "*.*" every name,
// patterns separated by ";". An empty list matches nothing.
bool MatchesAnyPattern(std::string_view name, std::string_view patterns);
#ifdef _WIN32
// A UTF-16 name against the typed patterns, folded alike.
bool MatchesAnyPattern(std::wstring_view name, std::string_view patterns);
#endif

// Local calendar fields of t, as localtime_r; Windows's own call knows only 1970 to 3000.
bool LocalFieldsOf(std::time_t t, struct tm* out);
// Seconds since 1970 of UTC calendar fields, normalising them, as timegm does.
std::time_t SecondsOfUtcFields(struct tm* t);

// "YYYY-MM-DD HH:MM:SS" in local time, cut to whole seconds; any year, as it is.
std::string LocalTimeText(platform::FileTime time);

}  // namespace twinsift::fs
