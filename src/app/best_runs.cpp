// Keeping the best run of each level as the runs end.
#include "app/best_runs.h"

#include "platform/local_services.h"
#include "platform/log.h"
#include "progress/game_service_names.h"
#include "progress/levels.h"

namespace ivorela {

namespace {

// The level whose leaderboard has this name; 0 for none.
int LevelOfBoard(const std::string& board) {
    const auto& boards = Marvolt::Skelda::GameServiceNames::Leadeboard;
    for (size_t i = 0; i < boards.size(); ++i) {
        // Boards stand in level order from level 1, so a match at index 4 gives level 5.
        if (boards[i] == board) return static_cast<int>(i) + 1;
    }
    return 0;
}

}  // namespace

// The recorder is handed the witness, so `witness_` must stay declared before `recorder_` in the
// header.
BestRuns::BestRuns(engine::Engine& engine, std::unique_ptr<engine::RunShelf> shelf)
    : shelf_(shelf ? std::move(shelf) : std::make_unique<engine::MemoryRunShelf>()),
      recorder_(engine, witness_, replay::kSimulationStamp),
      watching_(engine),
      kept_(static_cast<size_t>(Marvolt::Skelda::kLevelCount) + 1, false) {
    for (int level = 1; level <= Marvolt::Skelda::kLevelCount; ++level) {
        const auto kept = engine::LoadBest(*shelf_, level);
        // A kept run with another simulation stamp counts as none, so `HasBest` stays false until
        // a new best is kept.
        kept_[static_cast<size_t>(level)] = kept && kept->stamp == replay::kSimulationStamp;
    }
    recorder_.onRecord = [this](const engine::RunRecord& record) {
        if (!engine::KeepIfBest(*shelf_, record)) return;
        // Guards the index into `kept_`, which has entries for 0 to `kLevelCount` and no more.
        if (Marvolt::Skelda::IsLevel(record.start.level))
            kept_[static_cast<size_t>(record.start.level)] = true;
        engine::Log("replays: the run of level " + std::to_string(record.start.level) + " (score " +
                    std::to_string(record.claim.score) + ") is kept as the level's best");
    };
    if (engine::LocalServices* local = engine.services().Local()) {
        // An unknown board name becomes level 0, which `HasBest` turns down, so nothing is played
        // for it.
        local->SetWatch([this](const std::string& board) { return HasBest(LevelOfBoard(board)); },
                        [this](const std::string& board) { WatchBest(LevelOfBoard(board)); });
    }
}

bool BestRuns::WatchRecord(engine::RunRecord record) {
    recorder_.Finish();  // a run in progress is left here
    return watching_.Start(std::move(record));
}

void BestRuns::WatchFrom(engine::OnlineServices& online) {
    if (engine::OnlineBoards* boards = online.Boards())
        boards->watchRun = [this](const engine::RunRecord& r) { return WatchRecord(r); };
}

bool BestRuns::WatchBest(int level) {
    if (!HasBest(level)) return false;
    // The flag in `kept_` was set earlier, so the shelf may still give nothing now. Both checks
    // come before `Finish`, so failing them leaves a run in progress alone.
    std::optional<engine::RunRecord> record = engine::LoadBest(*shelf_, level);
    if (!record) return false;
    recorder_.Finish();  // a run in progress is left here
    return watching_.Start(std::move(*record));
}

}  // namespace ivorela
