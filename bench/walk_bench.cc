// Times the scan alone (Scanner::ScanFolderTree into a FileTable) with different walker counts,
// in turn, optionally with the kernel's caches dropped before each run (root only).
// Usage: walk_bench [--walkers LIST] [--runs N] [--drop] [--hidden] FOLDER
//   --walkers LIST  comma-separated walker counts, 0 = serial (default 0,8)
//   --runs N        rounds (default 3); each round runs every count once
//   --drop          sync; echo 3 > /proc/sys/vm/drop_caches before each run
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/file_table.h"
#include "engine/scanner.h"

namespace {

using namespace twinsift;

// Returns false when the open or the write fails, as it does without the rights. The sync comes
// first because the kernel drops clean pages, and pages still waiting to be written would stay
// cached.
bool DropCaches() {
  ::sync();
  std::ofstream f("/proc/sys/vm/drop_caches");
  f << "3\n";
  // Pushes the buffered text to the kernel now, so that a refused write shows in the stream state
  // the next line returns.
  f.flush();
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<unsigned> walkers = {0, 8};
  int runs = 3;
  bool drop = false, hidden = false;
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--walkers" && i + 1 < argc) {
      walkers.clear();
      std::string list = argv[++i];
      // Walks the list comma by comma. For "0,8" the first pass reads 0 and sets p to 2, the
      // second finds no comma, reads 8 and sets p to 4, past the size of 3, which ends the loop.
      for (std::size_t p = 0; p <= list.size();) {
        std::size_t q = list.find(',', p);
        if (q == std::string::npos) q = list.size();
        walkers.push_back(static_cast<unsigned>(std::stoul(list.substr(p, q - p))));
        p = q + 1;
      }
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (a == "--drop") {
      drop = true;
    } else if (a == "--hidden") {
      hidden = true;
    } else if (!a.empty() && a[0] != '-' && folder.empty()) {
      // A second plain word fails this branch's folder.empty() test and ends in the usage message.
      folder = a;
    } else {
      std::fprintf(stderr,
                   "usage: walk_bench [--walkers LIST] [--runs N] [--drop] [--hidden] FOLDER\n");
      return 2;
    }
  }
  if (folder.empty()) {
    std::fprintf(stderr,
                 "usage: walk_bench [--walkers LIST] [--runs N] [--drop] [--hidden] FOLDER\n");
    return 2;
  }
  // Indexed like walkers: times[w] collects the seconds of walkers[w] over the rounds.
  std::vector<std::vector<double>> times(walkers.size());
  std::size_t files = 0, failures = 0;
  for (int r = 0; r < runs; ++r) {
    // Taking the counts in turn within a round spreads a slow change in the machine's load over
    // them, instead of charging it to one count.
    for (std::size_t w = 0; w < walkers.size(); ++w) {
      if (drop && !DropCaches()) {
        std::fprintf(stderr, "cannot drop caches (not root?)\n");
        return 1;
      }
      // A fresh table and scanner per run keep the counts below to this run; both are built before
      // the clock starts.
      engine::FileTable table;
      engine::ScanOptions options;
      options.IncludeHidden = hidden;
      options.Walkers = walkers[w];
      engine::Scanner scanner(platform::RealFileSystem(), table, options, {});
      const auto t0 = std::chrono::steady_clock::now();
      scanner.ScanFolderTree(folder, {"*.*", 0, 0, {}, {}});
      const double secs =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      times[w].push_back(secs);
      // The very first run sets the reference counts. A later run that differs is reported on
      // stderr, and its time still counts.
      if (r == 0 && w == 0) {
        files = table.FileCount();
        failures = scanner.Failures().size();
      } else if (table.FileCount() != files || scanner.Failures().size() != failures) {
        std::fprintf(stderr, "walkers %u: %zu files, %zu failures; first run had %zu, %zu\n",
                     walkers[w], table.FileCount(), scanner.Failures().size(), files, failures);
      }
      std::fprintf(stderr, "run %d/%d walkers %u: %.3f s\n", r + 1, runs, walkers[w], secs);
    }
  }
  std::printf("%s: %zu files, %zu failures%s\n", folder.c_str(), files, failures,
              drop ? ", caches dropped before each run" : "");
  std::printf("| walkers | median s | min s | max s |\n|---------|----------|-------|-------|\n");
  for (std::size_t w = 0; w < walkers.size(); ++w) {
    std::vector<double> t = times[w];
    std::sort(t.begin(), t.end());
    // With 3 runs this takes index 1, the true median; with 4 it takes index 2, the larger of the
    // two middle values.
    std::printf("| %7u | %8.3f | %5.3f | %5.3f |\n", walkers[w], t[t.size() / 2], t.front(),
                t.back());
  }
  return 0;
}
