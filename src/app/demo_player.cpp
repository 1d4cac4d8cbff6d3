// The demo player's hand: a press, then drags that aim the ball at the next landing tile; once
// the ball has fallen, taps on the relive offer, the gift box and the result screen.
#include "app/demo_player.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string_view>

#include "gifts/giftmanager_for_level.h"
#include "platform/engine.h"
#include "platform/local_services.h"
#include "platform/log.h"
#include "progress/stored_keys.h"
#include "progress/util.h"
#include "run/game_manager.h"
#include "scenes/controls.h"
#include "scenes/next_landing.h"

namespace ivorela {
namespace {

using Marvolt::Skelda::GameManager;

}  // namespace

DemoPlayer::DemoPlayer(engine::HeadlessBackend& backend, uint64_t seed, DemoOptions options)
    : backend_(backend), random_(seed), options_(options) {}

DemoSummary DemoPlayer::Play(uint64_t maxFrames) {
    engine::QuietLog quiet;  // the run's log lines are not the summary's
    engine::Engine& engine = backend_.engine();
    DemoSummary summary;
    summary.ended = "frames ran out";
    backend_.RunFrame();  // the level is built
    summary.level = engine.ActiveSceneIndex();
    StartSteering();
    for (uint64_t frame = 1; frame < maxFrames && phase_ != Phase::Done && !engine.QuitRequested();
         ++frame) {
        if (phase_ == Phase::Steering) Steer();
        backend_.RunFrame();
        observer_.Observe(engine);
        Screens(summary);
    }
    if (engine.QuitRequested() && phase_ != Phase::Done) summary.ended = "asked to quit";
    summary.frames = engine.time().FrameCount();
    observer_.Fill(summary);
    return summary;
}

// The finger goes down in the lower middle of the screen and stays there while it steers.
void DemoPlayer::StartSteering() {
    const engine::Engine& engine = backend_.engine();
    pressX_ = static_cast<float>(engine.screen().width) * 0.5f;
    backend_.Press({pressX_, static_cast<float>(engine.screen().height) * 0.3f});
    aimedFor_ = -1.0f;
    phase_ = Phase::Steering;
}

// Presses and releases at a control's centre; false when no such control is showing.
bool DemoPlayer::Tap(const std::string& control) {
    const engine::UiButton* button = FindActiveControl(backend_.engine(), control);
    const std::optional<engine::Vec2> centre = button ? ControlCentre(*button) : std::nullopt;
    if (!centre) return false;
    backend_.Press(*centre);
    backend_.Release();
    return true;
}

// Once the ball has fallen the finger lifts; then whatever screen the run shows is answered.
void DemoPlayer::Screens(DemoSummary& summary) {
    const GameManager* gm = GameManager::gameManagerRef;
    if (!gm) return;
    if (phase_ == Phase::Steering && gm->isGameOver) {
        backend_.Release();
        phase_ = Phase::Lifted;
        return;
    }
    const engine::LocalServices* services = backend_.engine().services().Local();
    if (phase_ != Phase::Lifted || (services && services->CurrentAd())) return;
    if (!gm->isGameOver) {  // relived: steer again
        StartSteering();
        return;
    }
    if (ResultScreen(summary) || GiftScreen()) return;
    ReliveScreen();
}

bool DemoPlayer::ReliveScreen() {
    const GameManager& gm = *GameManager::gameManagerRef;
    if (!gm.PreOutScreenCanvas->ActiveInHierarchy()) return false;
    // A countdown stopped by an earlier press waits for the advertisement; decline then.
    const bool frozen =
        gm.BoolAdCountDownPanel && !backend_.engine().routines().IsRunning(gm.countDownRoutine);
    if (options_.relive && !frozen && Tap("GameManager.ReLiveBtnClick()")) return true;
    return Tap("GameManager.NoThanksBtnClick()");
}

// Opens the box, waits for its count-up, then collects it.
bool DemoPlayer::GiftScreen() {
    const GameManager& gm = *GameManager::gameManagerRef;
    const GIftManagerForLevel* box = GIftManagerForLevel::giftManagerForLevelRef;
    if (!box || !gm.GiftScreenCanvas->ActiveInHierarchy()) return false;
    if (!opened_) {
        if (Tap("GIftManagerForLevel.BtnClick()")) opened_ = true;
        return true;
    }
    if (!box->OpenBtn->ActiveInHierarchy()) return true;  // still counting
    Tap("GIftManagerForLevel.BtnClick()");
    return true;
}

bool DemoPlayer::ResultScreen(DemoSummary& summary) {
    const GameManager& gm = *GameManager::gameManagerRef;
    if (!gm.OutScreenCan->ActiveInHierarchy()) return false;
    summary.ended = "result screen";
    phase_ = Phase::Done;
    return true;
}

// Screen pixels of drag per unit of sideways travel, as the stored sensitivity and the screen's
// pixel ratio set it (the run steers in CSS pixels).
float DemoPlayer::PixelsPerUnit() const {
    const float stored =
        backend_.engine().prefs().Get(Marvolt::Skelda::StoredKeys::SwipeSensibility);
    const float ratio = engine::CssPixelRatio(backend_.engine().screen());
    return 100.0f * ratio / (std::clamp(stored, 0.0f, 1.0f) + 1.0f);
}

void DemoPlayer::Steer() {
    const GameManager* gm = GameManager::gameManagerRef;
    if (!gm || !gm->gameIsStarted || gm->isGameOver) return;
    const engine::Engine& engine = backend_.engine();
    if (options_.fallAfter && engine.time().FrameCount() >= options_.fallAfter) {
        backend_.Move({static_cast<float>(engine.screen().width) - 1.0f,
                       static_cast<float>(engine.screen().height) * 0.3f});
        return;
    }
    if (gm->posZTarget != aimedFor_) {
        aimedFor_ = gm->posZTarget;
        // Most aims are close; now and then one is off by up to the player's widest miss.
        const float error = options_.aimError * (random_.Value() + random_.Value() - 1.0f);
        aimX_ = NextLandingTileX(backend_.engine()) + error;
    }
    float offset = aimX_ * PixelsPerUnit();
    // A finger back exactly where it went down steers nowhere; a hair off it aims at the centre.
    if (offset == 0.0f) offset = 0.01f;
    const float width = static_cast<float>(backend_.engine().screen().width);
    const float x = std::clamp(pressX_ + offset, 1.0f, width - 1.0f);
    backend_.Move({x, static_cast<float>(backend_.engine().screen().height) * 0.3f});
}

}  // namespace ivorela
