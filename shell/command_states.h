// Which commands of the main window are enabled in which state of a search.
#pragma once

namespace twinsift::shell {

struct CommandStates {
  bool criteria = true;       // "Start Searching", Add, Remove
  bool searchOptions = true;  // the "Search Options" group
  bool newSearch = true;      // toolbar New Search and "Start a &New Search"
  bool stop = false;          // toolbar Stop and "Stop Searching"
  bool fileCommands = false;  // toolbar Copy, Move, Delete, Rename, Export; "Export Result"
  bool options = true;        // "Options"
  bool resultMenus = false;   // "A&rchive", "&Mark", "&Action"
  bool saveSession = false;   // "Save Session As"

  static CommandStates Idle() { return {}; }
  CommandStates Searching() const;
  // A completed search; with fewer than two records the file commands stay as they were.
  CommandStates Completed(long long records) const;
  CommandStates Stopped() const;
  CommandStates NewSearch() const;

  friend bool operator==(const CommandStates&, const CommandStates&) = default;
};

}  // namespace twinsift::shell
