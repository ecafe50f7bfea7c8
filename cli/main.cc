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
#include "fs/path_utils.h"
#include "fs/size_text.h"

namespace {

volatile sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) {
  g_interrupted = 1;
}

void ClearProgressLine(bool shown) {
  if (shown) std::fputs("\r\033[K", stderr);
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
      return 0;
    case cli::ParseResult::kVersion:
      std::puts("twinsift-cli 0.1");
      return 0;
    case cli::ParseResult::kError:
      std::fprintf(stderr, "twinsift-cli: %s\nTry 'twinsift-cli --help' for more information.\n",
                   error.c_str());
      return 2;
    case cli::ParseResult::kRun:
      break;
  }

  int status = 0;
  std::vector<engine::RunRow> rows;
  for (const engine::CriteriaRow& row : cli::RowsFor(options)) {
    if (!fs::WideDirectoryExists(row.Folder)) {
      std::fprintf(stderr, "twinsift-cli: no such folder: %s\n", row.Folder.c_str());
      status = 1;
      continue;
    }
    engine::RunRow run_row;
    if (!engine::ConvertRow(row, cli::ReadIsoDate, &run_row, &error)) {
      std::fprintf(stderr, "twinsift-cli: %s\n", error.c_str());
      return 2;
    }
    rows.push_back(std::move(run_row));
  }

  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  const bool show_progress = !options.quiet && ::isatty(STDERR_FILENO);
  bool progress_shown = false;
  engine::SearchRun run;
  bool completed = rows.empty();
  if (!rows.empty() && run.Start(std::move(rows), options.run)) {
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
  if (!completed) return 130;

  if (!options.quiet) {
    for (const auto& failure : run.ScanFailures()) {
      std::fprintf(stderr, "twinsift-cli: cannot read folder %s: %s\n", failure.folder.c_str(),
                   std::strerror(failure.error));
    }
  }
  if (!run.ScanFailures().empty()) status = 1;

  cli::WriteRecords(stdout, run.ResultRcds(), options.format);
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "twinsift-cli: cannot write the output: %s\n", std::strerror(errno));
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
