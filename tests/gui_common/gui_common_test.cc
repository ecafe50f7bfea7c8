/*
 * Pins how text crosses between Qt strings and the system's bytes: valid UTF-8 paths must survive
 * being shown and read back, and typed text is trimmed at its ends only.
 */
#include <gtest/gtest.h>

#include "gui_common/path_text.h"
#include "gui_common/typed_text.h"

using namespace Qt::StringLiterals;

namespace twinsift::gui_common {
namespace {

TEST(PathText, ShowsTheSystemsBytesAndTypedTextComesBackAsThem) {
  struct Case {
    const char* what;
    platform::PathString bytes;
    QString shown;
  };
  const Case cases[] = {
      {"plain", "/home/ann/a.jpg", u"/home/ann/a.jpg"_s},
      {"UTF-8 beyond ASCII", "/srv/caf\xc3\xa9/\xe6\x97\xa5.txt", u"/srv/café/日.txt"_s},
      {"blanks and a tab", "/d/a b\tc", u"/d/a b\tc"_s},
      {"empty", "", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownPath(c.bytes), c.shown);
    EXPECT_EQ(NativePath(c.shown), c.bytes);
  }
  // A byte that is no UTF-8 shows as a replacement character rather than vanishing.
  EXPECT_EQ(ShownPath("/d/\xff.txt"), u"/d/\uFFFD.txt"_s);
}

TEST(TypedText, DropsBlanksAndControlsAroundButNotInside) {
  struct Case {
    QString typed;
    QString read;
  };
  // No-break space (U+00A0) and em space (U+2003) count as blanks too, and U+007F as a control.
  // Text made of nothing else comes out empty; Qt treats a null QString as equal to an empty one,
  // so the comparison accepts either.
  const Case cases[] = {
      {u"/srv/photos"_s, u"/srv/photos"_s},
      {u" \t/srv/my photos \r\n"_s, u"/srv/my photos"_s},
      {u"\u00a0\u2003/srv\u0001\u007f"_s, u"/srv"_s},
      {u"/a\u0001b"_s, u"/a\u0001b"_s},
      {u" \t\u0001 "_s, QString()},
      {QString(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    EXPECT_EQ(TrimBlanksAndControls(c.typed).toString(), c.read);
  }
}

}  // namespace
}  // namespace twinsift::gui_common
