/*
 * Builds the names a file carries while an action works on it, and recognises them again
 * afterwards. ClaimName and TemporaryName differ just in the tag they hand to Tagged. LeftoverOf
 * takes the same layout apart from the back, so a change to the dot, the tags or the random tail
 * must be made on both sides.
 */
#include "fs/claim_names.h"

#include <random>
#include <string_view>

namespace twinsift::fs {

namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kRandomChars = 6;
const PathString kClaimTag = platform::AsciiPath(".twinsift-");
const PathString kNewTag = platform::AsciiPath(".twinsift-new-");

bool IsRandomChar(platform::PathChar c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

PathString RandomChars() {
  static constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Unpredictable, so nobody can put something in the name's way ahead of time.
  thread_local std::mt19937_64 random{std::random_device{}()};
  PathString out;
  for (std::size_t i = 0; i < kRandomChars; ++i) out += kAlphabet[random() % kAlphabet.size()];
  return out;
}

PathString Tagged(const PathString& name, const PathString& tag) {
  // What the leading dot, the tag and the random tail leave for the name: 255 - 1 - 10 - 6 = 238
  // for a claim, 234 with the longer tag.
  const std::size_t room = kMaxNameBytes - 1 - tag.size() - kRandomChars;
  PathString kept = name.substr(0, room);
#ifndef _WIN32
  // Never end in the middle of a UTF-8 sequence.
  if (kept.size() < name.size()) {
    // name[kept.size()] is the first byte cut off. While it is a continuation byte, the cut splits
    // a character, so the cut moves back.
    while (!kept.empty() && (static_cast<unsigned char>(name[kept.size()]) & 0xC0) == 0x80) {
      kept.pop_back();
    }
  }
#endif
  return platform::AsciiPath(".") + kept + tag + RandomChars();
}

}  // namespace

PathString ClaimName(const PathString& name) { return Tagged(name, kClaimTag); }
PathString TemporaryName(const PathString& name) { return Tagged(name, kNewTag); }

std::optional<Leftover> LeftoverOf(const PathString& name) {
  if (name.size() < 1 + kClaimTag.size() + kRandomChars + 1 || name.front() != '.') {
    return std::nullopt;
  }
  const PathString tail = name.substr(name.size() - kRandomChars);
  for (platform::PathChar c : tail) {
    if (!IsRandomChar(c)) return std::nullopt;
  }
  const PathString head = name.substr(1, name.size() - 1 - kRandomChars);
  for (const bool claimed : {false, true}) {
    const PathString& tag = claimed ? kClaimTag : kNewTag;
    if (head.size() > tag.size() && head.compare(head.size() - tag.size(), tag.size(), tag) == 0) {
      return Leftover{claimed, head.substr(0, head.size() - tag.size())};
    }
  }
  return std::nullopt;
}

}  // namespace twinsift::fs
