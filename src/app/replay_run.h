// ivorela --replay FILE: the record replayed headless, its summary and whether it matches.
#pragma once

#include <iosfwd>
#include <string>

#include "app/run_summary.h"
#include "platform/run_record.h"
#include "replay/replay.h"

namespace ivorela {

// The replay of a decoded record with the demo's summary of the replayed run.
struct ReplayReport {
    replay::ReplayOutcome outcome;
    DemoSummary summary;
};
ReplayReport ReplayWithSummary(const engine::RunRecord& record);

// Exit statuses: 0 when the replay matches (the summary line, then "replay: matches"); 3 when
// it does not ("replay: diverges at frame N"); 2, with one line on `err`, for a file that is no
// record this build can replay.
int ReplayRecordFile(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace ivorela
