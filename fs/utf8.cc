/*
 * Decodes one sequence: the lead byte gives the length, the following bytes add six bits each, and
 * the finished value is checked last.
 */
#include "fs/utf8.h"

namespace twinsift::fs {

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos, std::int32_t* code_point) {
  // pos must lie inside text.
  const auto b0 = static_cast<unsigned char>(text[pos]);
  std::size_t len = b0 < 0x80           ? 1
                    : (b0 >> 5) == 0x6  ? 2
                    : (b0 >> 4) == 0xE  ? 3
                    : (b0 >> 3) == 0x1E ? 4
                                        : 0;
  if (len == 0 || pos + len > text.size()) return 0;
  std::uint32_t cp = len == 1 ? b0 : b0 & (0x7Fu >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  // The shortest-form check: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (code_point != nullptr) *code_point = static_cast<std::int32_t>(cp);
  return len;
}

}  // namespace twinsift::fs
