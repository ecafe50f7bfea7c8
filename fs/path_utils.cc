#include "fs/path_utils.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cwctype>

#include "fs/utf8.h"

namespace twinsift::fs {

namespace {

constexpr std::string_view kDelimiters = "/";

// Decodes one UTF-8 sequence at text[*pos]; returns -1 (and consumes one byte) when invalid.
std::int32_t DecodeUtf8(std::string_view text, std::size_t* pos) {
  std::int32_t cp = -1;
  const std::size_t len = Utf8SequenceLength(text, *pos, &cp);
  *pos += len == 0 ? 1 : len;
  return len == 0 ? -1 : cp;
}

void EncodeUtf8(std::int32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Upper-casing must not depend on the process's LC_CTYPE, which a test or the CLI may leave at "C".
std::int32_t UpperCodePoint(std::int32_t cp) {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
  static locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) return cp;
  return static_cast<std::int32_t>(::towupper_l(static_cast<wint_t>(cp), utf8));
}

// A name as a list of folded code points; an invalid byte becomes a negative value of its own.
std::u32string FoldForMatch(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t at = pos;
    std::int32_t cp = DecodeUtf8(text, &pos);
    out.push_back(cp < 0 ? 0x80000000u | static_cast<unsigned char>(text[at])
                         : static_cast<char32_t>(UpperCodePoint(cp)));
  }
  return out;
}

bool MatchPattern(const std::u32string& name, const std::u32string& pattern) {
  // Greedy glob with one backtrack point per "*": linear for the patterns users write.
  std::size_t n = 0, p = 0, star = std::u32string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      mark = n;
    } else if (star != std::u32string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

int DaysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int>(doe) - 719468;
}

void CivilFromDays(int z, int* y, int* m, int* d) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<int>(yoe) + era * 400 + (*m <= 2);
}

constexpr int kDaysFrom1899To1970 = 25569;

}  // namespace

std::size_t WideLastDelimiter(std::string_view delimiters, std::string_view text) {
  for (std::size_t i = text.size(); i > 0; --i) {
    char c = text[i - 1];
    if (c != '\0' && delimiters.find(c) != std::string_view::npos) return i;
  }
  return 0;
}

PathString WideExtractFilePath(const PathString& path) {
  return path.substr(0, WideLastDelimiter(kDelimiters, path));
}

PathString WideExtractFileName(const PathString& path) {
  return path.substr(WideLastDelimiter(kDelimiters, path));
}

PathString WideExtractFileExt(const PathString& path) {
  std::size_t i = WideLastDelimiter("./", path);
  if (i > 0 && path[i - 1] == '.') return path.substr(i - 1);
  return {};
}

PathString WideChangeFileExt(const PathString& path, const PathString& ext) {
  std::size_t i = WideLastDelimiter("./", path);
  if (i > 0 && path[i - 1] == '.') return path.substr(0, i - 1) + ext;
  return path + ext;
}

PathString WideAddBackslash(const PathString& path) {
  if (path.empty() || path.back() == platform::kPathDelimiter) return path;
  return path + platform::kPathDelimiter;
}

PathString WideStripBackslash(const PathString& path) {
  if (!path.empty() && path.back() == platform::kPathDelimiter) {
    return path.substr(0, path.size() - 1);
  }
  return path;
}

std::string GetToken(std::string_view text, char separator, int n) {
  if (n < 1) return {};
  std::size_t start = 0;
  for (int field = 1; field < n; ++field) {
    std::size_t sep = text.find(separator, start);
    if (sep == std::string_view::npos) return {};
    start = sep + 1;
  }
  std::size_t end = text.find(separator, start);
  return std::string(text.substr(start, end == std::string_view::npos ? end : end - start));
}

PathString StripDriveOrShare(const PathString& path) {
  return path;
}

std::string WideUpperCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t at = pos;
    std::int32_t cp = DecodeUtf8(text, &pos);
    if (cp < 0) {
      out.push_back(text[at]);
    } else {
      EncodeUtf8(UpperCodePoint(cp), &out);
    }
  }
  return out;
}

bool PathMatchSpec(std::string_view name, std::string_view patterns) {
  std::u32string folded_name;
  bool folded = false;
  std::size_t start = 0;
  while (start <= patterns.size()) {
    std::size_t end = patterns.find(';', start);
    if (end == std::string_view::npos) end = patterns.size();
    std::string_view pattern = patterns.substr(start, end - start);
    while (!pattern.empty() && pattern.front() == ' ') pattern.remove_prefix(1);
    if (!pattern.empty()) {
      // "*.*" means every name, dotted or not.
      if (pattern == "*.*") return true;
      if (!folded) {
        folded_name = FoldForMatch(name);
        folded = true;
      }
      if (MatchPattern(folded_name, FoldForMatch(pattern))) return true;
    }
    start = end + 1;
  }
  return false;
}

bool WideDirectoryExists(const PathString& path) {
  platform::FileInfo info;
  int error = 0;
  // A link to a folder counts, as the user may type one as a search folder.
  if (!platform::RealFileSystem().Stat(path, &info, &error)) return false;
  if (info.kind == platform::EntryKind::kFolder) return true;
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

std::int32_t DosDateTimeFromFileTime(platform::FileTime ft) {
  std::time_t t = static_cast<std::time_t>(platform::UnixFromFileTime(ft));
  struct tm local;
  if (::localtime_r(&t, &local) == nullptr) return -1;
  int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return -1;
  std::uint32_t date =
      static_cast<std::uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  std::uint32_t time =
      static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return static_cast<std::int32_t>((date << 16) | time);
}

std::int32_t WideFileAge(const PathString& path) {
  platform::FileInfo info;
  int error = 0;
  if (!platform::RealFileSystem().Stat(path, &info, &error)) return -1;
  if (info.kind == platform::EntryKind::kFolder) return -1;
  return DosDateTimeFromFileTime(info.modified);
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
  int days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
             kDaysFrom1899To1970;
  return days + (hour * 3600 + minute * 60 + second) / 86400.0;
}

double FileDateToDateTime(std::int32_t dos) {
  if (dos == -1) return 0;
  auto u = static_cast<std::uint32_t>(dos);
  int year = static_cast<int>(u >> 25) + 1980, month = static_cast<int>((u >> 21) & 0xF);
  int day = static_cast<int>((u >> 16) & 0x1F), hour = static_cast<int>((u >> 11) & 0x1F);
  int minute = static_cast<int>((u >> 5) & 0x3F), second = static_cast<int>(u & 0x1F) * 2;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return 0;
  }
  return EncodeDateTime(year, month, day, hour, minute, second);
}

std::string FormatDateTimeIso(double datetime) {
  double whole = std::floor(datetime);
  long long seconds = std::llround((datetime - whole) * 86400.0);
  int days = static_cast<int>(whole) - kDaysFrom1899To1970;
  if (seconds >= 86400) {
    seconds -= 86400;
    ++days;
  }
  int y, m, d;
  CivilFromDays(days, &y, &m, &d);
  const int secs = static_cast<int>(seconds);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, secs / 3600,
                secs / 60 % 60, secs % 60);
  return buf;
}

}  // namespace twinsift::fs
