// The names an action gives a file while it acts on it: a claimed file is renamed to
// ".NAME.twinsift-XXXXXX" in its own folder, and what replaces or receives it is built under
// ".NAME.twinsift-new-XXXXXX". A run killed half-way leaves such names; the next search finds
// them and says what each one is.
#pragma once

#include <optional>

#include "platform/file_system.h"

namespace twinsift::fs {

using platform::PathString;

// NAME is cut at a character boundary so that the whole fits a name's 255 bytes; the six
// characters are random.
PathString ClaimName(const PathString& name);
PathString TemporaryName(const PathString& name);

struct Leftover {
  bool claimed = false;  // a file taken from its name: give it original back
  PathString original;   // the name it was made for
};
// What a name left by an interrupted action is; nullopt for any other name.
std::optional<Leftover> LeftoverOf(const PathString& name);

}  // namespace twinsift::fs
