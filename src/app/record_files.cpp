// Record files: written beside their final name and moved over it, read whole and decoded.
#include "app/record_files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ivorela {

namespace fs = std::filesystem;

// Stores run records on disk and collects them from a running engine. A record is encoded, written
// to a neighbouring .part file and renamed over its final name, so a failed write leaves an
// earlier file of that name as it was. RecordFiles attaches a recorder to an engine; an ended run
// comes back through Ended, which keeps it for WriteLast and, with writeEach_, writes it under the
// next number.
bool WriteRecordFile(const std::string& path, const engine::RunRecord& record, std::string& error) {
    const std::string bytes = engine::EncodeRunRecord(record);
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The flush brings out buffered write errors and also catches a failed open; the block's
        // end closes the file before the rename.
        if (!out.flush()) {
            error = "cannot write the record " + path;
            std::remove(part.c_str());
            return false;
        }
    }
    std::error_code failed;
    fs::rename(part, path, failed);
    if (failed) {
        error = "cannot write the record " + path + ": " + failed.message();
        std::remove(part.c_str());
        return false;
    }
    return true;
}

std::optional<engine::RunRecord> ReadRecordFile(const std::string& path, std::string& error) {
    std::error_code failed;
    // Opening a folder as a stream can succeed on Linux, so it is ruled out first; a missing path
    // is no folder and fails at the open.
    if (fs::is_directory(path, failed)) {
        error = path + " is a folder, not a record";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string why;
    std::optional<engine::RunRecord> record = engine::DecodeRunRecord(bytes.str(), why);
    if (!record) error = path + ": " + why;
    return record;
}

std::string NumberedPath(const std::string& path, int n) {
    if (n <= 1) return path;
    const fs::path p(path);
    // For out/runs.ivr and 3: out/runs, then -3, then .ivr; += joins without a separator.
    fs::path numbered = p.parent_path() / p.stem();
    numbered += "-" + std::to_string(n);
    numbered += p.extension();
    return numbered.string();
}

RecordFiles::RecordFiles(engine::Engine& engine, std::string path, bool writeEach)
    : path_(std::move(path)), writeEach_(writeEach) {
    Attach(engine);
}

void RecordFiles::Attach(engine::Engine& engine) {
    Detach();
    recorder_ = std::make_unique<engine::RunRecorder>(engine, witness_, replay::kSimulationStamp);
    // The callback holds this, so the object must stay in place while the recorder lives.
    recorder_->onRecord = [this](const engine::RunRecord& record) { Ended(record); };
}

void RecordFiles::Ended(const engine::RunRecord& record) {
    last_ = record;
    if (!writeEach_) return;
    // Counts only files written: after two, the next is number 3, and a failed write leaves its
    // number to the next run.
    const std::string file = NumberedPath(path_, static_cast<int>(written_.size()) + 1);
    std::string error;
    if (WriteRecordFile(file, record, error)) {
        written_.push_back(file);
    } else if (error_.empty()) {
        error_ = error;
    }
}

void RecordFiles::Detach() {
    Finish();
    recorder_.reset();
}

void RecordFiles::Finish() {
    if (recorder_) recorder_->Finish();
}

std::string RecordFiles::WriteLast(const std::string& path) {
    std::string error;
    if (last_ && WriteRecordFile(path, *last_, error)) return path;
    if (error_.empty()) error_ = last_ ? error : "no run was recorded";
    return {};
}

}  // namespace ivorela
