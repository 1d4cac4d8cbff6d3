// A watched replay: the level loaded with the record's start lent to the game, the record's
// input fed, the badge shown, and everything given back on the way home.
#include "replay/watching.h"
#include "platform/type_scale.h"

#include <utility>

#include "platform/local_services.h"
#include "platform/log.h"
#include "progress/util.h"
#include "replay/replay.h"
#include "scenes/ui_build.h"

namespace replay {
namespace {

// Runs a watch as a state machine driven by the engine's frame callbacks. Start checks the record
// and asks for its level; when that scene is being built, SceneBuilding lends the record's state
// and play begins. The feeder gets its turn before and after each played frame, and AfterFrame
// then decides whether to go on, hold the last state or leave. Leaving loads the home scene, whose
// building gives everything back. The player's own values are saved in two steps, the time
// settings in Start and the rest in StandIn.
constexpr int kHomeScene = 0;
constexpr int kBadgeOrder = 40;  // over the run's own screens

}  // namespace

Watching::~Watching() {
    // While Starting, StandIn has not run, so GiveBack would write generator states and
    // capabilities that were never saved.
    if (!Active()) return;
    if (phase_ != Phase::Starting) GiveBack();
    // Another tap installed over this one stays in place.
    if (engine_.Tap() == this) engine_.SetTap(previousTap_);
}

bool Watching::Start(engine::RunRecord record) {
    // A second start would save the replay's time settings, and this very tap, as the ones to
    // restore.
    if (Active()) return false;
    if (const std::string refused = RefusalOf(record); !refused.empty()) {
        engine::Log("replays: not watched: " + refused);
        return false;
    }
    record_ = std::move(record);
    ownTimeScale_ = engine_.time().TimeScale();
    ownLargestFrameTime_ = engine_.time().MaximumDeltaTime();
    // Built from the member, because `record` has already been moved from.
    feeder_ = std::make_unique<engine::RunFeeder>(record_, witness_, true);
    previousTap_ = engine_.Tap();
    engine_.SetTap(this);
    engine_.LoadSceneAsync(record_.start.level);
    phase_ = Phase::Starting;
    heldFrames_ = 0;
    return true;
}

void Watching::BeforeFrame(engine::Engine& engine) {
    switch (phase_) {
        case Phase::Starting: {
            // The first frame steps as the recorded one did.
            const engine::TimeState& time = record_.start.time;
            engine.time().SetTimeScale(time.timeScale);
            engine.time().SetMaximumDeltaTime(time.maximumDeltaTime);
            return feeder_->BeforeFrame(engine);
        }
        case Phase::Playing:
            return feeder_->BeforeFrame(engine);
        case Phase::Holding:
        case Phase::Leaving: {
            // Pending events are read first, then cleared, so the press that ends the hold does
            // not also act on the game. While Leaving they are still swallowed, but ask for no
            // second load.
            engine::Input& input = engine.input();
            bool touched = input.BackPending();
            for (const engine::PointerEvent& e : input.Pending())
                touched = touched || e.kind == engine::PointerEventKind::Press;
            input.ClearPending();
            if (touched && phase_ == Phase::Holding) Leave();
            return;
        }
        case Phase::Idle:
            return;
    }
}

void Watching::SceneBuilding(engine::Engine& engine, int index) {
    if (phase_ == Phase::Starting && index == record_.start.level) {
        // The record's state must be in place before the feeder sees the scene.
        StandIn();
        feeder_->SceneBuilding(engine, index);
        phase_ = Phase::Playing;
    } else if (phase_ == Phase::Leaving && index == kHomeScene) {
        // GiveBack reads the live screen from the feeder, so the feeder is dropped last.
        GiveBack();
        phase_ = Phase::Idle;
        engine.SetTap(previousTap_);
        feeder_.reset();
    }
}

void Watching::AfterFrame(engine::Engine& engine) {
    if (phase_ == Phase::Playing) {
        feeder_->AfterFrame(engine);
        if (feeder_->Frame() == 1) ShowBadge();
        if (feeder_->StopAsked() || feeder_->DivergedAt()) {
            if (feeder_->DivergedAt()) {
                engine::Log("replays: the watched run parts from its record at frame " +
                            std::to_string(*feeder_->DivergedAt()));
            }
            // A stop or a divergence skips the hold; only a record that runs out gets it.
            Leave();
        } else if (feeder_->Done()) {
            phase_ = Phase::Holding;
        }
    } else if (phase_ == Phase::Holding) {
        // Counted in frames, so a time scale of 0 cannot stretch the hold: at a step of 1/60 s it
        // is about 180 frames.
        if (++heldFrames_ >= static_cast<uint32_t>(kHoldSeconds / engine::kSimulationStep)) Leave();
    }
}

void Watching::ScreenChanged(engine::Engine& engine, const engine::Screen& screen) {
    if (feeder_) feeder_->ScreenChanged(engine, screen);
}

void Watching::Leave() {
    // SceneBuilding gives back only in this phase, so it is set before the load is asked for.
    phase_ = Phase::Leaving;
    engine_.LoadSceneAsync(kHomeScene);
}

// Lent while the old scene is gone and before the level is built, as a replay starts.
void Watching::StandIn() {
    const engine::RunStart& start = record_.start;
    engine_.prefs().BeginStandIn(start.stored);
    auto services = std::make_unique<engine::MobileServices>(engine_, engine_.settings());
    services->Local()->SetState(start.services);
    services->SetInitialized(start.servicesInitialized);
    ownServices_ = engine_.SwapServices(std::move(services));
    ownRandom_ = engine_.random().State();
    ownGameRandom_ = witness_.GameRandom().State();
    engine_.random().SetState(start.engineRandom);
    witness_.GameRandom().SetState(start.progressRandom);
    ownCapabilities_ = engine_.capabilities();
    // Only the mobile flag comes from the record; the device's other capabilities stay.
    engine::Capabilities capabilities = ownCapabilities_;
    capabilities.mobile = start.mobile;
    engine_.SetCapabilities(capabilities);
}

void Watching::GiveBack() {
    engine_.input().Lift();
    engine_.prefs().EndStandIn();
    if (ownServices_) engine_.SwapServices(std::move(ownServices_));
    engine_.random().SetState(ownRandom_);
    witness_.GameRandom().SetState(ownGameRandom_);
    engine_.SetCapabilities(ownCapabilities_);
    if (feeder_) engine_.SetScreen(feeder_->LiveScreen());
    engine_.time().SetTimeScale(ownTimeScale_);
    engine_.time().SetMaximumDeltaTime(ownLargestFrameTime_);
}

void Watching::ShowBadge() {
    engine::SceneObject& canvas = scenes::MakeCanvas(engine_, "ReplayBadge", kBadgeOrder);
    const scenes::Place at{{0.5f, 1.0f}, {0.0f, -222.0f}, {190.0f, 58.0f}};
    scenes::Passive(scenes::MakeImage(canvas, "ReplayBadgePill", "UI/pill", at));
    scenes::Rimmed(scenes::Bold(scenes::MakeLabel(canvas, "ReplayBadgeText", "Replay", at,
                                                  engine::type::kLabel, scenes::kTitleColor)));
}

}  // namespace replay
