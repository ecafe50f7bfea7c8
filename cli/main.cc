// twinsift-cli: the search engine without a window.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_options.h"
#include "cli/output.h"
#include "cli/worker_modes.h"
#include "engine/search.h"
#include "fs/size_text.h"
#include "platform/allocator_settings.h"
#include "platform/hash_key.h"
#include "platform/own_file.h"
#include "platform/path_text.h"
#include "platform/replacement_file.h"
#include "twinsift/version.h"

namespace {

volatile sig_atomic_t g_interrupted = 0;
// Ends an action run before its next file; what is under way finishes.
std::atomic<bool> g_stop_actions{false};

#ifndef _WIN32
void OnInterrupt(int) {
  g_interrupted = 1;
  g_stop_actions = true;
}
#endif

#ifdef _WIN32
// Windows calls this on a thread of its own. While the output is written the first Ctrl+C is
// held back, so that a list that looks complete is complete; the next one ends the program.
std::atomic<bool> g_finish_output{false};

BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_finish_output.exchange(false)) {
    g_interrupted = 1;
    return TRUE;
  }
  if (g_interrupted) return FALSE;
  g_interrupted = 1;
  g_stop_actions = true;
  return TRUE;
}

// The console shows UTF-8, the output is written as bytes (no LF to CR LF), and the progress
// line's escape codes work where the console knows them.
bool PrepareConsole() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return ::GetConsoleMode(err, &mode) &&
         ::SetConsoleMode(err, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}
#endif

void ClearProgressLine(bool shown) {
  if (shown) std::fputs("\r\033[K", stderr);
}

void TellNotChecked(const twinsift::engine::NotChecked& item) {
  std::fprintf(stderr, "twinsift-cli: %s: %s\n", twinsift::platform::PathText(item.path).c_str(),
               twinsift::engine::ReasonText(item).c_str());
}

// Asks on the terminal; only a yes goes on.
bool ConfirmOnTerminal(const std::string& question) {
  std::fprintf(stderr, "%s [y/N] ", question.c_str());
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}

// Keeps, in every group, the copy that the reference folders or the rule keep; plans the rest.
twinsift::fileops::Plan PlanActions(const twinsift::cli::CliOptions& options,
                                    std::vector<twinsift::fileops::Group>& groups) {
  using namespace twinsift;
  for (fileops::Group& group : groups) fileops::ApplyKeepRule(group, options.keep);
  return fileops::MakePlan(groups, *options.action);
}

int Run(const std::vector<std::string>& args, bool terminal_escapes) {
  using namespace twinsift;
#ifndef _WIN32
  // A reader that stops early (| head) is met as EPIPE on a write, which ends the output with
  // status 1, rather than as a signal that kills the run part way through an action.
  ::signal(SIGPIPE, SIG_IGN);
#endif
  cli::CliOptions options;
  std::string error;
  switch (cli::ParseCommandLine(args, &options, &error)) {
    case cli::ParseResult::kHelp:
      std::fputs(cli::UsageText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case cli::ParseResult::kVersion:
      std::printf("twinsift-cli %s\n", build::kVersionText);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case cli::ParseResult::kError:
      std::fprintf(stderr, "twinsift-cli: %s\nTry 'twinsift-cli --help' for more information.\n",
                   error.c_str());
      return 2;
    case cli::ParseResult::kRun:
      break;
  }

  // The rows were checked with the command line. A folder that is missing or not a folder is
  // named by the search itself.
  std::vector<engine::CriteriaRow> rows = cli::RowsFor(options);
  if (options.worker_mode != cli::WorkerMode::kNone) {
    return cli::RunWorkerMode(options, rows, stdout);
  }
  if (options.action == fileops::ActionKind::kMove) {
#ifdef _WIN32
    std::error_code error;
    if (!std::filesystem::is_directory(options.move_to, error)) {
#else
    struct stat st {};
    if (::stat(options.move_to.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
#endif
      std::fprintf(stderr, "twinsift-cli: --move-to: not an existing folder: %s\n",
                   platform::PathText(options.move_to).c_str());
      return 2;
    }
  }
  // Opened before the search, so that a folder where the output cannot go costs no search.
  platform::ReplacementFile output_file;
  if (!options.output.empty() && !output_file.Open(options.output, &error)) {
    std::fprintf(stderr, "twinsift-cli: --output: %s\n", error.c_str());
    return output_file.Refused() ? 2 : 1;
  }
  // A cache the user named is refused before the search; the default one is only warned of.
  if (options.use_cache && !options.cache_file.empty()) {
    for (const char* side : {"", "-journal", "-wal", "-shm"}) {
      const platform::PathString name = options.cache_file + platform::AsciiPath(side);
      const platform::NameCheck cache = platform::CheckOwnFile(name);
      if (cache.holds == platform::NameHolds::kOther && cache.error == 0) {
        std::fprintf(stderr, "twinsift-cli: --cache: %s\n",
                     platform::RefusalText(name, cache).c_str());
        return 2;
      }
    }
  }
  int status = 0;

#ifdef _WIN32
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
#endif

  const bool show_progress = !options.quiet && terminal_escapes && ::isatty(STDERR_FILENO);
  bool progress_shown = false;
  engine::Search search;
  platform::HashKey key;
  // Without a kept key the hashes are still sound within this search.
  std::string key_error, key_warning;
  const bool key_kept = platform::LoadOrCreateHashKey(platform::DefaultHashKeyFile(), &key,
                                                      &key_error, &key_warning);
  if (!key_warning.empty()) std::fprintf(stderr, "twinsift-cli: %s\n", key_warning.c_str());
  search.SetHashKey(key);
  // A key good for this search only would fill the cache with entries no later one can use.
  if (options.use_cache && !key_kept) {
    std::fprintf(stderr, "twinsift-cli: %s; checksums are not remembered\n", key_error.c_str());
  } else if (options.use_cache) {
    search.SetHashCacheFile(options.cache_file.empty() ? engine::DefaultHashCacheFile()
                                                       : options.cache_file);
  }
  std::mutex end_mutex;
  std::condition_variable end_cv;
  bool ended = false;
  std::optional<engine::SearchResult> found;
  engine::SearchCallbacks callbacks;
  callbacks.progress_interval = std::chrono::milliseconds(200);
  if (show_progress) {
    // Lines come from the search's thread, one at a time, and none after Abort() returns.
    callbacks.progressed = [&progress_shown](const engine::ProgressValues& p) {
      std::string line;
      if (p.phase == engine::SearchPhase::kListing) {
        line = "Listing files... " + std::to_string(p.files_listed);
      } else if (const auto g = engine::ShownGroupProgress(p); !g) {
        line = "Comparing files...";  // sorting; the walk has not begun
      } else {
        line = fs::CompareProgressLine(g->done, g->total, g->percent, g->group_size, {});
        if (p.bytes_total > 0) {
          line += " - " + fs::ProgressSizeText(p.bytes_done, {}) + " of " +
                  fs::ProgressSizeText(p.bytes_total, {}) + " read";
        }
      }
      std::fprintf(stderr, "\r\033[K%s", line.c_str());
      progress_shown = true;
    };
  }
  callbacks.finished = [&](std::optional<engine::SearchResult> result) {
    std::lock_guard<std::mutex> lock(end_mutex);
    found = std::move(result);
    ended = true;
    end_cv.notify_all();
  };
  if (search.Start(rows, options.run, std::move(callbacks))) {
    std::unique_lock<std::mutex> lock(end_mutex);
    // A signal handler cannot wake the wait: Ctrl+C is seen within a fifth of a second.
    while (!end_cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return ended; })) {
      if (g_interrupted) {
        lock.unlock();
        search.Abort();
        ClearProgressLine(progress_shown);
        std::fputs("twinsift-cli: interrupted\n", stderr);
        return 130;
      }
    }
  }
  ClearProgressLine(progress_shown);
  if (!found || g_interrupted) {
    if (g_interrupted) std::fputs("twinsift-cli: interrupted\n", stderr);
    return 130;
  }
  engine::SearchResult& result = *found;

  if (!result.cache_warning.empty()) {
    std::fprintf(stderr, "twinsift-cli: %s\n", result.cache_warning.c_str());
  }
  for (const auto& item : result.not_checked) TellNotChecked(item);
  if (!result.not_checked.empty()) status = 1;

  std::optional<fileops::ActionReport> report;
  if (options.action) {
    std::vector<fileops::Group> groups = fileops::GroupsOf(result.files);
    const fileops::Plan plan = PlanActions(options, groups);
    for (std::size_t g : plan.whole_groups) {
      std::fprintf(stderr,
                   "twinsift-cli: group %lld: every copy would go; the group is left alone\n",
                   static_cast<long long>(groups[g].number));
      status = 1;
    }
    if (*options.action == fileops::ActionKind::kDelete && !options.dry_run && !options.yes &&
        !plan.files.empty() && ::isatty(STDIN_FILENO)) {
      const std::size_t n = plan.files.size();
      if (!ConfirmOnTerminal("Delete " + std::to_string(n) + (n == 1 ? " file" : " files") +
                             " for good?")) {
        std::fputs("twinsift-cli: nothing was deleted\n", stderr);
        return 1;
      }
    }
    fileops::ActionOptions action_options;
    action_options.destination = options.move_to;
    action_options.keep_structure = true;
    action_options.dry_run = options.dry_run;
    fileops::ActionUi quiet_ui;  // skips are named below, after the run
    report = fileops::Execute(groups, plan, action_options, quiet_ui, platform::RealFileSystem(),
                              &g_stop_actions);
    // A Ctrl+C during the last file lets it finish, with nothing left to stop; the run was
    // still interrupted.
    if (g_stop_actions) report->stopped = true;
    for (const fileops::Outcome& o : report->outcomes) {
      if (o.done || report->dry_run) continue;
      std::fprintf(stderr, "twinsift-cli: %s: not done: %s\n", platform::PathText(o.path).c_str(),
                   o.reason.c_str());
      status = 1;
    }
  }

  // Once the output has begun it is finished whole: a Ctrl+C now would leave half a list that
  // looks complete. A second Ctrl+C still ends the program.
#ifdef _WIN32
  g_finish_output = true;
#else
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
#endif
  const engine::ReportSink sink = [&](std::string_view bytes) {
    if (!options.output.empty()) return output_file.Write(bytes);
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  };
  engine::RunReport run_report;
  run_report.program = std::string("twinsift-cli ") + build::kVersionText;
  run_report.created = std::time(nullptr);
  run_report.folders = std::move(rows);
  run_report.options = options.run;
  run_report.records = &result.files;
  run_report.digests = &result.digests;
  run_report.not_checked = &result.not_checked;
  const bool written = report ? cli::WriteActions(sink, *report, options.format)
                              : engine::WriteReport(run_report, options.format, sink);
  if (!options.output.empty()) {
    // The reason of a failed write waits in the file until here.
    if (!output_file.Commit(&error)) {
      std::fprintf(stderr, "twinsift-cli: --output: %s\n", error.c_str());
      return 1;
    }
  } else {
    int write_error = errno;
    const bool flushed = written && std::fflush(stdout) == 0;
    if (written && !flushed) write_error = errno;
    // Closing reports what the last flush could not, e.g. a delayed write error of a file
    // system.
    const bool closed = std::fclose(stdout) == 0;
    if (written && flushed && !closed) write_error = errno;
    if (!written || !flushed || !closed) {
      std::fprintf(stderr, "twinsift-cli: cannot write the output: %s\n",
                   std::strerror(write_error));
      return 1;
    }
  }
  if (report) {
    if (options.format == cli::OutputFormat::kText && !options.quiet) {
      std::fprintf(stderr, "%s\n", fileops::SummaryText(*report).c_str());
    }
    if (report->stopped) status = 130;
  } else if (!options.quiet) {
    fs::NumberLocale locale;
    std::fprintf(stderr, "%lld groups, %lld files; %lld extra copies hold %s bytes\n",
                 static_cast<long long>(result.group_count),
                 static_cast<long long>(result.duplicate_files),
                 static_cast<long long>(result.extra_files),
                 fs::FormatGrouped(result.extra_bytes, locale).c_str());
  }
  // Everything is written and closed. The search's lists go back with the process: freeing
  // them entry by entry would cost more than a small search's last step.
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace

#ifdef _WIN32
// The arguments as the UTF-16 the system keeps them in, so every name arrives whole.
int wmain(int argc, wchar_t** argv) {
  const bool escapes = PrepareConsole();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(twinsift::platform::Wtf8FromWide(argv[i]));
  return Run(args, escapes);
}
#else
int main(int argc, char** argv) {
  twinsift::platform::TuneAllocator();
  return Run(std::vector<std::string>(argv + 1, argv + argc), true);
}
#endif
