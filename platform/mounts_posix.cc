#include "platform/mounts.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>

namespace twinsift::platform {

namespace {

// Undoes the octal escapes (\040 for a space) the kernel writes in paths.
PathString Unescape(std::string_view text) {
  PathString out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string_view digits = text.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string_view::npos) {
        out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Splits at single spaces; the table never holds empty fields.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    fields.push_back(line.substr(0, space));
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return fields;
}

}  // namespace

std::optional<MountEntry> ParseMountInfoLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // id, parent id, major:minor, root, mount point, options, optional fields..., "-", type, ...
  const std::vector<std::string_view> fields = Fields(line);
  if (fields.size() < 8) return std::nullopt;
  const std::string_view numbers = fields[2];
  const std::size_t colon = numbers.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  unsigned major = 0, minor = 0;
  const auto [major_end, major_error] = std::from_chars(numbers.data(), numbers.data() + colon, major);
  const auto [minor_end, minor_error] =
      std::from_chars(numbers.data() + colon + 1, numbers.data() + numbers.size(), minor);
  if (major_error != std::errc() || minor_error != std::errc() ||
      major_end != numbers.data() + colon || minor_end != numbers.data() + numbers.size()) {
    return std::nullopt;
  }
  std::size_t separator = 6;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  if (separator + 1 >= fields.size()) return std::nullopt;
  MountEntry entry;
  entry.device = makedev(major, minor);
  entry.mount_point = Unescape(fields[4]);
  entry.type = std::string(fields[separator + 1]);
  return entry;
}

std::vector<MountEntry> ReadMountTable() {
  std::vector<MountEntry> table;
  std::ifstream in("/proc/self/mountinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (auto entry = ParseMountInfoLine(line)) table.push_back(std::move(*entry));
  }
  return table;
}

bool KernelKeepsChangeTimes(std::string_view type) {
  // A list of those known to be sound rather than of those known not to be: a network or user
  // space file system of a type not named here is not trusted by mistake.
  static constexpr std::array<std::string_view, 14> kKept = {
      "ext2", "ext3", "ext4", "xfs",   "btrfs", "f2fs",  "jfs",
      "reiserfs", "nilfs2", "bcachefs", "zfs", "tmpfs", "ramfs", "overlay"};
  return std::find(kKept.begin(), kKept.end(), type) != kKept.end();
}

ChangeTimeKeepers::ChangeTimeKeepers(const std::vector<MountEntry>& table) {
  for (const MountEntry& mount : table) {
    if (KernelKeepsChangeTimes(mount.type)) devices_.push_back(mount.device);
  }
  std::sort(devices_.begin(), devices_.end());
}

bool ChangeTimeKeepers::Keeps(std::uint64_t device) const {
  return std::binary_search(devices_.begin(), devices_.end(), device);
}

}  // namespace twinsift::platform
