// Scenario tests of the in-run gift box on level 1: the run is over, the gift screen opens with
// the run's gift, and the player taps its controls while frames run at 1/60 s.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "gifts/giftmanager_for_level.h"
#include "level_fixture.h"
#include "platform/local_services.h"
#include "platform/ui.h"
#include "progress/util.h"
#include "scenes/gift_screen.h"
#include "scenes/ui_build.h"
#include "services/ads_manager.h"

namespace {

using Marvolt::Skelda::Util;

// Drives the gift box through a loaded level and checks it by the labels, sprites, sounds, active
// objects and stored balances a player would end up with. A test hands the box a gift, taps it
// open, waits for the count-ups, perhaps watches the advertisement for the extra, then collects or
// declines. The same button opens and collects, so the order of taps matters, and time passes only
// when a helper runs frames. The last test builds the gift screen alone, so there it runs without
// a game manager.
class GiftBoxTest : public leveltest::LevelTest {
protected:
    // The run's end: the run is over, the gift screen is shown and handed the gift.
    GIftManagerForLevel& OpenGiftScreen(int kind, int diamonds, int keys) {
        // Loading the level again gives tests that loop over cases a new box each time, which is
        // why the box is looked up afresh below and not kept between cases.
        Load(1);
        GM().isGameOver = true;
        Named("GiftScreenCanvas").SetActive(true);
        GIftManagerForLevel& box = *GIftManagerForLevel::giftManagerForLevelRef;
        box.ShowGift(kind, diamonds, keys);
        return box;
    }

    // The object as Named below finds it, on the gift screen first.
    void Tap(const std::string& name) { TapObject(Named(name)); }

    // Taps open and runs on until the count-ups have begun (the opening's 1 s is over).
    void OpenBox() {
        Tap("OpenBtn");
        // The wait must follow the tap: the open button is active beforehand and would satisfy the
        // condition at once. A failed assertion leaves only this helper, so the calling test still
        // runs on.
        ASSERT_TRUE(RunUntil([&] { return CountingShown(); }, 1.5));
    }

    // The count-ups have begun once an animation runs or a count-up is already over.
    bool CountingShown() {
        // The open button counts too because a gift whose diamond target is 0 ends that count-up
        // at once, and a wait on the animations alone could miss a count that is already over.
        return Active("DiamondAnimImage") || Active("KeyAnimImage") || Active("OpenBtn");
    }
    // By name, on the gift screen first: the run's own key display is named "KeyText" too.
    engine::SceneObject& Named(const std::string& name) {
        // Looked up on each call, since loading replaces the scene. With no canvas, or no such
        // name beneath it, the search falls back to the fixture's own lookup.
        engine::SceneObject* canvas = E().FindObject("GiftScreenCanvas");
        engine::SceneObject* found = canvas ? enginetest::FindInTree(*canvas, name) : nullptr;
        return found ? *found : LevelTest::Named(name);
    }
    bool Active(const std::string& name) { return Named(name).ActiveInHierarchy(); }
    std::string Text(const std::string& name) {
        return Named(name).GetComponent<engine::UiText>()->text;
    }
    std::string RewardSprite() {
        return Named("DiamondAndKeyImage").GetComponent<engine::UiImage>()->sprite;
    }

    // The extra button's advertisement, watched to the end: the ad dispatcher then runs the
    // extra reward on its own object.
    void WatchExtraAd() {
        Tap("ExtraAdBtn");
        // Stops the helper before an advertisement that never came up is completed.
        ASSERT_NE(E().services().Local()->CurrentAd(), nullptr) << "no advertisement came up";
        EXPECT_EQ(AdsManager::Instance->Ad_id, Marvolt::Skelda::AdRequest::LevelGiftExtra);
        E().services().Local()->CompleteAd();
        // The reward is not looked for until a frame has run after the advertisement completes.
        backend.RunFrame();
    }

    // What the player meets when the screen shows the box again.
    void ExpectClosed(const GIftManagerForLevel& box) {
        EXPECT_EQ(Text("DiamondText"), "0");
        EXPECT_EQ(Text("KeyText"), "0");
        EXPECT_EQ(Text("BtnText"), "Open");
        for (const char* hidden :
             {"GrabedDiamondAndKeyPanel", "OpenBoxAnimImage", "DiamondAndKeyImage",
              "DiamondAnimImage", "KeyAnimImage", "ExtraAdBtn"}) {
            // Checks the object's own flag, not the hierarchy: this helper is also called once the
            // result has replaced the gift screen, when everything under the hidden canvas is
            // inactive anyway.
            EXPECT_FALSE(Named(hidden).ActiveSelf()) << hidden;
        }
        for (const char* shown : {"OpenBoxImage", "OpenBtn", "NoThanksBtn"}) {
            EXPECT_TRUE(Named(shown).ActiveSelf()) << shown;
        }
        EXPECT_TRUE(box.openBtn);
    }
};

TEST_F(GiftBoxTest, MixedGiftCountsUpOffersTheExtraOnceAndGrantsItMultiplied) {
    OpenGiftScreen(2, 200, 6);
    Tap("OpenBtn");
    EXPECT_EQ(RewardSprite(), "Button/Mix");
    EXPECT_EQ(Text("ExtraBtnText"), "Extra x4");
    EXPECT_EQ(Text("BtnText"), "Collect");
    EXPECT_FALSE(Active("OpenBtn"));
    EXPECT_FALSE(Active("NoThanksBtn"));
    EXPECT_EQ(backend.sounds().CountPlays("Audio/jump"), 1u);

    ASSERT_TRUE(RunUntil([&] { return CountingShown(); }, 1.5));
    EXPECT_TRUE(Active("DiamondAnimImage"));
    EXPECT_TRUE(Active("KeyAnimImage"));
    // The key count-up takes five frames from here: after four the label is still short of 6, and
    // the fifth completes it.
    Frames(4);
    EXPECT_NE(Text("KeyText"), "6");
    Frames(1);
    EXPECT_EQ(Text("KeyText"), "6");
    EXPECT_FALSE(Active("OpenBtn")) << "the key count-up of a mixed gift brings nothing back";

    // The five frames already run for the keys are taken off, so this point lies 2.4 s after the
    // count-ups began. The diamond count ends within the next 0.1 s.
    Frames(FramesFor(2.4) - 5);
    EXPECT_NE(Text("DiamondText"), "200");
    EXPECT_FALSE(Active("OpenBtn"));
    backend.RunSeconds(0.1);
    EXPECT_EQ(Text("DiamondText"), "200");
    EXPECT_TRUE(Active("OpenBtn"));
    EXPECT_TRUE(Active("ExtraAdBtn"));
    EXPECT_FALSE(Active("DiamondAnimImage"));
    EXPECT_FALSE(Active("KeyAnimImage"));
    EXPECT_EQ(Text("BtnText"), "Collect");

    WatchExtraAd();
    EXPECT_FALSE(Active("ExtraAdBtn"));
    EXPECT_FALSE(Active("OpenBtn"));
    // The extra starts a second count-up that hides the open button again. It ends on the
    // multiplied amounts: 200 x 4 = 800 diamonds, but 6 x 2 = 12 keys, although the button says
    // x4.
    ASSERT_TRUE(RunUntil([&] { return Active("OpenBtn"); }, 4.0));
    EXPECT_EQ(Text("DiamondText"), "800");
    EXPECT_EQ(Text("KeyText"), "12");
    EXPECT_FALSE(Active("ExtraAdBtn")) << "the extra reward is offered once per gift";

    // Balances are set just before collecting so that the sums are exact: 5 + 800 = 805 and 1 + 12
    // = 13.
    Prefs().SetInt("_DIAMOND", 5);
    Prefs().SetInt("_KEY", 1);
    Tap("OpenBtn");
    EXPECT_EQ(Util::GetDiamond(), 805);
    EXPECT_EQ(Util::GetKey(), 13);
}

TEST_F(GiftBoxTest, DiamondGiftLeavesTheKeysAtZeroAndReturnsTheButtonsAfterItsCount) {
    OpenGiftScreen(1, 80, 0);
    OpenBox();
    EXPECT_EQ(RewardSprite(), "Button/diamond 1");
    EXPECT_EQ(Text("ExtraBtnText"), "Extra x4");
    EXPECT_TRUE(Active("DiamondAnimImage"));
    EXPECT_FALSE(Active("KeyAnimImage"));
    backend.RunSeconds(2.4);
    EXPECT_FALSE(Active("OpenBtn"));
    backend.RunSeconds(0.1);
    EXPECT_TRUE(Active("OpenBtn"));
    EXPECT_TRUE(Active("ExtraAdBtn"));
    EXPECT_EQ(Text("DiamondText"), "80");
    EXPECT_EQ(Text("KeyText"), "0");
}

TEST_F(GiftBoxTest, KeyCountUpEndStopsTheDiamondCountUpOfAKeysGift) {
    GIftManagerForLevel& box = OpenGiftScreen(3, 40, 5);
    OpenBox();
    EXPECT_EQ(RewardSprite(), "Button/chavi 1");
    EXPECT_EQ(Text("ExtraBtnText"), "Extra x2");
    EXPECT_FALSE(Active("DiamondAnimImage"));
    EXPECT_TRUE(Active("KeyAnimImage"));
    Frames(5);
    EXPECT_EQ(Text("KeyText"), "5");
    EXPECT_TRUE(Active("OpenBtn"));
    EXPECT_TRUE(Active("ExtraAdBtn"));
    EXPECT_FALSE(Active("KeyAnimImage"));
    // Long enough for a full diamond count of about 2.5 s, so a count-up still running would have
    // changed the label from 0.
    backend.RunSeconds(3.0);
    EXPECT_EQ(Text("DiamondText"), "0");
    EXPECT_EQ(box.currCountdownValue, 0.0f);
}

// A keys gift with no diamonds (the run's end always gives one some): a diamond target of 0
// ends the diamond count-up at once, buttons included, while the keys still count.
TEST_F(GiftBoxTest, KeysGiftWithoutDiamondsShowsTheButtonsAsSoonAsItOpens) {
    OpenGiftScreen(3, 0, 5);
    OpenBox();
    EXPECT_TRUE(Active("OpenBtn"));
    EXPECT_TRUE(Active("ExtraAdBtn"));
    Frames(5);
    EXPECT_EQ(Text("KeyText"), "5");
}

TEST_F(GiftBoxTest, ScreenOpensClosedAndNoThanksGrantsNothingAndShowsTheResult) {
    GIftManagerForLevel& box = OpenGiftScreen(2, 200, 6);
    ExpectClosed(box);
    EXPECT_EQ(Named("OpenBtn").GetComponent<engine::UiButton>()->operation,
              "GIftManagerForLevel.BtnClick()");
    EXPECT_EQ(Named("NoThanksBtn").GetComponent<engine::UiButton>()->operation,
              "GIftManagerForLevel.NoThanksBtnClick()");
    EXPECT_EQ(Named("ExtraAdBtn").GetComponent<engine::UiButton>()->operation,
              "AdsManager.ShowRewardAds(6)");
    // Balances are read before the tap, so the test holds whatever the level start left in them.
    const int diamonds = Util::GetDiamond();
    const int keys = Util::GetKey();
    Tap("NoThanksBtn");
    EXPECT_EQ(Util::GetDiamond(), diamonds);
    EXPECT_EQ(Util::GetKey(), keys);
    EXPECT_TRUE(Active("OutScreenCan"));
    EXPECT_FALSE(Active("GiftScreenCanvas"));
    ExpectClosed(box);
}

TEST_F(GiftBoxTest, CollectGrantsAtOnceAndShowsTheResultAfterAFifthOfASecond) {
    GIftManagerForLevel& box = OpenGiftScreen(1, 80, 0);
    Prefs().SetInt("_DIAMOND", 20);
    OpenBox();
    ASSERT_TRUE(RunUntil([&] { return Active("OpenBtn"); }, 3.0));
    // Counted before the tap, so that coin sounds already played do not matter.
    const size_t coins = backend.sounds().CountPlays("Audio/coin-drop");
    Tap("OpenBtn");
    EXPECT_EQ(Util::GetDiamond(), 100);
    EXPECT_EQ(backend.sounds().CountPlays("Audio/coin-drop"), coins + 1);
    EXPECT_FALSE(Active("OpenBtn"));
    EXPECT_FALSE(Active("OutScreenCan"));
    // One frame short of 0.2 s the result must still be hidden, and the next frame must show it.
    // The balance is checked again afterwards to prove that the delayed part does not grant a
    // second time.
    Frames(FramesFor(0.2) - 1);
    EXPECT_FALSE(Active("OutScreenCan"));
    Frames(1);
    EXPECT_TRUE(Active("OutScreenCan"));
    EXPECT_FALSE(Active("GiftScreenCanvas"));
    EXPECT_EQ(Util::GetDiamond(), 100);
    ExpectClosed(box);
}

TEST_F(GiftBoxTest, KindOutsideOneToThreeKeepsTheAmounts) {
    struct Case {
        int earlierKind;  // 0: a new box
        int kind;
        int diamonds;
        int keys;
    };
    // The first two cases start from a box that never had a valid kind, the others from a diamond
    // and a mixed gift whose amounts must survive.
    for (const Case& c :
         {Case{0, 0, 0, 0}, Case{0, 4, 0, 0}, Case{1, 4, 80, 0}, Case{2, 0, 200, 6}}) {
        SCOPED_TRACE("earlier kind " + std::to_string(c.earlierKind) + ", kind " +
                     std::to_string(c.kind));
        GIftManagerForLevel& box = OpenGiftScreen(c.earlierKind, c.diamonds, c.keys);
        // 999 and 99 match none of the cases, so amounts taken over by mistake would show. The
        // kind itself is still stored.
        box.ShowGift(c.kind, 999, 99);
        EXPECT_EQ(box.GiftType, c.kind);
        EXPECT_EQ(box.GiftDiamond, c.diamonds);
        EXPECT_EQ(box.GiftKey, c.keys);
    }
}

TEST_F(GiftBoxTest, ExtraRewardOnHugeAmountsStopsAtTheLimit) {
    // Both amounts are chosen to overflow an int: a third of INT_MAX times 4 is well past it, and
    // INT_MAX / 2 + 1 doubled is 2147483648, just one too many.
    GIftManagerForLevel& box = OpenGiftScreen(2, INT_MAX / 3, INT_MAX / 2 + 1);
    OpenBox();
    ASSERT_TRUE(RunUntil([&] { return Active("ExtraAdBtn"); }, 4.0));
    WatchExtraAd();
    backend.RunSeconds(1.1);
    EXPECT_EQ(box.GiftDiamond, INT_MAX);
    EXPECT_EQ(box.GiftKey, INT_MAX);
    ASSERT_TRUE(RunUntil([&] { return Active("OpenBtn"); }, 4.0));
    // A balance of 7 makes the grant itself overflow as well, so the stored total must also stop
    // at INT_MAX.
    Prefs().SetInt("_DIAMOND", 7);
    Tap("OpenBtn");
    EXPECT_EQ(Util::GetDiamond(), INT_MAX);
    EXPECT_EQ(Util::GetKey(), INT_MAX);
}

TEST_F(GiftBoxTest, EveryFrameHidesTheOpenButtonBadgeAndCentresItsLabel) {
    OpenGiftScreen(1, 80, 0);
    engine::SceneObject& badge = *Named("OpenBtn").Child(1);
    auto& label = *Named("BtnText").GetComponent<engine::UiRect>();
    badge.SetActive(true);
    label.anchoredPosition = {12.0f, 30.0f};
    Frames(1);
    EXPECT_FALSE(badge.ActiveSelf());
    EXPECT_EQ(label.anchoredPosition.x, 0.0f);
    EXPECT_EQ(label.anchoredPosition.y, -7.625f);
    // With x already 0 the height is left alone, so the test for moving the label looks at x and
    // not at y.
    label.anchoredPosition = {0.0f, 30.0f};
    Frames(1);
    EXPECT_EQ(label.anchoredPosition.y, 30.0f) << "a label already at x 0 stays where it is";
}

TEST_F(GiftBoxTest, LabelsShowEachOfTheFiveSteps) {
    struct Case {
        int kind;
        int diamonds;
        int keys;
        const char* label;
        std::vector<std::string> steps;
    };
    // Steps are fifths of the amount, rounded to the nearest whole: 7 keys give 1.4, 2.8, 4.2, 5.6
    // and 7, shown as 1, 3, 4, 6 and 7.
    const Case cases[] = {{1, 50, 0, "DiamondText", {"10", "20", "30", "40", "50"}},
                          {3, 0, 7, "KeyText", {"1", "3", "4", "6", "7"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OpenGiftScreen(c.kind, c.diamonds, c.keys);
        OpenBox();
        std::vector<std::string> seen;
        // Sampled after every single frame because the key count-up finishes within five, and a
        // coarser look would skip steps. Repeats and the starting 0 are dropped, and 3 s also
        // covers the slower diamond count.
        for (int frame = 0; frame < FramesFor(3.0); ++frame) {
            Frames(1);
            const std::string text = Text(c.label);
            if (text != "0" && (seen.empty() || seen.back() != text)) seen.push_back(text);
        }
        EXPECT_EQ(seen, c.steps);
    }
}

// A gift screen in a scene with no run: each call into the run is logged, nothing else breaks.
TEST_F(GiftBoxTest, WithoutItsRunTheBoxOnlyLogsItsCallsOut) {
    // The scene holds nothing but the gift canvas, so the box is handed its gift directly below:
    // the opening helper would need a run to mark as over.
    E().RegisterScene(50, [](engine::Engine& e) {
        scenes::BuildLevelGiftScreen(scenes::MakeCanvas(e, "GiftScreenCanvas", 20));
    });
    E().LoadSceneAsync(50);
    backend.RunFrame();
    ASSERT_EQ(Marvolt::Skelda::GameManager::gameManagerRef, nullptr);
    GIftManagerForLevel& box = *GIftManagerForLevel::giftManagerForLevelRef;
    box.ShowGift(1, 80, 0);
    OpenBox();
    ASSERT_TRUE(RunUntil([&] { return Active("OpenBtn"); }, 3.0));
    const int diamonds = Util::GetDiamond();
    Tap("OpenBtn");
    // Outlasts the 0.2 s between collecting and showing the result, so the call into the run has
    // been tried, and logged once, by the time the log is read.
    backend.RunSeconds(0.3);
    EXPECT_EQ(Util::GetDiamond(), diamonds + 80);
    EXPECT_EQ(log.Count("no run for SetOutScreenData"), 1u);
    ExpectClosed(box);
}

}  // namespace
