// Windows names are UTF-16 that need not be valid: an unpaired surrogate is a legal name. WTF-8
// holds any such sequence in the bytes UTF-8 would use, and encodes a lone surrogate as UTF-8
// would if it were a code point, so every name goes to bytes and back unchanged.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"

namespace twinsift::platform {

std::string Wtf8FromUtf16(std::u16string_view text);
// Bytes that are not WTF-8 become U+FFFD each; what Wtf8FromUtf16 made comes back as it was.
std::u16string Utf16FromWtf8(std::string_view text);

// A path as text, to show, print or write out: on Linux its bytes as they are; on Windows
// UTF-8, with an unpaired surrogate in its WTF-8 bytes (JSON shows U+FFFD for it and keeps the
// bytes in path_b64).
std::string PathText(PathView path);
#ifndef _WIN32
// A path made for the occasion is already its text on Linux: no copy.
inline std::string PathText(PathString&& path) {
  return std::move(path);
}
#endif
// Text typed by the user or read from a file as a path: the inverse of PathText.
PathString PathFromText(std::string_view text);

#ifdef _WIN32
std::string Wtf8FromWide(std::wstring_view text);
std::wstring WideFromWtf8(std::string_view text);
// The path to hand to a file call: past MAX_PATH an absolute path gets the "\\?\" form,
// which has no length limit of its own.
std::wstring SystemPath(const PathString& path);
#endif

}  // namespace twinsift::platform
