// The installation's secret key for content hashes. It lives beside the settings so hashes stay
// comparable from run to run, and is readable by its owner alone, so that whoever can drop
// files into a searched tree cannot craft two different files with one hash.
#pragma once

#include <array>
#include <string>

#include "platform/file_system.h"

namespace twinsift::platform {

using HashKey = std::array<unsigned char, 16>;

// 16 bytes from the system's random source.
HashKey RandomHashKey();

// $XDG_CONFIG_HOME/twinsift (or ~/.config/twinsift).
PathString SettingsFolder();

// $XDG_CACHE_HOME/twinsift (or ~/.cache/twinsift); empty without either variable.
PathString CacheFolder();

// Makes sure file exists, creating its missing folders (0700) and the file itself (0600, empty).
// 0 or an errno value.
int EnsurePrivateFile(const PathString& file);

// Reads the key kept in file, or creates it (mode 0600, its folder 0700) with a new random key.
// A regular key file that others could read, of another user, or not of 16 bytes is replaced,
// and *warning (when given) says so and why. A symbolic link, a device or anything else that
// is not a regular file is left alone. False with a reason when no key could be read or kept;
// *key then holds a fresh random key that is good for this run only.
bool LoadOrCreateHashKey(const PathString& file, HashKey* key, std::string* error,
                         std::string* warning = nullptr);

// The key file beside the settings.
PathString DefaultHashKeyFile();

}  // namespace twinsift::platform
