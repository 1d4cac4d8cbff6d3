// Replaying a run's record on an engine of its own, headless and as fast as it goes: the same
// start, the same input frame by frame, every checksum compared, the claim checked at the end.
// Nothing it does reaches the player's store or services: it has its own, in memory. Replays on
// different threads run side by side: the engine, the game's static references and its
// generator are one a thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/run_record.h"

namespace replay {

enum class Verdict : uint8_t {
    Matches,   // every checksum and the claim are the replay's
    Diverges,  // the replay parts from the record at `frame`
    Refused,   // the record cannot be replayed by this build (`reason`)
};

struct ReplayOutcome {
    Verdict verdict = Verdict::Refused;
    uint32_t frame = 0;  // Diverges: the first frame found not to be the record's
    std::string reason;  // Refused: one line
    engine::RunClaim replayed;
};

// Called after every replayed frame, with the engine the replay runs on.
using FrameObserver = std::function<void(engine::Engine&)>;

// Why this build cannot replay the record (another simulation, a scene that holds no run), in
// one line; empty when it can.
std::string RefusalOf(const engine::RunRecord& record);

// A record RefusalOf refuses is not played.
ReplayOutcome Replay(const engine::RunRecord& record, const FrameObserver& observer = {});

// Sets an engine up where a record's run starts: its screen, store, services, generators and
// clock, the run's level asked for. The scenes must be registered.
void StartAt(engine::Engine& engine, const engine::RunRecord& record);

}  // namespace replay
