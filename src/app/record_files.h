// Runs' records as files: reading and writing one, and a recorder that writes every run of a
// headless game as it ends (--record FILE).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/run_record.h"
#include "platform/run_tape.h"
#include "replay/level_witness.h"

namespace ivorela {

// False with `error` set when the file cannot be written; a file is whole or not there.
bool WriteRecordFile(const std::string& path, const engine::RunRecord& record, std::string& error);
// Nothing, with `error` set to one line, for a file that cannot be read or is no good record.
std::optional<engine::RunRecord> ReadRecordFile(const std::string& path, std::string& error);

// The n-th file of `path` (counting from 1): the path itself, then PATH-2, PATH-3, ... with the
// number before the extension (runs.ivr, runs-2.ivr).
std::string NumberedPath(const std::string& path, int n);

// Records every run on an engine. With `writeEach`, each is written as it ends, the first to
// `path`, later ones to its numbered paths; without it only the last is kept, for WriteLast.
class RecordFiles {
public:
    RecordFiles(engine::Engine& engine, std::string path, bool writeEach = true);
    // Records on another engine from now on (a game opened again); Detach from the old one
    // first, while it still lives.
    void Attach(engine::Engine& engine);
    // The run in progress ends (as Finish) and the engine is let go.
    void Detach();
    // The run in progress ends here, cut short (and is written, with `writeEach`).
    void Finish();
    // Writes the last run that ended (Finish first for the one in progress) to `path`; its name,
    // or empty with Error() set.
    std::string WriteLast(const std::string& path);
    const std::vector<std::string>& Written() const { return written_; }
    engine::RunRecorder& Recorder() { return *recorder_; }
    // The first file that could not be written, as one line; empty when all were.
    const std::string& Error() const { return error_; }

private:
    void Ended(const engine::RunRecord& record);

    replay::LevelWitness witness_;
    std::unique_ptr<engine::RunRecorder> recorder_;
    std::string path_;
    bool writeEach_;
    std::optional<engine::RunRecord> last_;
    std::vector<std::string> written_;
    std::string error_;
};

}  // namespace ivorela
