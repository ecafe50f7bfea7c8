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

}  // namespace

std::size_t LastDelimiterPosition(std::string_view delimiters, std::string_view text) {
  for (std::size_t i = text.size(); i > 0; --i) {
    char c = text[i - 1];
    if (c != '\0' && delimiters.find(c) != std::string_view::npos) return i;
  }
  return 0;
}

PathString FolderPartOf(const PathString& path) {
  return path.substr(0, LastDelimiterPosition(kDelimiters, path));
}

PathString FileNamePartOf(const PathString& path) {
  return path.substr(LastDelimiterPosition(kDelimiters, path));
}

PathString ExtensionOf(const PathString& path) {
  std::size_t i = LastDelimiterPosition("./", path);
  if (i > 0 && path[i - 1] == '.') return path.substr(i - 1);
  return {};
}

PathString WithExtension(const PathString& path, const PathString& ext) {
  std::size_t i = LastDelimiterPosition("./", path);
  if (i > 0 && path[i - 1] == '.') return path.substr(0, i - 1) + ext;
  return path + ext;
}

PathString WithTrailingDelimiter(const PathString& path) {
  if (path.empty() || path.back() == platform::kPathDelimiter) return path;
  return path + platform::kPathDelimiter;
}

PathString WithoutTrailingDelimiter(const PathString& path) {
  if (!path.empty() && path.back() == platform::kPathDelimiter) {
    return path.substr(0, path.size() - 1);
  }
  return path;
}

std::string FieldOf(std::string_view text, char separator, int n) {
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

std::string UpperCaseUtf8(std::string_view text) {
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

bool MatchesMaskList(std::string_view name, std::string_view patterns) {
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

bool FolderExists(const PathString& path) {
  platform::FileInfo info;
  int error = 0;
  // A link to a folder counts, as the user may type one as a search folder.
  if (!platform::RealFileSystem().Stat(path, &info, &error)) return false;
  if (info.kind == platform::EntryKind::kFolder) return true;
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

std::string FormatLocalTime(platform::FileTime time) {
  const auto t = static_cast<std::time_t>(time.seconds);
  struct tm local;
  if (::localtime_r(&t, &local) == nullptr) return "?";
  char buf[80];
  // Whole seconds, cut rather than rounded: a file never looks newer than it is.
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d:%02d",
                static_cast<long long>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return buf;
}

}  // namespace twinsift::fs
