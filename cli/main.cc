// twinsift-cli: the search engine without a window.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/output.h"
#include "engine/search_run.h"
#include "fs/size_text.h"
#include "platform/hash_key.h"

namespace {

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
  g_interrupted = 1;
}

void ClearProgressLine(bool shown) {
  if (shown) std::fputs("\r\033[K", stderr);
}

void TellNotChecked(const twinsift::engine::NotChecked& item) {
  std::fprintf(stderr, "twinsift-cli: %s: %s\n", item.path.c_str(),
               twinsift::engine::ReasonText(item).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace twinsift;
  std::vector<std::string> args(argv + 1, argv + argc);
  cli::CliOptions options;
  std::string error;
  switch (cli::ParseCommandLine(args, &options, &error)) {
    case cli::ParseResult::kHelp:
      std::fputs(cli::UsageText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case cli::ParseResult::kVersion:
      std::puts("twinsift-cli 0.1");
      return std::fflush(stdout) == 0 ? 0 : 1;
    case cli::ParseResult::kError:
      std::fprintf(stderr, "twinsift-cli: %s\nTry 'twinsift-cli --help' for more information.\n",
                   error.c_str());
      return 2;
    case cli::ParseResult::kRun:
      break;
  }

  // Every row is converted before any work, so a bad value stops the run before it starts.
  // A folder that is missing or not a folder is named by the search itself.
  std::vector<engine::RunRow> rows;
  for (const engine::CriteriaRow& row : cli::RowsFor(options)) {
    engine::RunRow run_row;
    if (!engine::ConvertRow(row, cli::ReadIsoDate, &run_row, &error)) {
      std::fprintf(stderr, "twinsift-cli: %s\n", error.c_str());
      return 2;
    }
    rows.push_back(std::move(run_row));
  }
  int status = 0;

  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  const bool show_progress = !options.quiet && ::isatty(STDERR_FILENO);
  bool progress_shown = false;
  engine::SearchRun run;
  platform::HashKey key;
  // Without a kept key the hashes are still sound within this run.
  platform::LoadOrCreateHashKey(platform::DefaultHashKeyFile(), &key, &error);
  run.SetHashKey(key);
  bool completed = false;
  if (run.Start(std::move(rows), options.run)) {
    for (;;) {
      run.WaitForHandover(std::chrono::milliseconds(200));
      if (g_interrupted) {
        run.Abort();
        ClearProgressLine(progress_shown);
        std::fputs("twinsift-cli: interrupted\n", stderr);
        return 130;
      }
      engine::DriverEvent event;
      while ((event = run.Timer2Timer()) == engine::DriverEvent::kCompareStarted) {
      }
      if (event == engine::DriverEvent::kCompleted) {
        completed = true;
        break;
      }
      if (event == engine::DriverEvent::kCancelled) break;
      if (show_progress) {
        engine::ProgressValues p = run.Progress();
        std::string line = p.Scanning ? "Listing files... " + std::to_string(p.FilesListed)
                           : p.ProgressText.empty() ? "Comparing files..."
                                                    : p.ProgressText;
        std::fprintf(stderr, "\r\033[K%s", line.c_str());
        progress_shown = true;
      }
    }
  }
  ClearProgressLine(progress_shown);
  if (!completed || g_interrupted) {
    if (g_interrupted) std::fputs("twinsift-cli: interrupted\n", stderr);
    return 130;
  }

  for (const auto& item : run.NotCheckedItems()) TellNotChecked(item);
  if (!run.NotCheckedItems().empty()) status = 1;

  // Once the output has begun it is finished whole: a Ctrl+C now would leave half a list that
  // looks complete. A second Ctrl+C still ends the program.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  const bool written = cli::WriteRecords(stdout, run.ResultRcds(), options.format);
  int write_error = errno;
  const bool flushed = written && std::fflush(stdout) == 0;
  if (written && !flushed) write_error = errno;
  // Closing reports what the last flush could not, e.g. a delayed write error of a file system.
  const bool closed = std::fclose(stdout) == 0;
  if (written && flushed && !closed) write_error = errno;
  if (!written || !flushed || !closed) {
    std::fprintf(stderr, "twinsift-cli: cannot write the output: %s\n", std::strerror(write_error));
    return 1;
  }
  if (!options.quiet) {
    fs::NumberLocale locale;
    std::fprintf(stderr, "%lld groups, %lld files; %lld extra copies hold %s bytes\n",
                 static_cast<long long>(run.GroupCount()), static_cast<long long>(run.DupFiles()),
                 static_cast<long long>(run.ExtraFiles()),
                 fs::FormatGrouped(run.ExtraBytes(), locale).c_str());
  }
  return status;
}
