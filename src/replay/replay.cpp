// The replay: a fresh engine set to the record's start, fed frame by frame.
#include "replay/replay.h"

#include <memory>

#include "platform/local_services.h"
#include "platform/log.h"
#include "platform/run_tape.h"
#include "replay/level_witness.h"
#include "scenes/scenes.h"

namespace replay {

// The scene load comes last, so the level is requested only after the store, services, generators
// and clock hold the record's values.
void StartAt(engine::Engine& engine, const engine::RunRecord& record) {
    const engine::RunStart& start = record.start;
    engine.SetScreen({start.screenWidth, start.screenHeight, 1.0f});
    // Only the mobile flag comes from the record; the engine's other capabilities stay as they
    // were.
    engine::Capabilities capabilities = engine.capabilities();
    capabilities.mobile = start.mobile;
    engine.SetCapabilities(capabilities);
    engine.prefs().Open(std::make_unique<engine::MemoryPrefBackend>(start.stored));
    auto services = std::make_unique<engine::MobileServices>(engine, engine.settings());
    // The state goes in before SetServices, because the move leaves the local pointer empty.
    services->Local()->SetState(start.services);
    services->SetInitialized(start.servicesInitialized);
    engine.SetServices(std::move(services));
    engine.random().SetState(start.engineRandom);
    // A temporary witness is enough: GameRandom returns the calling thread's shared generator, so
    // the replay has to run on this same thread.
    LevelWitness().GameRandom().SetState(start.progressRandom);
    engine.time().SetState(start.time);
    engine.LoadSceneAsync(start.level);
}

// An empty text means the record is accepted; Replay takes any other text as the reason and stops
// before it builds an engine.
std::string RefusalOf(const engine::RunRecord& record) {
    if (record.stamp != kSimulationStamp) {
        return "the record is from simulation " + std::to_string(record.stamp) +
               "; this build runs simulation " + std::to_string(kSimulationStamp);
    }
    if (!LevelWitness().IsRun(record.start.level)) {
        return "the record names scene " + std::to_string(record.start.level) +
               ", which holds no run";
    }
    return {};
}

ReplayOutcome Replay(const engine::RunRecord& record, const FrameObserver& observer) {
    ReplayOutcome outcome;
    outcome.reason = RefusalOf(record);
    if (!outcome.reason.empty()) return outcome;
    LevelWitness witness;
    // The replayed run's log lines are not the replay's, and stay on its thread.
    const engine::ThreadLogSink quiet(nullptr);
    engine::Engine engine;
    scenes::RegisterScenes(engine);
    StartAt(engine, record);
    engine::RunFeeder feeder(record, witness);
    engine.SetTap(&feeder);
    // Stops at the first divergence instead of playing the rest. Every frame advances by the same
    // fixed step, whatever the real time taken.
    while (!feeder.Done() && !feeder.DivergedAt()) {
        engine.Frame(engine::kSimulationStep);
        if (observer) observer(engine);
    }
    outcome.replayed = witness.Claim();
    // The witness does not count frames, so the feeder's count is filled in here.
    outcome.replayed.frames = feeder.Frame();
    // The engine holds a bare pointer to the feeder, which is destroyed before the engine because
    // it was declared later; the tap is cleared first.
    engine.SetTap(nullptr);
    if (feeder.MatchesClaim(engine)) {
        outcome.verdict = Verdict::Matches;
    } else {
        outcome.verdict = Verdict::Diverges;
        // Frames can all pass and the final claim still differ; DivergedAt is then empty and the
        // last frame reached is reported.
        outcome.frame = feeder.DivergedAt().value_or(feeder.Frame());
    }
    return outcome;
}

}  // namespace replay
