// The gift box of the home screen: the daily reward just claimed, else the top stored gift,
// else a view that offers a gift for a rewarded advertisement.
#pragma once

#include "gifts/gift_box.h"
#include "home/home_gift_box.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "progress/ad_rewards.h"

// Operations from the shared box: BtnClick, NoThanksBtnClick, CloseButton and the routines
// OpenBtnClick, ReturnToExtraRewardAdd, AddDiamond and AddKey.
class GIftManager : public gifts::GiftBox<GIftManager>, public Marvolt::Skelda::HomeGiftBox {
public:
    // The box of the home scene loaded last; null once it is gone.
    static thread_local GIftManager* giftManagerRef;

    engine::SceneObject* AllGiftPanel = nullptr;
    engine::SceneObject* NoGiftPanel = nullptr;
    engine::SceneObject* CloseBtn = nullptr;

    bool MinusGift = false;  // an achievement gift: collecting it always pops the stack
    engine::RoutineHandle AddDiamondRoutine;
    engine::RoutineHandle AddKeyRoutine;

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

    // Picks the gift to show and the view that shows it.
    void PrepareGift() override;
    // Request 2 paid: one gift of kind 1 is booked and the panel closes.
    void AfterAdAddGiftButton();

private:
    friend class gifts::GiftBox<GIftManager>;

    static constexpr bool kDiamondEndForAllKinds = false;
    static constexpr bool kLogCountUps = true;
    static constexpr bool kLogEndSteps = false;

    void OpeningBegins();
    void CountSound();
    void BeforeGrant();
    void AfterCollectWait();
    void LeaveBox();
    void KeepCountUps(engine::RoutineHandle diamond, engine::RoutineHandle key);
    void StopAfterKeyEnd();

    void ShowGiftView();
    void ShowNoGiftView();
    void TakeDailyReward(int day);
    void TakeStoredGift(int kind);
    void BookCollectedGift();
    engine::Routine ReleaseUnknownKind();
    void RegisterAdRewards();

    Marvolt::Skelda::AdRewardHandlers adRewards_;
};
