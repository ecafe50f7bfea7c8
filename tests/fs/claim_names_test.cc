#include "fs/claim_names.h"

#include <gtest/gtest.h>

#include <string>

namespace twinsift::fs {
namespace {

TEST(ClaimNames, KeepTheOriginalNameWithinOneNameAndAreToldApart) {
  const std::string e_acute = "\xC3\xA9";  // two bytes in UTF-8
  const struct {
    const char* label;
    std::string name;
  } cases[] = {
      {"plain", "photo.jpg"},
      {"hidden", ".bashrc"},
      {"long", std::string(250, 'x')},
      // Cut inside the last two-byte character unless the cut keeps to characters.
      {"long, of two-byte characters", std::string(1, 'y') + [&] {
         std::string s;
         for (int i = 0; i < 127; ++i) s += e_acute;
         return s;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const bool claimed : {true, false}) {
      const PathString made = claimed ? ClaimName(c.name) : TemporaryName(c.name);
      EXPECT_LE(made.size(), 255u);
      EXPECT_EQ(made.front(), '.');
      const auto leftover = LeftoverOf(made);
      ASSERT_TRUE(leftover) << made;
      EXPECT_EQ(leftover->claimed, claimed);
      // The whole name where it fits, else a beginning of it that ends on a character.
      EXPECT_EQ(c.name.rfind(leftover->original, 0), 0u);
      if (c.name.size() < 200) {
        EXPECT_EQ(leftover->original, c.name);
      }
      const auto last = static_cast<unsigned char>(leftover->original.back());
      EXPECT_TRUE(last < 0x80 || last == 0xA9) << "cut inside a character";
    }
    EXPECT_NE(ClaimName(c.name), ClaimName(c.name));  // unpredictable
  }
  for (const char* other : {"photo.jpg", ".twinsift-abcdef", ".a.twinsift-abc", ".a.twinsift-abcde!",
                            ".a.twinsift-tmp-abcdef", "a.twinsift-abcdef"}) {
    EXPECT_FALSE(LeftoverOf(other)) << other;
  }
}

}  // namespace
}  // namespace twinsift::fs
