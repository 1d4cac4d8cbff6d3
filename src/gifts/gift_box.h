// The gift box both gift screens share: closed state, opening, count-ups, extra reward, collect
// and the per-frame fixes of the open button. Each box supplies only what differs, as hooks.
#pragma once

#include <string>

#include "platform/log.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "progress/util.h"

namespace gifts {

// How a box shows a gift kind: 1 diamonds, 2 diamonds and keys, 3 keys, anything else none.
struct KindLook {
    const char* sprite;      // the reward image
    bool diamondAnimation;   // DiamondAnimImage runs while counting
    bool keyAnimation;       // KeyAnimImage runs while counting
    const char* extraLabel;  // the extra button's label
};

KindLook LookOf(int kind);

// A running count as the labels show it: the nearest whole number, halves away from zero.
std::string CountText(float value);

// The extra reward's product. It once wrapped past the 32-bit limit and turned a huge gift into
// a debt; it now stops at the limit instead.
int Multiplied(int amount, int factor);

constexpr float kOpeningSeconds = 1.0f;
constexpr float kCollectSeconds = 0.2f;
constexpr float kDiamondStepSeconds = 0.5f;
constexpr float kKeyStepSeconds = 0.01f;  // one step a frame at usual frame rates
constexpr float kCountSteps = 5.0f;
constexpr int kExtraDiamondFactor = 4;
constexpr int kExtraKeyFactor = 2;
constexpr int kKeysKind = 3;

// The shared box. A box derives as `class MyBox : public gifts::GiftBox<MyBox>`, befriends
// GiftBox<MyBox> and provides, all reached statically through Self() or Box::
//   void OpeningBegins();      first thing when the box opens (sound, log line)
//   void CountSound();         each step of either count-up
//   void BeforeGrant();        a collect, before the balances grow (sound, gift bookkeeping)
//   void AfterCollectWait();   a collect, after its 0.2 s wait, before the closed state returns
//   void LeaveBox();           after the closed state returns from a collect or a close
//   void KeepCountUps(engine::RoutineHandle diamond, engine::RoutineHandle key);
//   void StopAfterKeyEnd();    what the key count-up's end step stops
//   static constexpr bool kDiamondEndForAllKinds;  else only kinds 1 and 2
//   static constexpr bool kLogCountUps;            diamond target and steps to the log
//   static constexpr bool kLogEndSteps;            each end step to the log
// The diamond count-up's end step always stops every routine running on the box.
// The box's parts in the scene, named by their fields; a layout fills them in.
struct GiftBoxParts {
    engine::SceneObject* GrabedDiamondAndKeyPanel = nullptr;
    engine::SceneObject* KeyAnimImage = nullptr;
    engine::SceneObject* DiamondAndKeyImage = nullptr;  // carries an engine::UiImage
    engine::SceneObject* DiamondAnimImage = nullptr;
    engine::SceneObject* OpenBoxAnimImage = nullptr;
    engine::SceneObject* OpenBoxImage = nullptr;
    engine::UiText* DiamondText = nullptr;
    engine::UiText* KeyText = nullptr;
    engine::UiText* BtnText = nullptr;
    engine::UiText* ExtraBtnText = nullptr;
    engine::SceneObject* OpenBtn = nullptr;
    engine::SceneObject* NoThanksBtn = nullptr;
    engine::SceneObject* ExtraAdBtn = nullptr;
};

template <class Box>
class GiftBox : public engine::Component, public GiftBoxParts {
public:
    bool openBtn = true;  // true: the open button opens; false: it collects
    float currCountdownValue = 0.0f;
    float currCountdownValue1 = 0.0f;
    int GiftDiamond = 0;
    int GiftKey = 0;
    int GiftType = 0;

    void OnFrame() override;

    void BtnClick() { StartRoutine(OpenBtnClick()); }
    void NoThanksBtnClick() { CloseButton(); }
    // Declines: nothing is granted.
    void CloseButton();

    engine::Routine OpenBtnClick();
    engine::Routine ReturnToExtraRewardAdd();
    engine::Routine AddDiamond(float countdownValue, bool extra);
    engine::Routine AddKey(float countdownValue, bool extra);

    // The box as the player first meets it and after every collect or close.
    void ShowClosedBox();

protected:
    GiftBox() = default;

private:
    Box& Self() { return static_cast<Box&>(*this); }
    void ShowOpenedBox();
    void ShowCountAnimations();
    void StartCountUps(bool extra);
    void GrantGift();
    bool DiamondEndRuns() const {
        return Box::kDiamondEndForAllKinds || GiftType == 1 || GiftType == 2;
    }
    void EndCountUp(const char* which, bool extra);
    void HideOpenButtonBadge();
    void KeepButtonLabelCentred();
};

template <class Box>
void GiftBox<Box>::ShowClosedBox() {
    DiamondText->text = "0";
    KeyText->text = "0";
    GrabedDiamondAndKeyPanel->SetActive(false);
    OpenBoxAnimImage->SetActive(false);
    DiamondAndKeyImage->SetActive(false);
    DiamondAnimImage->SetActive(false);
    KeyAnimImage->SetActive(false);
    OpenBoxImage->SetActive(true);
    OpenBtn->SetActive(true);
    ExtraAdBtn->SetActive(false);
    BtnText->text = "Open";
    NoThanksBtn->SetActive(true);
    openBtn = true;
}

template <class Box>
void GiftBox<Box>::CloseButton() {
    engine::Log("GiftBox: closed without collecting");
    ShowClosedBox();
    Self().LeaveBox();
}

// The lid comes off: the count panel and the reward picture appear and the open button waits
// until a count-up is over.
template <class Box>
void GiftBox<Box>::ShowOpenedBox() {
    GrabedDiamondAndKeyPanel->SetActive(true);
    NoThanksBtn->SetActive(false);
    BtnText->text = "Collect";
    OpenBoxImage->SetActive(false);
    openBtn = false;
    OpenBoxAnimImage->SetActive(true);
    DiamondAndKeyImage->SetActive(true);
    if (auto* image = DiamondAndKeyImage->GetComponent<engine::UiImage>()) {
        image->sprite = LookOf(GiftType).sprite;
    }
    OpenBtn->SetActive(false);
}

template <class Box>
void GiftBox<Box>::ShowCountAnimations() {
    const KindLook look = LookOf(GiftType);
    DiamondAnimImage->SetActive(look.diamondAnimation);
    KeyAnimImage->SetActive(look.keyAnimation);
}

template <class Box>
void GiftBox<Box>::StartCountUps(bool extra) {
    ShowCountAnimations();
    const engine::RoutineHandle diamond =
        StartRoutine(AddDiamond(static_cast<float>(GiftDiamond), extra));
    const engine::RoutineHandle key = StartRoutine(AddKey(static_cast<float>(GiftKey), extra));
    Self().KeepCountUps(diamond, key);
}

template <class Box>
void GiftBox<Box>::GrantGift() {
    using Marvolt::Skelda::Util;
    Util::SetDiamond(Util::SaturatingAdd(Util::GetDiamond(), GiftDiamond));
    Util::SetKey(Util::SaturatingAdd(Util::GetKey(), GiftKey));
}

template <class Box>
engine::Routine GiftBox<Box>::OpenBtnClick() {
    if (openBtn) {
        Self().OpeningBegins();
        ExtraBtnText->text = LookOf(GiftType).extraLabel;
        ShowOpenedBox();
        co_await engine::WaitSeconds{kOpeningSeconds};
        StartCountUps(true);
    } else {
        Self().BeforeGrant();
        GrantGift();
        OpenBtn->SetActive(false);
        co_await engine::WaitSeconds{kCollectSeconds};
        Self().AfterCollectWait();
        ShowClosedBox();
        Self().LeaveBox();
    }
}

// Runs on the ad dispatcher's object once the player has watched the advertisement; the
// count-ups it starts run on the box.
template <class Box>
engine::Routine GiftBox<Box>::ReturnToExtraRewardAdd() {
    OpenBoxAnimImage->SetActive(false);
    DiamondAndKeyImage->SetActive(false);
    ExtraAdBtn->SetActive(false);
    engine::Log("GiftBox: extra reward");
    ShowOpenedBox();
    co_await engine::WaitSeconds{kOpeningSeconds};
    GiftDiamond = Multiplied(GiftDiamond, kExtraDiamondFactor);
    GiftKey = Multiplied(GiftKey, kExtraKeyFactor);
    StartCountUps(false);
}

template <class Box>
void GiftBox<Box>::EndCountUp(const char* which, bool extra) {
    if constexpr (Box::kLogEndSteps) engine::Log(std::string("GiftBox: ") + which + " counted");
    DiamondAnimImage->SetActive(false);
    KeyAnimImage->SetActive(false);
    OpenBtn->SetActive(true);
    ExtraAdBtn->SetActive(extra);
}

template <class Box>
engine::Routine GiftBox<Box>::AddDiamond(float countdownValue, bool extra) {
    if constexpr (Box::kLogCountUps) {
        engine::Log("GiftBox: diamonds to count " + std::to_string(countdownValue));
    }
    currCountdownValue = 0.0f;
    while (currCountdownValue < countdownValue) {
        co_await engine::WaitSeconds{kDiamondStepSeconds};
        currCountdownValue += countdownValue / kCountSteps;
        DiamondText->text = CountText(currCountdownValue);
        if constexpr (Box::kLogCountUps) engine::Log(std::to_string(currCountdownValue));
        Self().CountSound();
    }
    if (!DiamondEndRuns()) co_return;
    EndCountUp("diamonds", extra);
    StopAllRoutines();
}

template <class Box>
engine::Routine GiftBox<Box>::AddKey(float countdownValue, bool extra) {
    currCountdownValue1 = 0.0f;
    while (currCountdownValue1 < countdownValue) {
        co_await engine::WaitSeconds{kKeyStepSeconds};
        currCountdownValue1 += countdownValue / kCountSteps;
        KeyText->text = CountText(currCountdownValue1);
        Self().CountSound();
    }
    if (GiftType != kKeysKind) co_return;
    EndCountUp("keys", extra);
    Self().StopAfterKeyEnd();
}

template <class Box>
void GiftBox<Box>::OnFrame() {
    HideOpenButtonBadge();
    KeepButtonLabelCentred();
}

template <class Box>
void GiftBox<Box>::HideOpenButtonBadge() {
    if (OpenBtn->ChildCount() < 2) return;
    engine::SceneObject* badge = OpenBtn->Child(1);
    if (badge->ActiveInHierarchy()) badge->SetActive(false);
}

template <class Box>
void GiftBox<Box>::KeepButtonLabelCentred() {
    auto* rect = BtnText->Object().GetComponent<engine::UiRect>();
    if (rect && rect->anchoredPosition.x != 0.0f) rect->anchoredPosition = {0.0f, -7.625f};
}

}  // namespace gifts
