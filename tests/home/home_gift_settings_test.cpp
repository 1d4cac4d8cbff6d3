// Scenario tests of the home screen's gift box and settings panel: the real home scene at
// 1/60 s, opened and tapped the way a player would.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "gifts/giftmanager.h"
#include "home/main_screen_manager.h"
#include "home_fixture.h"
#include "platform/datetime.h"
#include "platform/local_services.h"
#include "platform/ui.h"
#include "progress/stored_keys.h"
#include "progress/util.h"
#include "scenes/home_panels.h"
#include "scenes/ui_build.h"
#include "services/ads_manager.h"

namespace {

using Marvolt::Skelda::Util;
namespace StoredKeys = Marvolt::Skelda::StoredKeys;

class HomeTest : public hometest::HomeFixture {
protected:
    // The home screen, with today's daily reward already claimed so its panel stays shut.
    void LoadHome() {
        // Stored before the base class loads the scene, so the scene already finds today's claim
        // when it starts.
        Prefs().Set(StoredKeys::LastRewardTime, engine::DateTime::Now().ToString());
        HomeFixture::LoadHome();
    }
};

class HomeGiftTest : public HomeTest {
protected:
    // Lookups are confined to the gift canvas, so an object of the same name on another canvas is
    // not picked up.
    engine::SceneObject& Gift(const std::string& name) { return Named(name, "GiftCanvas"); }
    // Asks about the whole chain of parents: a button inside a hidden panel counts as inactive
    // even if its own flag is on.
    bool Active(const std::string& name) { return Gift(name).ActiveInHierarchy(); }
    std::string Text(const std::string& name) {
        return Gift(name).GetComponent<engine::UiText>()->text;
    }
    // The picture tells the rewards apart: "Button/diamond 1" for diamonds, "Button/chavi 1" for
    // keys and "Button/Mix" for both.
    std::string RewardSprite() {
        return Gift("DiamondAndKeyImage").GetComponent<engine::UiImage>()->sprite;
    }
    void Tap(const std::string& name) { TapObject(Gift(name)); }
    bool PanelOpen() { return Named("GiftCanvas").ActiveSelf(); }

    // A failed ASSERT in a helper returns from the helper alone; the test that called it carries
    // on, so look at the first failure reported.
    void OpenPanel() {
        TapObject(Named("GiftButton", "HomeCanvas"));
        ASSERT_TRUE(PanelOpen());
    }
    // Opens the box and runs on until every count-up is over and the open button is back.
    void OpenAndCount() {
        Tap("OpenBtn");
        ASSERT_TRUE(RunUntil([&] { return Active("OpenBtn"); }, 4.0)) << "the count-up never ended";
    }
    // The extra button's advertisement, watched to the end.
    void WatchExtraAd() {
        Tap("ExtraAdBtn");
        // Completing makes sense only with an advertisement up, hence the ASSERT before it.
        ASSERT_NE(E().services().Local()->CurrentAd(), nullptr) << "no advertisement came up";
        E().services().Local()->CompleteAd();
        // The open button is already showing when the advertisement starts. Without this frame the
        // wait below could end at once, before the extra count-up has begun.
        backend.RunFrame();
        ASSERT_TRUE(RunUntil([&] { return Active("OpenBtn"); }, 4.0)) << "no extra count-up";
    }
    // Opening and collecting use the same button, so this is only right after a count-up has
    // ended. The 0.5 s outlasts the 0.2 s that the box waits before it closes.
    void Collect() {
        Tap("OpenBtn");
        backend.RunSeconds(0.5);
    }
    // Puts a daily reward in the box directly, without going through the daily panel. The day
    // picks the amount: in these tests day 1 is 50 diamonds, day 2 is 100, day 3 is 300, day 4 is
    // 5 keys, and day 7 is 500 diamonds with 20 keys.
    void StoreDailyReward(int day) {
        Prefs().Set(StoredKeys::Reward, 1);
        Prefs().Set(StoredKeys::LastRewardDay, day);
    }
    // A key that was never stored reads as 0, the same as one that was cleared.
    int Stored(std::string_view key) { return Prefs().GetInt(key, 0); }
};

TEST_F(HomeGiftTest, DailyRewardComesBeforeStoredGiftsAndLeavesThemWaiting) {
    // The gifts are a stack: kind 3, pushed last, is the one on top.
    for (int kind : {1, 2, 3}) Util::PlusGift(kind);
    StoreDailyReward(2);
    LoadHome();
    OpenPanel();
    EXPECT_TRUE(Active("AllGiftPanel"));
    EXPECT_FALSE(Active("NoGiftPanel"));
    EXPECT_FALSE(Active("CloseBtn"));
    OpenAndCount();
    EXPECT_EQ(RewardSprite(), "Button/diamond 1");
    EXPECT_EQ(Text("DiamondText"), "100");
    Collect();
    EXPECT_FALSE(PanelOpen());
    // The daily reward has its own flag, so collecting it clears that flag and leaves the count of
    // stored gifts at 3.
    EXPECT_EQ(Stored(StoredKeys::Reward.name), 0);
    EXPECT_EQ(Stored(StoredKeys::AvailGift.name), 3);
    EXPECT_EQ(Util::GetDiamond(), 100);

    OpenPanel();
    OpenAndCount();
    EXPECT_EQ(RewardSprite(), "Button/chavi 1") << "the top stored gift, kind 3";
    EXPECT_EQ(Text("KeyText"), "7");
}

TEST_F(HomeGiftTest, DecliningTheDailyRewardKeepsItWaiting) {
    // A gift waits underneath, so the second opening also shows that the declined reward is still
    // the one offered first.
    Util::PlusGift(2);
    StoreDailyReward(1);
    LoadHome();
    OpenPanel();
    // Declining is possible only before the box is opened; the button goes away once the reward is
    // being shown.
    Tap("NoThanksBtn");
    EXPECT_FALSE(PanelOpen());
    EXPECT_EQ(Stored(StoredKeys::Reward.name), 1);
    EXPECT_EQ(Stored(StoredKeys::AvailGift.name), 1);

    OpenPanel();
    OpenAndCount();
    EXPECT_EQ(Text("DiamondText"), "50");
    EXPECT_EQ(Text("KeyText"), "0");
    EXPECT_EQ(Util::GetDiamond(), 0) << "declining granted nothing";
}

// The multiplier on the button applies to the diamonds only: x4 turns 500 into 2000, while the 20
// keys are merely doubled to 40.
TEST_F(HomeGiftTest, DaySevenMixedRewardOffersTheExtraOnceAndGrantsItMultiplied) {
    StoreDailyReward(7);
    LoadHome();
    OpenPanel();
    Tap("OpenBtn");
    EXPECT_EQ(RewardSprite(), "Button/Mix");
    EXPECT_EQ(Text("ExtraBtnText"), "Extra x4");
    EXPECT_EQ(Text("BtnText"), "Collect");
    EXPECT_FALSE(Active("NoThanksBtn"));
    // Stops in the middle of the count-up, because the flying pictures are active only while the
    // numbers run. The extra offer must still be hidden at this point.
    ASSERT_TRUE(RunUntil([&] { return Active("DiamondAnimImage"); }, 1.5));
    EXPECT_TRUE(Active("KeyAnimImage"));
    EXPECT_FALSE(Active("ExtraAdBtn"));
    ASSERT_TRUE(RunUntil([&] { return Active("OpenBtn"); }, 3.0));
    EXPECT_EQ(Text("DiamondText"), "500");
    EXPECT_EQ(Text("KeyText"), "20");
    EXPECT_TRUE(Active("ExtraAdBtn"));

    WatchExtraAd();
    EXPECT_EQ(Text("DiamondText"), "2000");
    EXPECT_EQ(Text("KeyText"), "40");
    EXPECT_FALSE(Active("ExtraAdBtn")) << "the extra reward is offered once per gift";
    Collect();
    EXPECT_EQ(Util::GetDiamond(), 2000);
    EXPECT_EQ(Util::GetKey(), 40);
}

// With no diamonds in the reward the key count-up is the last one, so it has to bring the buttons
// back itself. The extra here is x2, taking 5 keys to 10.
TEST_F(HomeGiftTest, DayFourKeyRewardEndsWithTheKeyCountUp) {
    StoreDailyReward(4);
    LoadHome();
    OpenPanel();
    Tap("OpenBtn");
    EXPECT_EQ(RewardSprite(), "Button/chavi 1");
    EXPECT_EQ(Text("ExtraBtnText"), "Extra x2");
    // One second of opening, then five key steps of a frame each: long before 2.5 s.
    ASSERT_TRUE(RunUntil([&] { return Active("OpenBtn"); }, 1.3));
    EXPECT_EQ(Text("KeyText"), "5");
    EXPECT_EQ(Text("DiamondText"), "0");
    EXPECT_FALSE(Active("KeyAnimImage"));
    EXPECT_TRUE(Active("ExtraAdBtn"));

    WatchExtraAd();
    EXPECT_EQ(Text("KeyText"), "10");
    Collect();
    EXPECT_EQ(Util::GetKey(), 10);
    EXPECT_EQ(Util::GetDiamond(), 0);
}

// An achievement gift carries its own amounts, 250 and 5, where the numbered kinds have fixed
// ones. It lies above the kind 1 gift, so collecting it must leave a count of 1 with kind 1 on
// top.
TEST_F(HomeGiftTest, AchievementGiftShowsItsAmountsAndPopsTheStackEvenWithADailyReward) {
    Util::PlusGift(1);
    Util::AchievementPlusGift(250, 5);
    LoadHome();
    OpenPanel();
    OpenAndCount();
    EXPECT_EQ(RewardSprite(), "Button/Mix");
    EXPECT_EQ(Text("DiamondText"), "250");
    EXPECT_EQ(Text("KeyText"), "5");
    Collect();
    EXPECT_EQ(Stored(StoredKeys::AvailGift.name), 1);
    EXPECT_EQ(Util::GetGiftType(), 1);

    // The daily reward is claimed later in the same visit: it leaves the stack alone.
    StoreDailyReward(3);
    // The home screen is not loaded again, so this opening has to read the stored reward afresh.
    OpenPanel();
    OpenAndCount();
    EXPECT_EQ(Text("DiamondText"), "300");
    Collect();
    EXPECT_EQ(Stored(StoredKeys::Reward.name), 0);
    EXPECT_EQ(Stored(StoredKeys::AvailGift.name), 1);
    // 250 from the achievement and 300 from day 3.
    EXPECT_EQ(Util::GetDiamond(), 550);
}

TEST_F(HomeGiftTest, NoGiftViewEarnsAKindOneGiftThroughAnAdvertisement) {
    LoadHome();
    OpenPanel();
    EXPECT_FALSE(Active("AllGiftPanel"));
    EXPECT_TRUE(Active("NoGiftPanel"));
    EXPECT_TRUE(Active("CloseBtn"));
    Tap("GiftAdBtn");
    ASSERT_NE(E().services().Local()->CurrentAd(), nullptr);
    // Looked at while the advertisement is still up: the id says which request it was shown for.
    EXPECT_EQ(AdsManager::Instance->Ad_id, Marvolt::Skelda::AdRequest::HomeGiftForAd);
    E().services().Local()->CompleteAd();
    // Gives the completion a frame to be handled before the stored gift is read.
    backend.RunFrame();
    EXPECT_EQ(Stored(StoredKeys::AvailGift.name), 1);
    EXPECT_EQ(Util::GetGiftType(), 1);
    // Watching only puts the gift on the stack and shuts the panel. The player opens the box again
    // to get it, and kind 1 then counts up to 100 diamonds.
    EXPECT_FALSE(PanelOpen());

    OpenPanel();
    EXPECT_FALSE(Active("CloseBtn"));
    OpenAndCount();
    EXPECT_EQ(Text("DiamondText"), "100");
    EXPECT_EQ(RewardSprite(), "Button/diamond 1");
}

// The close sits on the card's top-right corner on every phone's shape: 16:9, 19.5:9, 20:9.
TEST_F(HomeGiftTest, CloseStaysOnTheCardOnTallScreens) {
    for (const engine::Screen screen :
         {engine::Screen{1080, 1920, 3.0f}, engine::Screen{1170, 2532, 3.0f},
          engine::Screen{1080, 2400, 2.625f}}) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        // Set before the scene is loaded, so the layout is made for this shape from the start.
        // Loading again on each pass also clears away what the last one did.
        E().SetScreen(screen);
        LoadHome();
        OpenPanel();
        const engine::Rect card = Gift("GiftCard").GetComponent<engine::UiRect>()->CanvasRect();
        const engine::Vec2 close =
            Gift("CloseBtn").GetComponent<engine::UiRect>()->CanvasRect().Center();
        EXPECT_TRUE(card.Contains(close)) << "the close at " << close.x << ", " << close.y;
        // Canvas y grows upwards, so the top edge is y + height. The 120 is in canvas units, not
        // screen pixels: on a card with y 100 and height 800 the centre must lie above 780.
        EXPECT_GT(close.y, card.y + card.height - 120.0f) << "the close is not at the card's top";
        EXPECT_GT(close.x, card.x + card.width - 120.0f) << "the close is not at the card's right";
        // A real tap at the end shows that the button can be reached there, not just that it lies
        // in the right place.
        Tap("CloseBtn");
        EXPECT_FALSE(PanelOpen());
    }
}

TEST_F(HomeGiftTest, ClosingTheNoGiftViewGrantsNothing) {
    LoadHome();
    OpenPanel();
    Tap("CloseBtn");
    EXPECT_FALSE(PanelOpen());
    EXPECT_EQ(Stored(StoredKeys::AvailGift.name), 0);
}

TEST_F(HomeGiftTest, CollectGrantsAtOnceAndRefreshesTheBalancesAfterItsWait) {
    Util::PlusGift(1);
    LoadHome();
    OpenPanel();
    OpenAndCount();
    // A reference and not a copy, so the checks below see the label change. It holds only as long
    // as this scene is not loaded again.
    const std::string& total = Named("TotalDiamond").GetComponent<engine::UiText>()->text;
    Tap("OpenBtn");
    // The gift is granted and taken off the stack at the tap itself, so leaving during the wait
    // would lose nothing; only the display is late.
    EXPECT_EQ(Util::GetDiamond(), 100);
    EXPECT_EQ(Stored(StoredKeys::AvailGift.name), 0);
    EXPECT_EQ(total, "0") << "the home balances wait for the collect's 0.2 s";
    EXPECT_TRUE(PanelOpen());
    // With the button hidden during the wait, a second tap has nothing to collect.
    EXPECT_FALSE(Active("OpenBtn"));
    // Just past the 0.2 s wait.
    backend.RunSeconds(0.25);
    EXPECT_EQ(total, "100");
    EXPECT_FALSE(PanelOpen());
    // Closing also puts the caption and the counters back, ready for the next gift.
    EXPECT_EQ(Text("BtnText"), "Open");
    EXPECT_EQ(Text("DiamondText"), "0");
}

// A damaged stored slot has no kind the count-ups end on; the box must not trap the player.
TEST_F(HomeGiftTest, UnknownStoredKindStillLetsThePlayerCollect) {
    // Kind 9 stands for the damage: it is none of the kinds that the other tests give out.
    Util::PlusGift(9);
    LoadHome();
    OpenPanel();
    OpenAndCount();
    EXPECT_FALSE(Active("ExtraAdBtn"));
    Collect();
    EXPECT_FALSE(PanelOpen());
    // The unknown gift must leave the stack as well, or it would come up again at every opening
    // and block the gifts below it.
    EXPECT_EQ(Stored(StoredKeys::AvailGift.name), 0);
}

// Without the home screen's controller the box still works; each call out is a log line.
TEST_F(HomeGiftTest, BoxWithoutAHomeScreenLogsInsteadOfCalling) {
    // This scene holds the gift canvas alone. There is no home button to open it with, so the test
    // goes straight to the box without OpenPanel.
    E().RegisterScene(1, [](engine::Engine& e) {
        engine::SceneObject& canvas = scenes::MakeCanvas(e, "GiftCanvas", 0);
        scenes::BuildHomeGiftPanel(canvas);
    });
    Util::PlusGift(1);
    E().LoadSceneAsync(1);
    // The load is asynchronous, so the scene gets two frames to come up before it is tapped.
    backend.RunFrame();
    backend.RunFrame();
    // The test means something only while no home screen is registered, hence the ASSERT.
    ASSERT_EQ(Marvolt::Skelda::MainScreenManager::mainScreenManagerRef, nullptr);
    OpenAndCount();
    Collect();
    // The grant goes through the stored balance and does not depend on the home screen.
    EXPECT_EQ(Util::GetDiamond(), 100);
    EXPECT_GT(log.Count("GIftManager: no home screen for"), 0u);
}

class SettingsTest : public HomeTest {
protected:
    // Loads the scene afresh each time, so stored switches must be set before this call and
    // changes to scene objects made after it.
    void OpenSettings() {
        LoadHome();
        TapObject(Named("SettingButton", "HomeCanvas"));
        ASSERT_TRUE(Named("SettingCanvas").ActiveSelf());
    }
    std::string Sprite(const std::string& name) {
        return Named(name, "SettingCanvas").GetComponent<engine::UiImage>()->sprite;
    }
    std::string Text(const std::string& name) {
        return Named(name, "SettingCanvas").GetComponent<engine::UiText>()->text;
    }
    void Tap(const std::string& name) { TapObject(Named(name, "SettingCanvas")); }
};

TEST_F(SettingsTest, NewPlayerSeesBothSwitchesOn) {
    // The scene starts the icons elsewhere, so the panel's first showing is what sets them.
    LoadHome();
    Named("SoundIconImage", "SettingCanvas").GetComponent<engine::UiImage>()->sprite = "";
    Named("MusicIconImage", "SettingCanvas").GetComponent<engine::UiImage>()->sprite = "";
    // Tapped here and not through OpenSettings, which would load the scene again and undo the two
    // blanked icons.
    TapObject(Named("SettingButton", "HomeCanvas"));
    EXPECT_EQ(Sprite("SoundBgImage"), "shopItemImage/shopItem3");
    EXPECT_EQ(Sprite("MusicBgImage"), "shopItemImage/shopItem3");
    // Nothing was stored for either switch, so both pictures come from the defaults.
    EXPECT_EQ(Sprite("SoundIconImage"), "Button/speaker");
    EXPECT_EQ(Sprite("MusicIconImage"), "Button/music-player");
    EXPECT_EQ(Text("SoundOnText"), "On");
    EXPECT_EQ(Text("MusicOnText"), "On");
}

// The switch is the background picture itself: one tap stores 0 and the next stores 1, and
// background, icon and caption must all follow the flag.
TEST_F(SettingsTest, SoundSwitchTogglesTheFlagAndItsPictures) {
    OpenSettings();
    Tap("SoundBgImage");
    EXPECT_EQ(Prefs().Get(StoredKeys::Sound), 0);
    EXPECT_EQ(Sprite("SoundBgImage"), "SettingItemImage/DeActiveShopItem");
    EXPECT_EQ(Sprite("SoundIconImage"), "Button/speaker 1");
    EXPECT_EQ(Text("SoundOnText"), "Off");
    Tap("SoundBgImage");
    EXPECT_EQ(Prefs().Get(StoredKeys::Sound), 1);
    EXPECT_EQ(Sprite("SoundIconImage"), "Button/speaker");
    EXPECT_EQ(Text("SoundOnText"), "On");
}

// Only exactly 1 means on, not any value other than zero. A stored 7 therefore shows as off, and
// the tap turns it to 1 and not to 0.
TEST_F(SettingsTest, AnyStoredSoundOtherThanOneCountsAsOffAndTurnsOn) {
    Prefs().Set(StoredKeys::Sound, 7);
    OpenSettings();
    EXPECT_EQ(Text("SoundOnText"), "Off");
    Tap("SoundBgImage");
    EXPECT_EQ(Prefs().Get(StoredKeys::Sound), 1);
}

TEST_F(SettingsTest, MusicOffKeepsTheIconItHad) {
    OpenSettings();
    // A made-up name shows whether the icon is written at all. Unlike the sound switch, turning
    // music off changes only the background and the caption; turning it on sets the icon again.
    Named("MusicIconImage", "SettingCanvas").GetComponent<engine::UiImage>()->sprite = "mark";
    Tap("MusicBgImage");
    EXPECT_EQ(Prefs().Get(StoredKeys::Music), 0);
    EXPECT_EQ(Sprite("MusicBgImage"), "SettingItemImage/DeActiveShopItem");
    EXPECT_EQ(Sprite("MusicIconImage"), "mark");
    EXPECT_EQ(Text("MusicOnText"), "Off");
    Tap("MusicBgImage");
    EXPECT_EQ(Sprite("MusicIconImage"), "Button/music-player");
    EXPECT_EQ(Text("MusicOnText"), "On");
}

TEST_F(SettingsTest, ControlsRateHelpShopAndClose) {
    OpenSettings();
    Tap("RateUsBtn");
    EXPECT_EQ(E().services().Local()->ReviewRequests(), 1);
    Tap("HelpBtn");
    EXPECT_TRUE(Named("HelpPanel", "SettingCanvas").ActiveSelf());
    Tap("HelpCloseBtn");
    EXPECT_FALSE(Named("HelpPanel", "SettingCanvas").ActiveSelf());
    // The shop opens over the settings, so its own close is the one a finger reaches.
    Tap("KeyShopBtn");
    EXPECT_TRUE(Named("ShopCanvas").ActiveSelf());
    // The shop has a canvas of its own, which this fixture's Tap does not search.
    TapObject(Named("ShopCloseBtn", "ShopCanvas"));
    EXPECT_FALSE(Named("ShopCanvas").ActiveSelf());
    // Closing the shop must return the player to the settings, not to the home screen.
    EXPECT_TRUE(Named("SettingCanvas").ActiveSelf());
    Tap("SettingCloseBtn");
    EXPECT_FALSE(Named("SettingCanvas").ActiveSelf());
}

}  // namespace
