// The level's gift box: its set-up from the run's end and its calls into the run.
#include "gifts/giftmanager_for_level.h"

#include <string>

#include "platform/log.h"
#include "run/game_manager.h"

using Marvolt::Skelda::GameManager;

// Passes a run's gift to the shared gift box and answers that box's hooks with calls into the
// run's controller. ShowGift supplies kind and amounts, while each hook looks the controller up
// afresh through Run and skips its step when there is none. The pointer is thread_local, so only
// the thread that created the box sees it.
thread_local GIftManagerForLevel* GIftManagerForLevel::giftManagerForLevelRef = nullptr;

// Request 6 runs the box's routine on the dispatcher's object, as the home box's do.
void GIftManagerForLevel::OnCreate() {
    giftManagerForLevelRef = this;
    BecomeCurrent();
    // The handler captures this box, so OnDestroy clears it before the box is gone.
    adRewards_.Add(Marvolt::Skelda::AdRequest::LevelGiftExtra,
                   [this](engine::Component& dispatcher) {
                       engine::Log("AdManahgerForLevel finish gift x4");
                       dispatcher.StartRoutine(ReturnToExtraRewardAdd());
                   });
}

void GIftManagerForLevel::OnDestroy() {
    // A newer box may already have taken the pointer; an unconditional reset would lose that one.
    if (giftManagerForLevelRef == this) giftManagerForLevelRef = nullptr;
    StopBeingCurrent();
    adRewards_.Clear();
}

void GIftManagerForLevel::ShowGift(int GiftType, int Diamond, int Key) {
    engine::Log("GIftManagerForLevel: gift type " + std::to_string(GiftType));
    // The parameter hides the member, hence this->. The kind is stored before the range check, so
    // kind 0 replaces the old kind but leaves both amounts alone.
    this->GiftType = GiftType;
    if (GiftType < 1 || GiftType > gifts::kKeysKind) return;
    GiftDiamond = Diamond;
    GiftKey = Key;
}

GameManager* GIftManagerForLevel::Run(const char* call) {
    GameManager* gm = GameManager::gameManagerRef;
    if (!gm) engine::Log(std::string("GIftManagerForLevel: no run for ") + call);
    return gm;
}

void GIftManagerForLevel::OpeningBegins() {
    engine::Log(std::string("GIftManagerForLevel: open, openBtn ") + (openBtn ? "true" : "false"));
    if (GameManager* gm = Run("PlaySoundJump")) gm->PlaySoundJump();
}

void GIftManagerForLevel::CountSound() {
    if (GameManager* gm = Run("CoinDropSound")) gm->CoinDropSound();
}

void GIftManagerForLevel::BeforeGrant() { CountSound(); }

void GIftManagerForLevel::LeaveBox() {
    if (GameManager* gm = Run("SetOutScreenData")) gm->SetOutScreenData();
}
