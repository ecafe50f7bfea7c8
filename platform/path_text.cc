/*
 * Converts path names between the system's own form and byte text. Wtf8FromUtf16 and Utf16FromWtf8
 * do the encoding by hand and compile on every system; on Windows PathText and PathFromText reach
 * them through the wide-string wrappers, while elsewhere both just copy bytes. SystemPath stands
 * apart: it changes no encoding but rewrites long absolute paths for file calls. Nothing here
 * keeps state between calls.
 */
#include "platform/path_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>

#include "platform/file_system.h"

namespace twinsift::platform {

std::string Wtf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t cp = text[i];
    // The bound on i + 1 comes before the read, so a high surrogate at the very end stays unpaired
    // and keeps its own value.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // An unpaired surrogate lands here too: D800 becomes ED A0 80.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string Utf16FromWtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    const std::size_t len = b0 < 0x80           ? 1
                            : (b0 >> 5) == 0x6  ? 2
                            : (b0 >> 4) == 0xE  ? 3
                            : (b0 >> 3) == 0x1E ? 4
                                                : 0;
    // The mask strips the length bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    std::uint32_t cp = len == 1 ? b0 : b0 & (0x7Fu >> len);
    // Checked before the loop, so a sequence cut off by the end of the text is never read past it.
    bool valid = len != 0 && i + len <= text.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      valid = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest code point each length may hold, indexed by len; C0 80 decodes to 0, below
    // 0x80, and is rejected as overlong.
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // A surrogate is allowed, which is what WTF-8 adds to UTF-8. Two that make a pair (CESU-8)
    // come out as that pair, as UTF-16 has no other way to hold them.
    valid = valid && cp >= kMin[len] && cp <= 0x10FFFF;
    if (!valid) {
      out.push_back(u'\uFFFD');
      // Only one byte is skipped, so text after a bad lead survives: E2 41 gives U+FFFD, then "A".
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

#ifdef _WIN32

std::string Wtf8FromWide(std::wstring_view text) {
  return Wtf8FromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::wstring WideFromWtf8(std::string_view text) {
  const std::u16string wide = Utf16FromWtf8(text);
  return std::wstring(wide.begin(), wide.end());
}

std::wstring SystemPath(const PathString& path) {
  const std::wstring& wide = path;
  constexpr std::size_t kMaxPath = 260;
  // The limit is 248 rather than 260 because Windows holds folder creation to MAX_PATH less 12,
  // room for an 8.3 name.
  if (wide.size() < kMaxPath - 12 || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  const bool drive = wide.size() > 2 && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/');
  const bool share = wide.rfind(L"\\\\", 0) == 0 || wide.rfind(L"//", 0) == 0;
  // Relative paths, "C:name" among them, go back unchanged at any length.
  if (!drive && !share) return wide;
  // The long form takes the path as it stands: no "/" and no "." or ".." for the system to
  // resolve, so those are resolved here first.
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // The first call counts the terminating null and the second does not, so a length of needed or
  // more means the result did not fit.
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  // "\\server\share\x" becomes "\\?\UNC\server\share\x", its two leading backslashes dropped.
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string PathText(PathView path) {
  return Wtf8FromWide(path);
}

PathString PathFromText(std::string_view text) {
  return WideFromWtf8(text);
}

#else

std::string PathText(PathView path) {
  return std::string(path);
}

PathString PathFromText(std::string_view text) {
  return PathString(text);
}

#endif

}  // namespace twinsift::platform
