// A saved search: the criteria rows, the search options, the keep rule and the result with its
// marks, as a JSON file (docs/session-format.md describes it).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "engine/scan_limits.h"
#include "engine/search.h"
#include "fileops/actions.h"

namespace twinsift::shell {

// The format this program writes; it reads this one and every older one. Format 2 added each
// file's change time.
inline constexpr int kSessionFormat = 2;

struct Session {
  std::vector<engine::CriteriaRow> rows;
  engine::RunOptions options;
  std::optional<fileops::KeepRule> keep_rule;
  // Group after group, the files of a group next to each other.
  std::vector<engine::DuplicateFile> records;
  // Which of the records are marked, by their place in records.
  fileops::Marks marks;
};

// The file's text. Groups with fewer than two records are left out: they are no longer twins.
QByteArray SessionJson(const Session& session, const QString& program, const QDateTime& saved);

// Writes through a temporary file renamed into place, so a failed save leaves an older file
// whole. False with *error naming the file and the cause.
bool WriteSessionFile(const QString& file_name, const Session& session, QString* error);

// Reads a session into typed values and checks that it holds together; Error() says what is
// wrong with the first fault found, and where.
class SessionReader {
 public:
  std::optional<Session> ReadFile(const QString& file_name);
  std::optional<Session> ReadJson(const QByteArray& json);
  // "Cannot load the session "FILE": REASON." after ReadFile, the reason alone after ReadJson.
  const QString& Error() const { return error_; }

 private:
  QString error_;
};

}  // namespace twinsift::shell
