// The summary of a level's run, as the demo and a replay print it: frames, score, pickups,
// boost stages, power jumps, relives, the gift box, the stars and the balances at the end.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine.h"

namespace ivorela {

struct DemoSummary {
    int level = 0;
    uint64_t frames = 0;
    int score = 0;
    int diamonds = 0;
    int keys = 0;
    int highestBoostStage = 0;
    int powerJumps = 0;
    int relives = 0;
    std::string gift = "none";  // the gift box's kind and amounts, when one opened
    int stars = 0;
    int balanceDiamonds = 0;  // the stored balances at the end
    int balanceKeys = 0;
    std::string ended;  // "result screen", or how else the run stopped

    std::string Line() const;
};

// Watches a run frame by frame and keeps its summary (all but frames, level and ended, which
// whoever plays it knows).
class RunObserver {
public:
    // After each frame.
    void Observe(engine::Engine& engine);
    // The result screen has shown.
    bool SawResult() const { return sawResult_; }
    // What was seen, into `summary`.
    void Fill(DemoSummary& summary) const;

private:
    DemoSummary seen_;
    bool wasPowered_ = false;
    bool wasOver_ = false;
    bool sawResult_ = false;
};

}  // namespace ivorela
