// The gift box of a level scene: hands over the gift a run earned, then leads to the run's
// result screen whether the player collects it or declines it.
#pragma once

#include "gifts/gift_box.h"
#include "platform/routine.h"
#include "progress/ad_rewards.h"
#include "run/run_gift_box.h"

namespace Marvolt::Skelda {
class GameManager;
}  // namespace Marvolt::Skelda

// Operations from the shared box: BtnClick, NoThanksBtnClick, CloseButton and the routines
// OpenBtnClick, ReturnToExtraRewardAdd, AddDiamond and AddKey.
class GIftManagerForLevel : public gifts::GiftBox<GIftManagerForLevel>,
                            public Marvolt::Skelda::RunGiftBox {
public:
    // The box of the level scene loaded last; null once it is gone.
    static thread_local GIftManagerForLevel* giftManagerForLevelRef;

    void OnCreate() override;
    void OnDestroy() override;

    // The run's gift: kinds 1 to 3 bring their amounts, any other kind keeps the last ones.
    void ShowGift(int GiftType, int Diamond, int Key) override;

private:
    friend class gifts::GiftBox<GIftManagerForLevel>;

    // Every count-up end step closes the counting, whichever count-up is still running.
    static constexpr bool kDiamondEndForAllKinds = true;
    static constexpr bool kLogCountUps = false;
    static constexpr bool kLogEndSteps = true;

    void OpeningBegins();
    void CountSound();
    void BeforeGrant();
    void AfterCollectWait() {}
    void LeaveBox();
    void KeepCountUps(engine::RoutineHandle, engine::RoutineHandle) {}
    void StopAfterKeyEnd() { StopAllRoutines(); }

    // The run's controller, or null (with a log line) when the box's level is gone.
    static Marvolt::Skelda::GameManager* Run(const char* call);

    Marvolt::Skelda::AdRewardHandlers adRewards_;
};
