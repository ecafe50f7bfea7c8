// JSON as both programs write it: strings made from names, which are bytes and need not be
// UTF-8; a name's exact bytes beside its text in base64; and a small tree of values for files
// laid out one member per line.
//
// A name that is not valid UTF-8 is written with U+FFFD for each byte that is not, and its
// bytes follow in base64 under the same key with "_b64" added ("path", "path_b64"), so every
// JSON parser reads the file and nothing is lost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace twinsift::fs {

bool IsUtf8(std::string_view bytes);

// RFC 4648, with padding.
std::string Base64(std::string_view bytes);

// How a control character is spelled: always \u followed by 4 hex digits, DEL too (the
// reports), or \b \f \n \r \t where JSON has those and DEL as it is (the session files).
enum class JsonEscapes { kUnicode, kShort };

// A JSON string: quotes, backslashes and control characters escaped, U+FFFD for each byte that
// is not valid UTF-8.
std::string JsonString(std::string_view bytes, JsonEscapes escapes = JsonEscapes::kUnicode);

// The key under which a name's exact bytes go beside its text.
std::string BytesKey(std::string_view key);

// "key": "..." and, for a name that is not valid UTF-8, , "key_b64": "<its bytes>".
std::string JsonNameMember(std::string_view key, std::string_view bytes);

// A JSON value to be written whole: an object's members are kept in the byte order of their
// keys, and Indented() lays the value out one member or item per line, four spaces a level.
class JsonValue {
 public:
  JsonValue() = default;  // null
  static JsonValue Bool(bool value);
  static JsonValue Number(std::int64_t value);
  static JsonValue Text(std::string_view bytes);
  static JsonValue Array();
  static JsonValue Object();

  // An object's member, replacing one of the same key.
  JsonValue& Set(std::string_view key, JsonValue value);
  // The text under key and, for bytes that are not valid UTF-8, the bytes under key_b64.
  JsonValue& SetName(std::string_view key, std::string_view bytes);
  // An array's next item.
  JsonValue& Append(JsonValue value);
  std::size_t Size() const { return kind_ == Kind::kArray ? items_.size() : members_.size(); }

  // Ends in a line break; strings are written with the short escapes.
  std::string Indented() const;

 private:
  enum class Kind { kNull, kBool, kNumber, kText, kArray, kObject };
  void Write(int level, std::string& out) const;

  Kind kind_ = Kind::kNull;
  bool bool_ = false;
  std::int64_t number_ = 0;
  std::string text_;
  std::vector<JsonValue> items_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

}  // namespace twinsift::fs
