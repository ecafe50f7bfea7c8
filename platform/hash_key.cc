#include "platform/hash_key.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/file_operations.h"
#include "platform/key_file_calls.h"
#include "platform/own_file.h"
#include "platform/path_text.h"

namespace twinsift::platform {

namespace {

std::string Reason(const std::string& what, const PathString& path, int error) {
  return what + " " + PathText(path) + ": " + std::strerror(error);
}

std::string Reason(const std::string& what, const PathString& path, std::error_code error) {
  return Reason(what, path, error.value());
}

// 1: read a good key; 0: no file; -1: a regular file that is no good as a key, *why says
// what is wrong with it; -2: a name that is not ours to replace or cannot be read, *why says
// why.
int ReadKey(const PathString& file, HashKey* key, std::string* why) {
  const NameCheck check = CheckOwnFile(file);
  if (check.holds == NameHolds::kNothing) return 0;
  if (check.error != 0) {
    *why = Reason("cannot read", file, check.error);
    return -2;
  }
  // A link may lead anywhere, and a device or a FIFO is no key: nothing is put in their place.
  if (!check.regular) {
    *why = "the key file " + PathText(file) + " is " + check.what + "; it is left alone";
    return -2;
  }
  const internal::OpenedKeyFile opened = internal::ReadKeyFile(file, key->size());
  if (opened.error != 0 || !opened.regular) {
    *why = Reason("cannot read", file, opened.error != 0 ? opened.error : EINVAL);
    return -2;
  }
  if (opened.others) {
    *why = "belongs to another user";
  } else if (opened.size == 0) {
    *why = "was empty";
  } else if (opened.size != static_cast<std::int64_t>(key->size())) {
    *why =
        "held " + std::to_string(opened.size) + " bytes instead of " + std::to_string(key->size());
  } else if (opened.readable) {
    *why = "the key may have been read by others";
  } else if (opened.bytes.size() == key->size()) {
    std::memcpy(key->data(), opened.bytes.data(), key->size());
    return 1;
  } else {
    *why = "could not be read whole";
  }
  return -1;
}

}  // namespace

PathString DefaultHashKeyFile() {
  const PathString folder = SettingsFolder();
  return folder.empty() ? PathString() : folder + kPathDelimiter + AsciiPath("content-hash-key");
}

int EnsurePrivateFile(const PathString& file) {
  if (const std::error_code error = internal::MakeOwnerOnlyFolders(FolderOf(file))) {
    return error.value();
  }
  return internal::CreatePrivateFile(file).value();
}

bool LoadOrCreateHashKey(const PathString& file, HashKey* key, std::string* error,
                         std::string* warning) {
  *key = RandomHashKey();
  if (file.empty()) {
    *error = internal::NoSettingsFolderReason();
    return false;
  }
  HashKey stored;
  std::string why;
  const int found = ReadKey(file, &stored, &why);
  if (found == 1) {
    *key = stored;
    return true;
  }
  if (found == -2) {
    *error = why;
    return false;
  }
  const PathString folder = FolderOf(file);
  if (const std::error_code folder_error = internal::MakeOwnerOnlyFolders(folder)) {
    *error = Reason("cannot create", folder, folder_error);
    return false;
  }
  PathString temporary;
  bool created = false;
  const std::string_view bytes(reinterpret_cast<const char*>(key->data()), key->size());
  if (const std::error_code write_error =
          internal::WriteNewPrivateFile(file, bytes, &temporary, &created)) {
    *error = Reason(created ? "cannot write" : "cannot create", temporary, write_error);
    return false;
  }
  // Two programs starting at once must end up with one key: the first to arrive wins. A key
  // file that is no good is replaced.
  const std::error_code rename_error = internal::PutInPlace(temporary, file, found != 0);
  if (rename_error) DeleteFileForGood(temporary);
  if (rename_error == std::errc::file_exists && found == 0) {
    if (ReadKey(file, &stored, &why) == 1) {
      *key = stored;
      return true;
    }
    *error = "the key file " + PathText(file) + " changed while it was created";
    return false;
  }
  if (rename_error) {
    *error = Reason("cannot create", file, rename_error);
    return false;
  }
  // Said once: the next run finds the new key good.
  if (found == -1 && warning != nullptr) {
    *warning = "the key file " + PathText(file) + ": " + why +
               "; a new key was made, and checksums remembered under the old key are forgotten";
  }
  return true;
}

}  // namespace twinsift::platform
