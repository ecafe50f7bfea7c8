/*
 * Checks the conversion between UTF-16 and WTF-8, where an unpaired surrogate is kept as three
 * bytes of its own. One table is run in both directions, so its rows must survive the round trip.
 * The other feeds malformed bytes to the decoder alone, since U+FFFD cannot lead back to them.
 */
#include "platform/path_text.h"

#include <gtest/gtest.h>

namespace twinsift::platform {
namespace {

TEST(PathText, Utf16GoesToWtf8AndBackUnchanged) {
  const struct {
    const char* label;
    std::u16string utf16;
    std::string wtf8;
  } cases[] = {
      {"ascii", u"a.txt", "a.txt"},
      {"two_byte", u"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
      {"three_byte", u"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac"},
      {"pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
      {"lone_high", std::u16string{u'a', char16_t{0xD800}, u'b'},
       "a\xed\xa0\x80"
       "b"},
      {"lone_low_at_end", std::u16string{u'a', char16_t{0xDC01}}, "a\xed\xb0\x81"},
      {"low_before_high", std::u16string{char16_t{0xDC00}, char16_t{0xD800}},
       "\xed\xb0\x80\xed\xa0\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Wtf8FromUtf16(c.utf16), c.wtf8) << c.label;
    EXPECT_EQ(Utf16FromWtf8(c.wtf8), c.utf16) << c.label;
  }
}

// Each rejected byte gives one U+FFFD, not one for the whole sequence: the two bytes of cut_short
// give two, the four of past_u10ffff give four.
TEST(PathText, BytesThatNoUtf16MakesBecomeReplacementCharacters) {
  const struct {
    const char* label;
    std::string bytes;
    std::u16string utf16;
  } cases[] = {
      {"stray_continuation",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {"cut_short", "\xe6\x97", u"\uFFFD\uFFFD"},
      {"overlong_slash", "\xc0\xaf", u"\uFFFD\uFFFD"},
      {"past_u10ffff", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf16FromWtf8(c.bytes), c.utf16) << c.label;
  // A pair spelt as two surrogates is still that pair.
  EXPECT_EQ(Utf16FromWtf8("\xed\xa0\xbd\xed\xb8\x80"), u"\U0001F600");
}

}  // namespace
}  // namespace twinsift::platform
