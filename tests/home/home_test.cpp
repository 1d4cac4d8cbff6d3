// Scenario tests of the home screen: the real scenes on the headless backend at 1/60 s, a clock
// the tests set, and a player who taps controls and comes back from the levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "home/level_unlock_script.h"
#include "home/main_screen_manager.h"
#include "home_fixture.h"
#include "platform/datetime.h"
#include "platform/local_services.h"
#include "platform/ui.h"
#include "progress/game_service_names.h"
#include "progress/levels.h"
#include "progress/stored_keys.h"
#include "progress/util.h"
#include "scenes/controls.h"
#include "scenes/home_panels.h"

namespace {

using engine::DateTime;
using engine::TimeSpan;
using Marvolt::Skelda::MainScreenManager;
using Marvolt::Skelda::Util;
namespace Keys = Marvolt::Skelda::StoredKeys;

// A whole second, because stored times drop fractions. Expected strings such as kStart plus three
// hours can then be compared exactly.
const DateTime kStart = *DateTime::FromParts(2024, 5, 20, 12, 0, 0);

class HomeTest : public hometest::HomeFixture {
protected:
    void SetUp() override {
        engine::Clock::Set(kStart);
        // The daily reward was just claimed, so its panel stays shut unless a test wants it.
        Prefs().Set(Keys::LastRewardTime, kStart.ToString());
    }

    // Loads the home screen and runs its first frame.
    void OpenHome() {
        // Home is scene 0, and levels 1 to 13 use their own number as scene index.
        LoadHome();
        ASSERT_EQ(E().ActiveSceneIndex(), 0);
    }

    // Level numbers start at 1 but card elements are indexed from 0, so Card("LevelUnlock", 5)
    // gives "LevelUnlock[4]".
    static std::string Card(const std::string& element, int level) {
        return element + "[" + std::to_string(level - 1) + "]";
    }

    // Opens a level from its card, lets the level load, and comes back home.
    void PlayAndReturn(int level) {
        TapControl("MainScreenManager.OpenLevel(" + std::to_string(level) + ")");
        backend.RunFrame();
        ASSERT_EQ(E().ActiveSceneIndex(), level);
        OpenHome();
    }

    void Lock(int level, DateTime until) {
        Prefs().Set(Keys::Unlock(level), 0);
        Prefs().Set(Keys::LevelLockTime(level), until.ToString());
    }

    void TapAt(engine::Vec2 screen) {
        backend.Press(screen);
        backend.RunFrame();
        backend.Release();
        backend.RunFrame();
    }
    int Int(std::string_view key, int fallback = 0) { return Prefs().GetInt(key, fallback); }
    const engine::Toast* LastToast() {
        const auto& toasts = E().services().Local()->Toasts();
        return toasts.empty() ? nullptr : &toasts.back();
    }
};

// --- Indicators, balances, back key -------------------------------------------------------

TEST_F(HomeTest, ShopDotNeedsMoreThanOneHundredDiamonds) {
    for (const int diamonds : {100, 101}) {
        SCOPED_TRACE(diamonds);
        Prefs().Set(Keys::Diamond, diamonds);
        OpenHome();
        const bool on = diamonds > 100;
        EXPECT_EQ(Active("ShopRedDotImage"), on);
        EXPECT_EQ(Named("ShopIconImage").GetComponent<engine::Animator>()->GetBool("openshop"), on);
        EXPECT_EQ(Text("TotalDiamond"), std::to_string(diamonds));
    }
}

TEST_F(HomeTest, GiftDotShowsWhileAGiftWaits) {
    for (const int waiting : {0, -1, 1}) {
        SCOPED_TRACE(waiting);
        Prefs().Set(Keys::AvailGift, waiting);
        OpenHome();
        EXPECT_EQ(Active("RedDotImage"), waiting >= 1);
        EXPECT_EQ(Named("GiftIconImage").GetComponent<engine::Animator>()->GetBool("opengift"),
                  waiting >= 1);
    }
}

// Every panel the home screen builds takes the back key from the exit question: the key closes
// it, and only with none open does it ask about quitting.
TEST_F(HomeTest, BackKeyClosesEachPanelAndAsksBeforeQuittingOnlyWithNoneOpen) {
    OpenHome();
    for (const scenes::HomePanel& panel : scenes::kHomePanels) {
        SCOPED_TRACE(panel.name);
        panel.open(Home());
        ASSERT_TRUE(Active(panel.name));
        EXPECT_TRUE(Home().AnyPanelOpen());
        backend.Back();
        backend.RunFrame();
        EXPECT_FALSE(Active(panel.name));
        EXPECT_FALSE(Home().AnyPanelOpen());
        EXPECT_EQ(E().services().Local()->CurrentAlert(), nullptr);
    }
    backend.Back();
    backend.RunFrame();
    const engine::Alert* alert = E().services().Local()->CurrentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Exit App");
    EXPECT_EQ(alert->message, "Do you want to exit?");
    EXPECT_EQ(alert->buttons[0], "Yes");
    EXPECT_EQ(alert->buttons[1], "No");
    ASSERT_TRUE(E().services().Local()->AnswerAlert(1));
    backend.RunFrames(2);
    EXPECT_FALSE(E().QuitRequested());
    backend.Back();
    backend.RunFrame();
    ASSERT_TRUE(E().services().Local()->AnswerAlert(0));
    backend.RunFrame();
    EXPECT_TRUE(E().QuitRequested());
}

// A panel made beside the list would be unknown to the back key and the calm moments: every
// canvas over the home screen's own is one of the list's, held by its field.
TEST_F(HomeTest, EveryCanvasOverTheHomeScreenIsAListedPanel) {
    OpenHome();
    std::vector<std::string> unlisted;
    for (const engine::UiCanvas* canvas : E().ui().Canvases()) {
        const engine::SceneObject& o = canvas->Object();
        if (o.Name() == "HomeCanvas") continue;
        const auto listed =
            std::find_if(scenes::kHomePanels.begin(), scenes::kHomePanels.end(),
                         [&](const scenes::HomePanel& panel) { return Home().*panel.field == &o; });
        if (listed == scenes::kHomePanels.end() || o.Name() != listed->name) {
            unlisted.push_back(o.Name());
        }
    }
    EXPECT_EQ(unlisted, std::vector<std::string>{});
}

// Each press of the back key closes what is drawn on top, a window inside a panel before the
// panel; only then does it ask about quitting.
TEST_F(HomeTest, BackClosesTheTopmostOpenPanelFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> opens;   // controls tapped, in order
        std::vector<std::string> closes;  // what each back key closes, topmost first
    };
    const Case cases[] = {
        {"settings", {"MainScreenManager.OpenSetting(true)"}, {"SettingCanvas"}},
        {"help in settings",
         {"MainScreenManager.OpenSetting(true)", "SettingManager.Help(true)"},
         {"HelpPanel", "SettingCanvas"}},
        {"shop", {"MainScreenManager.OpenShop(true)"}, {"ShopCanvas"}},
        {"gift box, none waiting", {"MainScreenManager.OpenGift(true)"}, {"GiftCanvas"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenHome();
        for (const std::string& control : c.opens) ASSERT_TRUE(TapControl(control));
        for (const std::string& panel : c.closes) {
            ASSERT_TRUE(Active(panel));
            backend.Back();
            backend.RunFrame();
            EXPECT_FALSE(Active(panel));
            EXPECT_EQ(E().services().Local()->CurrentAlert(), nullptr);
        }
        EXPECT_FALSE(Named("MainScreenManager").GetComponent<MainScreenManager>()->AnyPanelOpen());
    }
    // A panel opened over another (the shop from the level unlock panel) goes first.
    OpenHome();
    Named("LevelUnlockCanvas").SetActive(true);
    Named("ShopCanvas").SetActive(true);
    backend.Back();
    backend.RunFrame();
    EXPECT_FALSE(Active("ShopCanvas"));
    EXPECT_TRUE(Active("LevelUnlockCanvas"));
}

// A gift being opened has no close control: the back key waits for it, and asks nothing.
TEST_F(HomeTest, BackLeavesAGiftBeingOpenedAlone) {
    Prefs().Set(Keys::AvailGift, 1);
    OpenHome();
    ASSERT_TRUE(TapControl("MainScreenManager.OpenGift(true)"));
    ASSERT_FALSE(Active("CloseBtn"));
    backend.Back();
    backend.RunFrame();
    EXPECT_TRUE(Active("GiftCanvas"));
    EXPECT_EQ(E().services().Local()->CurrentAlert(), nullptr);
}

// Small pictures, big enough targets: a touch a little outside a control's picture (inside 48
// CSS pixels on a 360-pixel-wide phone) still reaches it, and one anywhere on a locked card
// reaches its Unlock.
TEST_F(HomeTest, TouchTargetsReachBeyondSmallPictures) {
    Lock(2, kStart + TimeSpan::FromHours(5));
    OpenHome();
    ASSERT_TRUE(Active("LevelUnlock[1]"));
    // The card's top-left corner, far from its Unlock pill at the bottom.
    const auto* card = Named("LevelUnlock[1]").GetComponent<engine::UiRect>();
    const engine::Rect r = card->CanvasRect();
    TapAt(card->Canvas()->CanvasToScreen({r.x + 6.0f, r.y + r.height - 6.0f}));
    EXPECT_TRUE(Active("LevelUnlockCanvas"));
    EXPECT_EQ(Int(Keys::LevelIndex.name), 2);
    backend.Back();
    backend.RunFrame();
    ASSERT_FALSE(Active("LevelUnlockCanvas"));

    // Just past the edge of the gear's and the settings close control's pictures.
    for (const char* control : {"SettingButton", "SettingCloseBtn"}) {
        SCOPED_TRACE(control);
        const auto* rect = Named(control).GetComponent<engine::UiRect>();
        const engine::Rect at = rect->CanvasRect();
        ASSERT_LT(at.width, engine::kMinimumTouch);
        const engine::Vec2 past{at.x + at.width * 0.5f, at.y - 4.0f};
        const bool wasOpen = Active("SettingCanvas");
        TapAt(rect->Canvas()->CanvasToScreen(past));
        EXPECT_NE(Active("SettingCanvas"), wasOpen);
    }
}

TEST_F(HomeTest, StoredSensitivityIsShownWithoutAWriteAndEachMoveIsStored) {
    auto memory = std::make_unique<engine::MemoryPrefBackend>(
        engine::PrefSnapshot{{std::string(Keys::SwipeSensibility.name), 0.8f},
                             {std::string(Keys::LastRewardTime.name), kStart.ToString()}});
    engine::MemoryPrefBackend& disk = *memory;
    Prefs().Open(std::move(memory));
    OpenHome();
    auto& bar = *Named("swipeSensibility").GetComponent<engine::UiScrollBar>();
    EXPECT_FLOAT_EQ(bar.Value(), 0.8f);
    EXPECT_EQ(disk.Commits(), 0);

    const auto* rect = bar.Object().GetComponent<engine::UiRect>();
    const engine::Rect r = rect->CanvasRect();
    const auto at = [&](float fraction) {
        return rect->Canvas()->CanvasToScreen({r.x + r.width * fraction, r.Center().y});
    };
    backend.Press(at(0.25f));
    backend.RunFrame();
    EXPECT_NEAR(Prefs().Get(Keys::SwipeSensibility), 0.25f, 0.01f);
    const int afterPress = disk.Commits();
    EXPECT_GE(afterPress, 1);
    backend.Move(at(0.75f));
    backend.RunFrame();
    backend.Release();
    backend.RunFrame();
    EXPECT_NEAR(Prefs().Get(Keys::SwipeSensibility), 0.75f, 0.01f);
    EXPECT_GT(disk.Commits(), afterPress);
    EXPECT_FLOAT_EQ(std::get<float>(disk.Committed().at(std::string(Keys::SwipeSensibility.name))),
                    bar.Value());
}

// --- Panels and services -------------------------------------------------------------------

TEST_F(HomeTest, DailyRewardShowsAfterThreeSecondsAndHidesAtOnce) {
    OpenHome();
    Home().OpenDailyReward(true);
    // The two waits bracket the three-second delay: still closed after 2.9 s, open after 3.1 s.
    // Hiding takes no frame at all.
    backend.RunSeconds(2.9);
    EXPECT_FALSE(Active("DailyRewardCanvas"));
    backend.RunSeconds(0.2);
    EXPECT_TRUE(Active("DailyRewardCanvas"));
    Home().OpenDailyReward(false);
    EXPECT_FALSE(Active("DailyRewardCanvas"));
}

TEST_F(HomeTest, DueDailyRewardOpensThreeSecondsAfterArrival) {
    Prefs().Set(Keys::LastRewardTime, kStart.AddDays(-2).ToString());
    OpenHome();
    backend.RunSeconds(2.9);
    EXPECT_FALSE(Active("DailyRewardCanvas"));
    backend.RunSeconds(0.2);
    EXPECT_TRUE(Active("DailyRewardCanvas"));
}

TEST_F(HomeTest, GiftButtonOfAResultScreenOpensTheGiftBoxOnce) {
    Prefs().Set(Keys::OutGiftClick, 1);
    OpenHome();
    EXPECT_TRUE(Active("GiftCanvas"));
    EXPECT_EQ(Int(Keys::OutGiftClick.name), 0);
    OpenHome();
    EXPECT_FALSE(Active("GiftCanvas"));
}

TEST_F(HomeTest, LeaderboardBeforeSignInStartsTheSignInAndShowsNothing) {
    // Must be set before the home screen loads, because arriving there starts a sign-in by itself.
    E().services().Local()->SetSignInSucceeds(false);
    OpenHome();
    ASSERT_TRUE(backend.RunUntil([&] { return log.Count("sign-in failed") > 0; }, 5.0));
    // Drops the messages of the first attempt, so the single "signing in" line counted below
    // belongs to the tap.
    log.Clear();
    TapControl("MainScreenManager.ShowLeaderBoardUi()");
    EXPECT_EQ(E().services().Local()->OpenScreen(), engine::ServiceScreen::None);
    EXPECT_EQ(log.Count("game services: signing in"), 1u);

    // The attempt started by the tap is still running and now succeeds without another tap. After
    // that the achievements control opens its screen.
    E().services().Local()->SetSignInSucceeds(true);
    ASSERT_TRUE(backend.RunUntil([&] { return E().services().IsSignedIn(); }, 5.0));
    TapControl("MainScreenManager.ShowAchievementUi()");
    EXPECT_EQ(E().services().Local()->OpenScreen(), engine::ServiceScreen::Achievements);
}

// --- Level cards and locks -----------------------------------------------------------------

TEST_F(HomeTest, CardsShowEachLevelsRecord) {
    Prefs().Set(Keys::MaxBase(3), 2);
    Prefs().Set(Keys::BestScore(3), 345);
    Prefs().Set(Keys::LevelPlayCounter(3), 2);
    OpenHome();
    for (int n = 1; n <= Marvolt::Skelda::kLevelCount; ++n) {
        SCOPED_TRACE(n);
        const bool played = n == 3;
        EXPECT_EQ(Sprite(Card("LevelBaseImage", n)), played ? "2star" : "0star");
        EXPECT_EQ(Sprite(Card("LevelLifeImage", n)), played ? "Button/heart2" : "Button/heart0");
        EXPECT_EQ(Text(Card("LevelBestScore", n)), played ? "345" : "0");
        EXPECT_FALSE(Active(Card("LevelUnlock", n)));
    }
}

TEST_F(HomeTest, ThirdPlayLocksTheLevelForThreeHours) {
    OpenHome();
    PlayAndReturn(5);
    PlayAndReturn(5);
    EXPECT_EQ(Sprite(Card("LevelLifeImage", 5)), "Button/heart2");
    EXPECT_FALSE(Active(Card("LevelUnlock", 5)));

    // The lock comes with the level check of the frame that asked for the level.
    TapControl("MainScreenManager.OpenLevel(5)");
    EXPECT_EQ(Int(Keys::Unlock(5).name, 1), 0);
    EXPECT_EQ(Int(Keys::LevelPlayCounter(5).name), 0);
    EXPECT_EQ(Prefs().Get(Keys::LevelLockTime(5)), kStart.AddHours(3).ToString());
    backend.RunFrame();
    EXPECT_EQ(E().ActiveSceneIndex(), 5);

    OpenHome();
    EXPECT_TRUE(Active(Card("LevelUnlock", 5)));
    engine::Clock::Advance(TimeSpan::FromSeconds(1));
    backend.RunFrame();
    EXPECT_EQ(Text(Card("RemainingTime", 5)), "02 : 59 : 59");
}

// The clock's now has its fraction of a second; the stored end has whole seconds only, so a
// lock made part-way through a second counts down from just below three hours.
TEST_F(HomeTest, ALockMadeMidSecondStartsJustBelowThreeHours) {
    engine::Clock::Set(kStart.AddMicroseconds(400000));
    Prefs().Set(Keys::LevelPlayCounter(5), 3);
    OpenHome();
    EXPECT_EQ(Int(Keys::Unlock(5).name, 1), 0);
    EXPECT_EQ(Prefs().Get(Keys::LevelLockTime(5)), kStart.AddHours(3).ToString());
    EXPECT_EQ(Text(Card("RemainingTime", 5)), "02 : 59 : 59");
}

TEST_F(HomeTest, SecondOpenLevelOfAVisitIsIgnored) {
    OpenHome();
    engine::UiButton* play = ivorela::FindActiveControl(E(), "MainScreenManager.OpenLevel(2)");
    ASSERT_NE(play, nullptr);
    play->Click();
    play->Click();
    Home().OpenLevel(7);
    EXPECT_EQ(Int(Keys::LevelPlayCounter(2).name), 1);
    EXPECT_EQ(Int(Keys::LevelPlayCounter(7).name), 0);
    EXPECT_EQ(Int(Keys::LevelIndex.name), 2);
    EXPECT_EQ(E().PendingSceneIndex(), 2);
}

TEST_F(HomeTest, OpenLevelRefusesANumberThatIsNoLevel) {
    OpenHome();
    for (const int n : {0, Marvolt::Skelda::kLevelCount + 1}) Home().OpenLevel(n);
    EXPECT_FALSE(Prefs().HasKey("0_LevelPlayCounter"));
    EXPECT_EQ(E().PendingSceneIndex(), -1);
    Home().OpenLevel(4);  // the refused calls did not use up the visit's one load
    EXPECT_EQ(E().PendingSceneIndex(), 4);
}

TEST_F(HomeTest, CountdownText) {
    OpenHome();
    struct Case {
        int64_t secondsLeft;
        const char* text;
    };
    for (const Case c :
         {Case{2 * 3600 + 5 * 60 + 9, "02 : 05 : 09"}, Case{3 * 3600, "03 : 00 : 00"},
          // Further ahead than any lock the game makes: three hours from now.
          Case{10 * 3600, "03 : 00 : 00"}, Case{59, "00 : 00 : 59"}, Case{0, "00 : 00 : 00"}}) {
        SCOPED_TRACE(c.text);
        Lock(6, kStart.AddSeconds(c.secondsLeft));
        EXPECT_EQ(Util::GetLevelUnlockTime(6), c.text);
        EXPECT_EQ(Int(Keys::Unlock(6).name, 1), 0);
    }
}

// On the last level no card redraw follows the countdown's end in the same frame, so the overlay
// stays for that frame and goes with the next.
TEST_F(HomeTest, LockEndsWhenTheCountdownPassesZero) {
    const int last = Marvolt::Skelda::kLevelCount;
    Lock(last, kStart.AddSeconds(2));
    OpenHome();
    EXPECT_TRUE(Active(Card("LevelUnlock", last)));
    EXPECT_EQ(Text(Card("RemainingTime", last)), "00 : 00 : 02");
    engine::Clock::Advance(TimeSpan::FromSeconds(3));
    backend.RunFrame();
    EXPECT_EQ(Text(Card("RemainingTime", last)), "00:00:00");
    EXPECT_EQ(Int(Keys::Unlock(last).name, 1), 1);
    EXPECT_TRUE(Active(Card("LevelUnlock", last)));
    backend.RunFrame();
    EXPECT_FALSE(Active(Card("LevelUnlock", last)));
}

TEST_F(HomeTest, UnreadableLockTimeEndsTheLock) {
    Prefs().Set(Keys::Unlock(8), 0);
    Prefs().Set(Keys::LevelLockTime(8), "soon");
    OpenHome();
    backend.RunFrame();
    EXPECT_EQ(Int(Keys::Unlock(8).name, 1), 1);
    EXPECT_FALSE(Active(Card("LevelUnlock", 8)));
}

// A stored end further ahead than the game ever sets counts as the longest the game sets, from
// now, so it ends: three hours for a lock, 60 days (the longest option) for a purchase.
TEST_F(HomeTest, AFarFutureEndCountsAsTheLongestPeriodFromNow) {
    Lock(6, DateTime::Parse("9999-12-31 23:59:59").value());
    Prefs().Set(Keys::LevelPlayCounter(7), 3);
    Prefs().Set(Keys::LevelBuy(7), 1);
    Prefs().Set(Keys::LevelLockTime(7), "9999-12-31 23:59:59");
    OpenHome();
    EXPECT_EQ(Text(Card("RemainingTime", 6)), "03 : 00 : 00");
    EXPECT_EQ(Prefs().Get(Keys::LevelLockTime(6)), kStart.AddHours(3).ToString());
    EXPECT_EQ(Prefs().Get(Keys::LevelLockTime(7)), kStart.AddDays(60).ToString());
    EXPECT_FALSE(Active(Card("LevelUnlock", 7)));

    engine::Clock::Set(kStart.AddHours(3).AddSeconds(1));
    backend.RunFrames(2);
    EXPECT_EQ(Int(Keys::Unlock(6).name, 0), 1) << "the lock ends";
    engine::Clock::Set(kStart.AddDays(60).AddSeconds(1));
    backend.RunFrame();
    EXPECT_EQ(Int(Keys::LevelBuy(7).name, 1), 0) << "the purchase ends";
    EXPECT_TRUE(Active(Card("LevelUnlock", 7)));
}

TEST_F(HomeTest, LockEndingWithThreePlaysLocksAgainAtOnce) {
    Lock(9, kStart.AddSeconds(1));
    Prefs().Set(Keys::LevelPlayCounter(9), 3);
    OpenHome();
    engine::Clock::Advance(TimeSpan::FromSeconds(2));
    backend.RunFrames(2);
    EXPECT_EQ(Int(Keys::Unlock(9).name, 1), 0);
    EXPECT_EQ(Int(Keys::LevelPlayCounter(9).name), 0);
    EXPECT_EQ(Prefs().Get(Keys::LevelLockTime(9)), kStart.AddSeconds(2).AddHours(3).ToString());
}

// --- Buying a level ------------------------------------------------------------------------

TEST_F(HomeTest, BoughtLevelPlaysFreelyThenLocksForThreeHours) {
    Lock(4, kStart.AddHours(2));
    Prefs().Set(Keys::Diamond, 1001);
    OpenHome();
    TapControl("MainScreenManager.UnlockLevel(4)");
    EXPECT_TRUE(Active("LevelUnlockCanvas"));
    TapControl("LevelUnlockScript.UnlockLevelByDIamond(2)");  // 1000 diamonds for 3 days
    EXPECT_EQ(Util::GetDiamond(), 1);
    EXPECT_FALSE(Active("LevelUnlockCanvas"));
    EXPECT_FALSE(Active(Card("LevelUnlock", 4)));
    ASSERT_NE(LastToast(), nullptr);
    EXPECT_EQ(LastToast()->text, "Level Unlock Success For 3 Days");
    EXPECT_EQ(LastToast()->length, engine::ToastLength::Long);
    EXPECT_EQ(Int(Keys::LevelBuy(4).name), 1);

    for (int play = 0; play < 4; ++play) PlayAndReturn(4);
    EXPECT_FALSE(Active(Card("LevelUnlock", 4)));
    EXPECT_EQ(Int(Keys::LevelPlayCounter(4).name), 4);

    engine::Clock::Set(kStart.AddDays(3).AddSeconds(1));
    backend.RunFrame();
    EXPECT_EQ(Int(Keys::Unlock(4).name, 1), 0);
    EXPECT_EQ(Int(Keys::LevelBuy(4).name), 0);
    EXPECT_EQ(Int(Keys::LevelPlayCounter(4).name), 4);
    EXPECT_EQ(Prefs().Get(Keys::LevelLockTime(4)),
              kStart.AddDays(3).AddSeconds(1).AddHours(3).ToString());
    EXPECT_TRUE(Active(Card("LevelUnlock", 4)));
}

// A paid purchase shows the new balances on the home screen at once, as a shop purchase does;
// nothing else refreshes them while the player stays on the level list.
TEST_F(HomeTest, PaidPurchaseShowsTheStoredBalancesAtOnce) {
    struct Case {
        int option;
        int diamonds, keys;          // before
        int leftDiamonds, leftKeys;  // stored and shown after
    };
    for (const Case c : {Case{3, 2500, 40, 500, 40}, Case{6, 8500, 350, 500, 50}}) {
        SCOPED_TRACE(c.option);
        Lock(2, kStart.AddHours(1));
        Prefs().Set(Keys::Diamond, c.diamonds);
        Prefs().Set(Keys::Key, c.keys);
        OpenHome();
        ASSERT_EQ(Text("TotalDiamond"), std::to_string(c.diamonds));
        TapControl("MainScreenManager.UnlockLevel(2)");
        TapControl("LevelUnlockScript.UnlockLevelByDIamond(" + std::to_string(c.option) + ")");
        ASSERT_EQ(Int(Keys::LevelBuy(2).name), 1);
        EXPECT_EQ(Util::GetDiamond(), c.leftDiamonds);
        EXPECT_EQ(Text("TotalDiamond"), std::to_string(c.leftDiamonds));
        EXPECT_EQ(Text("TotalKey"), std::to_string(c.leftKeys));
        Prefs().Set(Keys::LevelBuy(2), 0);
    }
}

// The buying panel names the level it buys, shows the balances, and greys exactly the options
// that the purchase would refuse (the balances must exceed the price).
TEST_F(HomeTest, BuyingPanelNamesTheLevelAndGreysWhatCannotBePaid) {
    struct Case {
        int diamonds, keys;
        int option;
        bool payable;
    };
    for (const Case c : {Case{500, 0, 1, false}, Case{501, 0, 1, true}, Case{501, 0, 2, false},
                         Case{8001, 300, 6, false}, Case{8001, 301, 6, true}}) {
        SCOPED_TRACE(std::to_string(c.diamonds) + " " + std::to_string(c.option));
        Lock(2, kStart.AddHours(1));
        Prefs().Set(Keys::LevelBuy(2), 0);
        Prefs().Set(Keys::Diamond, c.diamonds);
        Prefs().Set(Keys::Key, c.keys);
        OpenHome();
        TapControl("MainScreenManager.UnlockLevel(2)");
        EXPECT_EQ(Text("LevelUnlockLevelText"), "Level 2: " + Util::CurrectLevelName[2]);
        EXPECT_EQ(Text("LevelUnlockDiamondText"), std::to_string(c.diamonds));
        EXPECT_EQ(Text("LevelUnlockKeyText"), std::to_string(c.keys));
        const std::string option = "UnlockOption[" + std::to_string(c.option) + "]";
        const bool greyed =
            !(Named(option).GetComponent<engine::UiImage>()->color == engine::Color{});
        EXPECT_EQ(greyed, !c.payable);
        TapControl("LevelUnlockScript.UnlockLevelByDIamond(" + std::to_string(c.option) + ")");
        EXPECT_EQ(Int(Keys::LevelBuy(2).name), c.payable ? 1 : 0);
        Home().OpenShop(false);
    }
}

// The badge over a card's plays picture shows only during a bought period.
TEST_F(HomeTest, BoughtBadgeShowsOnlyWhileTheLevelIsBought) {
    Prefs().Set(Keys::LevelBuy(3), 1);
    Prefs().Set(Keys::LevelLockTime(3), kStart.AddDays(2).ToString());
    Lock(4, kStart.AddHours(1));
    OpenHome();
    backend.RunFrame();
    EXPECT_FALSE(Active(Card("LevelBoughtBadge", 1)));
    EXPECT_TRUE(Active(Card("LevelBoughtBadge", 3)));
    EXPECT_FALSE(Active(Card("LevelBoughtBadge", 4)));
    engine::Clock::Set(kStart.AddDays(2).AddSeconds(1));
    backend.RunFrames(2);
    EXPECT_TRUE(Active(Card("LevelUnlock", 3)));
    EXPECT_FALSE(Active(Card("LevelBoughtBadge", 3)));
}

TEST_F(HomeTest, PriceMustBeExceeded) {
    Lock(2, kStart.AddHours(1));
    Prefs().Set(Keys::Diamond, 500);
    OpenHome();
    TapControl("MainScreenManager.UnlockLevel(2)");
    TapControl("LevelUnlockScript.UnlockLevelByDIamond(1)");  // 500 diamonds
    EXPECT_EQ(Util::GetDiamond(), 500);
    EXPECT_EQ(Int(Keys::Unlock(2).name, 1), 0);
    ASSERT_NE(LastToast(), nullptr);
    EXPECT_EQ(LastToast()->text, "insufficient Diamond");
    EXPECT_EQ(LastToast()->length, engine::ToastLength::Short);
    EXPECT_TRUE(Active("ShopCanvas"));
    EXPECT_FALSE(Active("LevelUnlockCanvas"));

    Home().OpenShop(false);
    Prefs().Set(Keys::Diamond, 501);
    TapControl("MainScreenManager.UnlockLevel(2)");
    TapControl("LevelUnlockScript.UnlockLevelByDIamond(1)");
    EXPECT_EQ(Util::GetDiamond(), 1);
    EXPECT_EQ(Int(Keys::Unlock(2).name, 1), 1);
    EXPECT_EQ(LastToast()->text, "Level Unlock Success For 1 Days");
}

TEST_F(HomeTest, LastOptionAlsoNeedsMoreThanThreeHundredKeys) {
    Lock(3, kStart.AddHours(1));
    Prefs().Set(Keys::Diamond, 8001);
    Prefs().Set(Keys::Key, 300);
    OpenHome();
    Home().UnlockLevel(3);
    TapControl("LevelUnlockScript.UnlockLevelByDIamond(6)");
    EXPECT_EQ(Util::GetDiamond(), 8001);
    EXPECT_EQ(Util::GetKey(), 300);
    EXPECT_EQ(LastToast()->text, "insufficient Diamond");

    Home().OpenShop(false);
    Prefs().Set(Keys::Key, 301);
    Home().UnlockLevel(3);
    TapControl("LevelUnlockScript.UnlockLevelByDIamond(6)");
    EXPECT_EQ(Util::GetDiamond(), 1);
    EXPECT_EQ(Util::GetKey(), 1);
    EXPECT_EQ(LastToast()->text, "Level Unlock Success For 60 Days");
}

TEST_F(HomeTest, OptionOutsideTheListBuysNothing) {
    Prefs().Set(Keys::Diamond, 100000);
    OpenHome();
    Home().UnlockLevel(5);
    auto* script = Named("LevelUnlockCanvas").GetComponent<LevelUnlockScript>();
    ASSERT_NE(script, nullptr);
    for (const int option : {0, 7, -1}) script->UnlockLevelByDIamond(option);
    EXPECT_EQ(Util::GetDiamond(), 100000);
    EXPECT_EQ(Int(Keys::LevelBuy(5).name), 0);
    EXPECT_TRUE(E().services().Local()->Toasts().empty());
}

TEST_F(HomeTest, PurchasesUnlockTheirAchievementTier) {
    OpenHome();
    ASSERT_TRUE(backend.RunUntil([&] { return E().services().IsSignedIn(); }, 5.0));
    using Names = Marvolt::Skelda::GameServiceNames;
    struct Case {
        int purchase;
        std::string_view achievement;
    };
    for (const Case c : {Case{1, Names::Achievement_AchivementLevelUnlock1},
                         Case{5, Names::Achievement_AchivementLevelUnlock5},
                         Case{10, Names::Achievement_AchivementLevelUnlock10},
                         Case{49, Names::Achievement_AchivementLevelUnlock10},
                         Case{50, Names::Achievement_AchivementLevelUnlock50}}) {
        SCOPED_TRACE(c.purchase);
        Prefs().Set(Keys::UnlockCounter, c.purchase - 1);
        Prefs().Set(Keys::Diamond, 501);
        Home().UnlockLevel(1);
        TapControl("LevelUnlockScript.UnlockLevelByDIamond(1)");
        const auto& reports = E().services().Local()->Reports();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().kind, "achievement");
        EXPECT_EQ(reports.back().name, c.achievement);
        EXPECT_EQ(Int(Keys::UnlockCounter.name), c.purchase);
    }
}

}  // namespace
