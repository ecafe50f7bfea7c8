/*
 * Turns byte strings that may not be valid UTF-8 into JSON text, and writes out trees of JSON
 * values. JsonString and IsUtf8 rely on the same Utf8SequenceLength test, where 0 marks an invalid
 * byte, so the base64 copy is added for just those names in which JsonString replaced something.
 * JsonNameMember produces that pair as text, JsonValue::SetName as members of a tree. A tree is
 * built with the factories, Set and Append; Indented then walks it recursively through Write.
 */
#include "fs/json_text.h"

#include <algorithm>

#include "fs/utf8.h"

namespace twinsift::fs {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscaped(unsigned char c, JsonEscapes escapes, std::string& out) {
  if (escapes == JsonEscapes::kShort) {
    // The two strings run in parallel: a tab is found at index 4 of the first and index 4 of the
    // second is its letter, t.
    const char* const kShortForms = "\b\f\n\r\t";
    const char* const kLetters = "bfnrt";
    if (c != 0) {
      if (const char* at = std::char_traits<char>::find(kShortForms, 5, static_cast<char>(c))) {
        out.push_back('\\');
        out.push_back(kLetters[at - kShortForms]);
        return;
      }
    }
    if (c == 0x7F) {
      out.push_back(static_cast<char>(c));
      return;
    }
  }
  out += "\\u00";
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t len = Utf8SequenceLength(bytes, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string Base64(std::string_view bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each started group of three bytes takes four digits: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto byte = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form 24 bits, read as four 6-bit digits from the top: "Man" is 0x4D616E, digits
    // 19, 22, 5 and 46, written "TWFu".
    const std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(kDigits[(v >> shift) & 63]);
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    // One or two bytes are left. They sit at the top of the 24 bits with zeros below, and = fills
    // the digits that carry no data: "M" gives "TQ==".
    const std::uint32_t v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
    out.push_back(kDigits[(v >> 18) & 63]);
    out.push_back(kDigits[(v >> 12) & 63]);
    out.push_back(rest == 2 ? kDigits[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string JsonString(std::string_view bytes, JsonEscapes escapes) {
  std::string out;
  out.reserve(bytes.size() + 2);
  out.push_back('"');
  for (std::size_t i = 0; i < bytes.size();) {
    // Printable ASCII, most of any path, goes over a run at a time.
    std::size_t plain = i;
    // Bytes from 0x80 up end the run whether char is signed or not: as negative values they fail
    // the first test, as positive ones the second.
    while (plain < bytes.size() && bytes[plain] >= 0x20 && bytes[plain] < 0x7F &&
           bytes[plain] != '"' && bytes[plain] != '\\')
      ++plain;
    out.append(bytes.data() + i, plain - i);
    if (plain == bytes.size()) break;
    i = plain;
    const auto c = static_cast<unsigned char>(bytes[i]);
    const std::size_t len = Utf8SequenceLength(bytes, i);
    if (len == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
#ifdef _WIN32
      // A Windows name holds no bytes that are not UTF-8, only unpaired surrogates, which its
      // WTF-8 form spells in three bytes: one character each.
      if (c == 0xED && i + 2 < bytes.size() &&
          (static_cast<unsigned char>(bytes[i + 1]) & 0xE0) == 0xA0 &&
          (static_cast<unsigned char>(bytes[i + 2]) & 0xC0) == 0x80) {
        // Two of the three bytes here, the third by the increment below, so the surrogate yields
        // one U+FFFD instead of three.
        i += 2;
      }
#endif
      // Just the bad byte is passed over, so a valid character right after it is still kept.
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscaped(c, escapes, out);
    } else {
      out.append(bytes.substr(i, len));
    }
    i += len;
  }
  out.push_back('"');
  return out;
}

std::string BytesKey(std::string_view key) {
  return std::string(key) + "_b64";
}

std::string JsonNameMember(std::string_view key, std::string_view bytes) {
  std::string out = JsonString(key) + ": " + JsonString(bytes);
  // Base64 digits never need escaping, so they go between plain quotes.
  if (!IsUtf8(bytes)) out += ", " + JsonString(BytesKey(key)) + ": \"" + Base64(bytes) + "\"";
  return out;
}

JsonValue JsonValue::Bool(bool value) {
  JsonValue v;
  v.kind_ = Kind::kBool;
  v.bool_ = value;
  return v;
}

JsonValue JsonValue::Number(std::int64_t value) {
  JsonValue v;
  v.kind_ = Kind::kNumber;
  v.number_ = value;
  return v;
}

JsonValue JsonValue::Text(std::string_view bytes) {
  JsonValue v;
  v.kind_ = Kind::kText;
  v.text_ = bytes;
  return v;
}

JsonValue JsonValue::Array() {
  JsonValue v;
  v.kind_ = Kind::kArray;
  return v;
}

JsonValue JsonValue::Object() {
  JsonValue v;
  v.kind_ = Kind::kObject;
  return v;
}

JsonValue& JsonValue::Set(std::string_view key, JsonValue value) {
  // members_ stays sorted by key, which this binary search depends on. kind_ is not touched:
  // members set on a value that did not come from Object() are stored but not written.
  const auto at = std::lower_bound(
      members_.begin(), members_.end(), key,
      [](const auto& member, std::string_view k) { return std::string_view(member.first) < k; });
  if (at != members_.end() && at->first == key) {
    at->second = std::move(value);
  } else {
    members_.emplace(at, std::string(key), std::move(value));
  }
  return *this;
}

JsonValue& JsonValue::SetName(std::string_view key, std::string_view bytes) {
  Set(key, Text(bytes));
  if (!IsUtf8(bytes)) Set(BytesKey(key), Text(Base64(bytes)));
  return *this;
}

JsonValue& JsonValue::Append(JsonValue value) {
  items_.push_back(std::move(value));
  return *this;
}

std::string JsonValue::Indented() const {
  std::string out;
  Write(0, out);
  out.push_back('\n');
  return out;
}

// The opening bracket goes wherever out stands, so the caller has already indented that line or
// written the key; level indents just the closing bracket, and the contents go one deeper. No line
// break follows the value, which leaves the comma to the caller.
void JsonValue::Write(int level, std::string& out) const {
  const auto indent = [&out](int n) { out.append(static_cast<std::size_t>(4 * n), ' '); };
  switch (kind_) {
    case Kind::kNull:
      out += "null";
      return;
    case Kind::kBool:
      out += bool_ ? "true" : "false";
      return;
    case Kind::kNumber:
      out += std::to_string(number_);
      return;
    case Kind::kText:
      out += JsonString(text_, JsonEscapes::kShort);
      return;
    case Kind::kArray:
      out += "[\n";
      for (std::size_t i = 0; i < items_.size(); ++i) {
        indent(level + 1);
        items_[i].Write(level + 1, out);
        // A comma after the last item would be invalid JSON. An empty array skips the loop and
        // still takes two lines, as does an empty object.
        out += i + 1 < items_.size() ? ",\n" : "\n";
      }
      indent(level);
      out.push_back(']');
      return;
    case Kind::kObject:
      out += "{\n";
      for (std::size_t i = 0; i < members_.size(); ++i) {
        indent(level + 1);
        out += JsonString(members_[i].first, JsonEscapes::kShort) + ": ";
        members_[i].second.Write(level + 1, out);
        out += i + 1 < members_.size() ? ",\n" : "\n";
      }
      indent(level);
      out.push_back('}');
      return;
  }
}

}  // namespace twinsift::fs
