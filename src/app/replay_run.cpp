// Replaying a record file and telling how it went.
#include "app/replay_run.h"

#include <ostream>

#include "app/record_files.h"

namespace ivorela {

// Replays a record with an observer watching, then reports the result as text and an exit status.
// ReplayRecordFile reads the file, has ReplayWithSummary run it and sorts out the verdict: a
// refused record goes to err, while a match or a divergence prints the summary first.
ReplayReport ReplayWithSummary(const engine::RunRecord& record) {
    ReplayReport report;
    RunObserver observer;
    report.outcome =
        replay::Replay(record, [&observer](engine::Engine& engine) { observer.Observe(engine); });
    report.summary.level = record.start.level;
    report.summary.frames = report.outcome.replayed.frames;
    report.summary.ended = observer.SawResult() ? "result screen" : "frames ran out";
    // Fill leaves the level, frames and ended set above as they are and replaces the rest.
    observer.Fill(report.summary);
    return report;
}

int ReplayRecordFile(const std::string& path, std::ostream& out, std::ostream& err) {
    std::string error;
    const std::optional<engine::RunRecord> record = ReadRecordFile(path, error);
    if (!record) {
        err << "ivorela: " << error << "\n";
        return 2;
    }
    const ReplayReport report = ReplayWithSummary(*record);
    const replay::ReplayOutcome& outcome = report.outcome;
    if (outcome.verdict == replay::Verdict::Refused) {
        err << "ivorela: " << path << ": " << outcome.reason << "\n";
        return 2;
    }
    out << "replay " << report.summary.Line() << "\n";
    if (outcome.verdict == replay::Verdict::Diverges) {
        out << "replay: diverges at frame " << outcome.frame << "\n";
        return 3;
    }
    out << "replay: matches\n";
    return 0;
}

}  // namespace ivorela
