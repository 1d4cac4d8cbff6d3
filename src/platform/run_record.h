// A run's record: everything that decides one run and nothing else (where it starts from, and
// frame by frame what reached the game), the result it claims, a state checksum every second,
// and its compact binary form. docs/replays.md describes the format byte by byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/local_services.h"
#include "platform/outside.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/time.h"

namespace engine {

inline constexpr uint32_t kRunRecordFormat = 2;
// The oldest format read: its screens have no pixel ratio, and it counts as 1 (such a run steered
// by screen pixels, which a ratio of 1 gives again).
inline constexpr uint32_t kOldestRunRecordFormat = 1;
// Frames between two state checksums: one a second of play.
inline constexpr uint32_t kChecksumInterval = 60;
// Ten hours of frames: far beyond any run, and a bound on what a damaged record can ask for.
inline constexpr uint32_t kMaxRunFrames = 10u * 60u * 60u * 60u;

enum class RunEntryKind : uint8_t {
    Press,
    Move,
    Release,
    Back,
    FocusLost,
    FocusGained,
    Screen,
    Outside
};

// One thing that reached the game before a frame, in the order the frame took it in.
struct RunEntry {
    uint32_t frame = 0;  // 0 is the run's first frame, the one that builds its level
    RunEntryKind kind = RunEntryKind::Move;
    Vec2 position;  // pointer entries: screen pixels, as the game saw them
    int width = 0;  // Screen: the new screen size
    int height = 0;
    float pixelRatio = 1.0f;  // Screen: its pixels per CSS pixel
    OutsideEvent outside;     // Outside

    friend bool operator==(const RunEntry& a, const RunEntry& b);
};

// What the run says it came to.
struct RunClaim {
    int32_t score = 0;
    int32_t diamonds = 0;  // picked up in the run
    int32_t keys = 0;
    int32_t highestBoostStage = 0;
    uint32_t frames = 0;

    friend bool operator==(const RunClaim& a, const RunClaim& b) {
        return a.score == b.score && a.diamonds == b.diamonds && a.keys == b.keys &&
               a.highestBoostStage == b.highestBoostStage && a.frames == b.frames;
    }
};

// Where the run starts from: the level, the screen, both generators, the clock's sums, the
// services' state and every stored value the run reads, as it was when the run first read it.
struct RunStart {
    int level = 1;
    bool mobile = false;
    int screenWidth = 720;
    int screenHeight = 1280;
    float pixelRatio = 1.0f;  // pixels per CSS pixel, which a drag steers by
    RandomState engineRandom;
    RandomState progressRandom;
    TimeState time;  // as the first frame begins
    // The time scale once the old scene has gone, as the run's scene is built (a run left
    // paused gives the time back as it goes).
    float buildTimeScale = 1.0f;
    bool servicesInitialized = false;
    LocalServicesState services;
    PrefSnapshot stored;
};

struct RunRecord {
    uint32_t stamp = 0;     // the simulation that made it
    bool finished = false;  // it ran to the result screen (else it was cut short)
    RunStart start;
    RunClaim claim;
    std::vector<RunEntry> entries;    // in frame order
    std::vector<uint32_t> checksums;  // after frames 60, 120, ...: claim.frames / 60 of them
};

// The binary form: a header (magic, format, stamp, start, claim), the checksums, the frames as
// delta- and varint-coded entries, and a CRC-32 of all of it.
std::string EncodeRunRecord(const RunRecord& record);
// Any byte string is safe here: a damaged, truncated or foreign one gives nothing and `error`
// says so in one line.
std::optional<RunRecord> DecodeRunRecord(std::string_view bytes, std::string& error);

// The entries of each frame in turn, for a replay that feeds them.
class RunEntryCursor {
public:
    explicit RunEntryCursor(const std::vector<RunEntry>& entries) : entries_(entries) {}
    // The entries of `frame` (frames must be asked in order); empty for a quiet frame.
    template <class F>
    void ForFrame(uint32_t frame, F&& take) {
        while (next_ < entries_.size() && entries_[next_].frame < frame) ++next_;
        while (next_ < entries_.size() && entries_[next_].frame == frame) take(entries_[next_++]);
    }

private:
    const std::vector<RunEntry>& entries_;
    size_t next_ = 0;
};

uint32_t Crc32(std::string_view bytes);

}  // namespace engine
