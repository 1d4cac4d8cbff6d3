// Scoring, the two pickups, the boost stages and their announcement.
#include <string>

#include "platform/log.h"
#include "progress/util.h"
#include "run/game_manager.h"
#include "run/line_text.h"

namespace Marvolt::Skelda {
namespace {

// Turns landings and pickups into score, stored totals and a faster tempo. Each scoring in
// Add1Point also checks whether the next stage is due; entering one loads its row of the table,
// which resets the bounce time and the bounds RhythmStep drifts between. The announcement is kept
// apart from this: it runs at tile placement and uses LocalBoostMode to tell which stage has yet
// to be shown.
struct BoostStage {
    float speed;
    float high;
    float low;
    int drawFrom;  // the next stage's threshold, drawn from..to inclusive
    int drawTo;
};

// Stages 1 to 5; stage 5 draws nothing.
constexpr BoostStage kStages[5] = {
    {0.3f, 0.3f, 0.26f, 199, 209},   {0.28f, 0.26f, 0.23f, 300, 319},
    {0.25f, 0.23f, 0.19f, 380, 397}, {0.2f, 0.19f, 0.16f, 485, 499},
    {0.25f, 0.25f, 0.18f, 0, 0},
};

constexpr float kBoostTextSeconds = 3.0f;
constexpr float kEffectBeforeBackground = 33.85f;

}  // namespace

void GameManager::Add1Point() {
    if (isGameOver) return;
    // Reads JumpPower2 before it is updated below, so the points depend on the bounce just
    // finished and not on a power picked up at this landing.
    point = Util::SaturatingAdd(point, JumpPower2 ? 10 : 1);
    pointText->text = std::to_string(point);
    JumpPower2 = JumpPower;
    // Matters only before stage 1 and is drawn anew at each scoring, so that stage begins no
    // earlier than 99 and no later than the first score of 119 or more.
    const int drawn = GetEngine().random().Range(99, 120);
    EnterBoostStage(drawn);
}

// At most one stage per scoring, in order; each draws the score at which the next begins.
void GameManager::EnterBoostStage(int drawn) {
    const int thresholds[5] = {drawn, RandomChangBoostPoint, RandomChangBoostPoint2,
                               RandomChangBoostPoint3, RandomChangBoostPoint4};
    if (BoostMode < 0 || BoostMode > 4 || point < thresholds[BoostMode]) return;
    const BoostStage& stage = kStages[BoostMode];
    speedBounceInSeconds = stage.speed;
    boostHighSpeed = stage.high;
    boostLowSpeed = stage.low;
    int* next[4] = {&RandomChangBoostPoint, &RandomChangBoostPoint2, &RandomChangBoostPoint3,
                    &RandomChangBoostPoint4};
    ++BoostMode;
    if (BoostMode == 5) {
        engine::Log("Infinity Mode Started set speedBounceInSeconds --> 0.25");
        return;
    }
    *next[BoostMode - 1] = GetEngine().random().Range(stage.drawFrom, stage.drawTo + 1);
    engine::Log((LineText() << "Boost " << BoostMode << " set RandomChangBoostPoint --> "
                            << *next[BoostMode - 1])
                    .View());
}

// Runs at every tile placement: a stage entered since the last one is announced now.
void GameManager::BoostAnnouncement() {
    if (BoostMode <= 4 && BoostMode == LocalBoostMode) {
        BoostModeText->Object().SetActive(true);
        LvlUpParticals->Object().SetActive(true);
        // Written in place: the label keeps its room from one stage to the next.
        LineText label;
        label << "Boost Mode ";
        if (BoostMode == 4) {
            label << "Infinity";
        } else {
            label << BoostMode;
        }
        BoostModeText->text.assign(label.View());
        ++LocalBoostMode;
        engine::Log(
            (LineText() << "bosst mode = " << BoostMode << " localboostmode " << LocalBoostMode)
                .View());
        engine::SceneObject& effect = LvlUpParticals->Object();
        engine::Vec3 p = effect.WorldPosition();
        p.z = BGSprite->WorldPosition().z - kEffectBeforeBackground;
        effect.SetWorldPosition(p);
        LvlUpParticals->Play();
    } else if (BoostModeText->Object().ActiveInHierarchy() && BoostMode <= 4) {
        StartRoutine(HideBoostText());
    }
}

engine::Routine GameManager::HideBoostText() {
    co_await engine::WaitSeconds{kBoostTextSeconds};
    BoostModeText->Object().SetActive(false);
    LvlUpParticals->Object().SetActive(false);
}

// Ignored after a fall, which is why ReLive clears isGameOver before it collects what the tiles
// still show.
void GameManager::Add1Diamond() {
    if (isGameOver) return;
    diamond = Util::SaturatingAdd(diamond, 1);
    Util::SetDiamond(Util::SaturatingAdd(Util::GetDiamond(), 1));
    diamondText->text = std::to_string(Util::GetDiamond());
    PlaySoundDiamond();
}

void GameManager::Add1Key() {
    if (isGameOver) return;
    key = Util::SaturatingAdd(key, 1);
    // The stored total rises at once, so a key picked up in this run already counts towards a
    // relive.
    Util::SetKey(Util::SaturatingAdd(Util::GetKey(), 1));
    KeyText->text = std::to_string(Util::GetKey());
    PlaySoundKey();
}

}  // namespace Marvolt::Skelda
