// A player's runs recorded as they play (the window and the page), and the best run of each
// level kept on the storage's shelf for watching later.
#pragma once

#include <memory>
#include <vector>

#include "backends/online/online_services.h"
#include "platform/engine.h"
#include "platform/run_shelf.h"
#include "platform/run_tape.h"
#include "replay/level_witness.h"
#include "replay/watching.h"

namespace ivorela {

// The leaderboards screen of the local services offers "Watch" on each level with a kept run,
// which plays it in the game (replay/watching.h).
class BestRuns {
public:
    // In memory when `shelf` is null.
    BestRuns(engine::Engine& engine, std::unique_ptr<engine::RunShelf> shelf);
    BestRuns(const BestRuns&) = delete;
    BestRuns& operator=(const BestRuns&) = delete;

    engine::RunShelf& Shelf() { return *shelf_; }
    engine::RunRecorder& Recorder() { return recorder_; }
    replay::Watching& Watch() { return watching_; }
    bool HasBest(int level) const {
        return level > 0 && static_cast<size_t>(level) < kept_.size() &&
               kept_[static_cast<size_t>(level)];
    }
    // Plays the level's kept run; false when there is none or it cannot be played.
    bool WatchBest(int level);
    // Plays a run of anyone's (from everyone's boards); false when it cannot be played.
    bool WatchRecord(engine::RunRecord record);
    // The runs on everyone's boards are watched here too.
    void WatchFrom(engine::OnlineServices& online);

private:
    std::unique_ptr<engine::RunShelf> shelf_;
    replay::LevelWitness witness_;
    engine::RunRecorder recorder_;
    replay::Watching watching_;
    std::vector<bool> kept_;  // by level number, one for each level and 0, which names none
};

}  // namespace ivorela
