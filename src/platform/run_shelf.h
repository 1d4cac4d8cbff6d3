// The player's best run of each level, kept beside the store (a replays/ folder in the data
// folder on the desktop, the browser's storage on the web): one record a level, bounded in size.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/run_record.h"

namespace engine {

// A record over this is not kept (a three-minute run is well under 8 KB).
inline constexpr size_t kMaxKeptRunBytes = 64 * 1024;

// Contract of a shelf (a storage backend's, platform/storage.h): Load gives the bytes kept for
// a level, or nothing; Keep puts bytes in their place whole or not at all, false (with a log
// line) when they cannot be kept.
class RunShelf {
public:
    virtual ~RunShelf() = default;
    virtual std::optional<std::string> Load(int level) = 0;
    virtual bool Keep(int level, const std::string& bytes) = 0;
};

// In memory: tests and games without storage.
class MemoryRunShelf : public RunShelf {
public:
    std::optional<std::string> Load(int level) override;
    bool Keep(int level, const std::string& bytes) override;

private:
    std::map<int, std::string> kept_;
};

// Keeps a finished run when it scored more than the level's kept run (or none is kept, or the
// kept one no longer reads); true when it was kept.
bool KeepIfBest(RunShelf& shelf, const RunRecord& record);

// The level's kept run, decoded; nothing when there is none or it does not read.
std::optional<RunRecord> LoadBest(RunShelf& shelf, int level);

// Bytes as text and back, for a shelf that keeps text (the browser's storage).
std::string ToBase64(std::string_view bytes);
std::optional<std::string> FromBase64(std::string_view text);

}  // namespace engine
