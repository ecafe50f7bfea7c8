// The machine-readable passes of twinsift-cli that a search spread over several hosts runs on
// each of them: sizes, then quick checksums of chosen sizes, then full checksums of chosen
// (size, quick checksum) pairs. Only numbers and names leave the host, never file contents.
#pragma once

#include <cstdio>
#include <vector>

#include "cli/cli_options.h"
#include "engine/scan_limits.h"

namespace twinsift::cli {

// Lists the rows again and writes JSON lines to out; the exit status of the program: 0, 1 when
// something was not checked (named on stderr and in the output too), 2 when the list file
// cannot be read or holds a line that is not a size (or a pair).
int RunWorkerMode(const CliOptions& options, const std::vector<engine::CriteriaRow>& rows,
                  std::FILE* out);

}  // namespace twinsift::cli
