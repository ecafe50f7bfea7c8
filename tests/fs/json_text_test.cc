// The JSON writer both programs use: values laid out one per line, keys in order, a name's
// bytes beside its text, and the two ways of spelling control characters.
#include "fs/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using twinsift::fs::JsonEscapes;
using twinsift::fs::JsonString;
using twinsift::fs::JsonValue;

TEST(JsonString, SpellsControlCharactersEitherWay) {
  struct Case {
    std::string bytes, unicode, short_form;
  };
  // A lone 0xE9 is not valid UTF-8 and becomes U+FFFD (EF BF BD), while the C3 A9 after it is kept
  // as é. 0x7F is escaped only in the default spelling; the short one passes it through raw. The
  // NUL row gives its length, 2, because a string built from the bare literal would end at the NUL
  // and be empty.
  const Case cases[] = {
      {"a\tb", R"("a\u0009b")", R"("a\tb")"},
      {"\b\f\n\r", R"("\u0008\u000c\u000a\u000d")", R"("\b\f\n\r")"},
      {std::string("\0\x1f", 2), R"("\u0000\u001f")", R"("\u0000\u001f")"},
      {"\x7f", R"("\u007f")", "\"\x7f\""},
      {"\"\\/", R"("\"\\/")", R"("\"\\/")"},
      {"\xe9\xc3\xa9", "\"\xef\xbf\xbd\xc3\xa9\"", "\"\xef\xbf\xbd\xc3\xa9\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonString(c.bytes), c.unicode) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(JsonString(c.bytes, JsonEscapes::kShort), c.short_form)
        << ::testing::PrintToString(c.bytes);
  }
}

TEST(JsonValue, LaysOutOneMemberPerLineWithKeysInOrder) {
  JsonValue inner = JsonValue::Object();
  inner.Set("b", JsonValue::Number(-2)).Set("a", JsonValue::Bool(false));
  JsonValue list = JsonValue::Array();
  // A default-constructed JsonValue is null. An empty array or object still puts its closing
  // bracket on a line of its own.
  list.Append(JsonValue()).Append(std::move(inner)).Append(JsonValue::Array());
  JsonValue root = JsonValue::Object();
  root.Set("z", JsonValue::Text("last")).Set("list", std::move(list));
  // Setting a key again replaces its value, so "z" comes out once, with the later text.
  root.Set("empty", JsonValue::Object()).Set("z", JsonValue::Text("replaced"));
  EXPECT_EQ(root.Indented(),
            "{\n"
            "    \"empty\": {\n"
            "    },\n"
            "    \"list\": [\n"
            "        null,\n"
            "        {\n"
            "            \"a\": false,\n"
            "            \"b\": -2\n"
            "        },\n"
            "        [\n"
            "        ]\n"
            "    ],\n"
            "    \"z\": \"replaced\"\n"
            "}\n");
}

TEST(JsonValue, PutsTheBytesOfANameThatIsNotUtf8BesideIt) {
  struct Case {
    std::string bytes, members;
  };
  // Valid UTF-8, the empty name included, gets no second key. In the third row the bytes 2F 64 2F
  // E9 encode to L2Qv6Q==, so the exact name survives although its text shows only U+FFFD.
  const Case cases[] = {
      {"/d/caf\xc3\xa9", "    \"path\": \"/d/caf\xc3\xa9\"\n"},
      {"", "    \"path\": \"\"\n"},
      {"/d/\xe9", "    \"path\": \"/d/\xef\xbf\xbd\",\n    \"path_b64\": \"L2Qv6Q==\"\n"},
      {"\xff", "    \"path\": \"\xef\xbf\xbd\",\n    \"path_b64\": \"/w==\"\n"},
  };
  for (const Case& c : cases) {
    JsonValue o = JsonValue::Object();
    o.SetName("path", c.bytes);
    EXPECT_EQ(o.Indented(), "{\n" + c.members + "}\n") << ::testing::PrintToString(c.bytes);
  }
  // Keys stay in byte order: another key may fall between a name and its bytes.
  JsonValue o = JsonValue::Object();
  // '_' (0x5F) sorts before 'z' (0x7A), so path_a and path_b64 both come ahead of pathz.
  o.Set("path_a", JsonValue::Number(1)).Set("pathz", JsonValue::Number(2)).SetName("path", "\xe9");
  EXPECT_EQ(o.Indented(),
            "{\n    \"path\": \"\xef\xbf\xbd\",\n    \"path_a\": 1,\n    \"path_b64\": \"6Q==\",\n"
            "    \"pathz\": 2\n}\n");
}

}  // namespace
