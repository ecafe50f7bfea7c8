#include "shell/command_states.h"

namespace twinsift::shell {

CommandStates CommandStates::Searching() const {
  CommandStates s = *this;
  s.criteria = s.searchOptions = s.newSearch = s.options = false;
  s.stop = true;
  s.fileCommands = s.resultMenus = s.saveSession = false;
  return s;
}

CommandStates CommandStates::Completed(long long records) const {
  CommandStates s = *this;
  s.searchOptions = s.newSearch = s.options = true;
  // The same folders can be searched again without emptying the list first.
  s.criteria = true;
  s.stop = false;
  if (records >= 2) s.fileCommands = s.resultMenus = s.saveSession = true;
  return s;
}

CommandStates CommandStates::Stopped() const {
  CommandStates s = *this;
  s.searchOptions = s.newSearch = s.options = true;
  s.stop = false;
  s.saveSession = false;
  return s;
}

CommandStates CommandStates::NewSearch() const {
  CommandStates s = *this;
  // Only the criteria come back; the file commands stay as the last search left them.
  s.criteria = true;
  s.saveSession = false;
  return s;
}

}  // namespace twinsift::shell
