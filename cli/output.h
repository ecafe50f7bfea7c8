// The files an action of the command line acted on, as text, CSV or JSON.
#pragma once

#include "cli/cli_options.h"
#include "engine/report.h"
#include "fileops/actions.h"

namespace twinsift::cli {

// One record per file acted on, or planned in a dry run: text "ACTION<TAB>PATH<TAB>KEPT" for
// files done only; CSV and JSON every file with whether it was done and why not. False when
// the sink refused a piece (errno tells why).
bool WriteActions(const engine::ReportSink& sink, const fileops::ActionReport& report,
                  OutputFormat format);

}  // namespace twinsift::cli
