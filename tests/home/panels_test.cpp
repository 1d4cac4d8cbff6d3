// Scenario tests of the home screen's daily reward panel and key shop: the home scene opens,
// the player taps the panels' controls, and frames run at 1/60 s on a clock the tests set.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "gifts/giftmanager.h"
#include "home/daily_reward_manger.h"
#include "home/shop_manager.h"
#include "home_fixture.h"
#include "platform/datetime.h"
#include "platform/local_services.h"
#include "platform/ui.h"
#include "scenes/home_panels.h"
#include "scenes/ui_build.h"
#include "services/ads_manager.h"

namespace {

using engine::DateTime;
using engine::TimeSpan;

// Compared with the label by exact equality, so a change to the wording or to its two closing dots
// must be made here too.
constexpr const char* kReady = "Your Reward is Ready..";

// Dereferences the result of FromParts unchecked, so the parts must form a real time of day. Tests
// that cross midnight start from a time here and advance the clock.
DateTime At(int hour, int minute, int second) {
    return *DateTime::FromParts(2024, 3, 10, hour, minute, second);
}

// Shared helpers for both kinds of scene below. They find objects by name at the moment of the
// call and dereference the panel controllers unchecked, so a test must load a scene before it
// taps, reads a label or calls Reward() or Shop().
class PanelFixture : public hometest::HomeFixture {
protected:
    // Fixing the clock first makes every claim time that a test derives from Now() repeatable.
    void SetUp() override { engine::Clock::Set(At(10, 0, 0)); }

    std::string Label() { return Text("NextRewardTimeText"); }
    DailyRewardManger& Reward() { return *E().FindObjectOfType<DailyRewardManger>(true); }
    ShopManager& Shop() { return *ShopManager::ShopMangerRef; }

    void Tap(const std::string& name) { TapObject(Named(name)); }
    void ClaimDay(int day) { Tap("Day" + std::to_string(day) + "ClaimBtn"); }
    // An active DayNPanel is the cover over day N, so the days returned are those a player can
    // claim, in ascending order. Comparing the whole list catches a day wrongly uncovered as well
    // as one wrongly covered: with just Day3Panel inactive the result is {3}.
    std::vector<int> UncoveredDays() {
        std::vector<int> days;
        for (int d = 1; d <= 7; ++d) {
            if (!Active("Day" + std::to_string(d) + "Panel")) days.push_back(d);
        }
        return days;
    }
    // Lines that are exactly `text` (a toast's own "toast: " line does not count).
    size_t LogLines(const std::string& text) {
        const std::vector<std::string> lines = log.Lines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
    }
    std::vector<std::string> ToastTexts() {
        std::vector<std::string> texts;
        for (const engine::Toast& t : E().services().Local()->Toasts()) texts.push_back(t.text);
        return texts;
    }
};

// The real home scene (scene 0), loaded after each test has set up the store.
class HomePanelTest : public PanelFixture {
protected:
    // A reward due with `day` on offer: the home screen shows the panel by itself after 3 s.
    void OpenWithRewardDue(int day) {
        Prefs().SetInt("RewardAvailable", 1);
        Prefs().SetInt("NextRewardDay", day);
        // Two days is well past the wait of 86,399 s, so the home screen finds the reward due.
        Prefs().SetString("LastRewardTime", (DateTime::Now() - TimeSpan::FromDays(2)).ToString());
        LoadHome();
        // Four seconds leaves a one-second margin over the home screen's delay. The run stops once
        // the canvas is active, and the extra frame after it lets the panel update its label and
        // covers before a test reads them.
        ASSERT_TRUE(backend.RunUntil([&] { return Active("DailyRewardCanvas"); }, 4.0));
        backend.RunFrame();
    }
    // A claim made `ago` before now; the home screen keeps the panel closed until asked.
    void OpenWaiting(TimeSpan ago) {
        Prefs().SetInt("RewardAvailable", 0);
        Prefs().SetString("LastRewardTime", (DateTime::Now() - ago).ToString());
        LoadHome();
        ShowDailyReward();
    }
    // Activates the canvas directly instead of going through a home screen control, then runs a
    // frame so that the panel can work out its label from the current clock.
    void ShowDailyReward() {
        Named("DailyRewardCanvas").SetActive(true);
        backend.RunFrame();
    }
    // No reward due, so nothing opens over the shop.
    void OpenShop(int diamonds, int keys) {
        Prefs().SetInt("_DIAMOND", diamonds);
        Prefs().SetInt("_KEY", keys);
        Prefs().SetString("LastRewardTime", DateTime::Now().ToString());
        LoadHome();
        Tap("ShopButton");
        ASSERT_TRUE(Active("ShopCanvas"));
    }
};

// --- Daily reward ---

TEST_F(HomePanelTest, NewPlayerIsOfferedDayOne) {
    // Nothing is stored beforehand: a missing claim time counts as due, and a missing next day is
    // read as day 1.
    LoadHome();
    ASSERT_TRUE(backend.RunUntil([&] { return Active("DailyRewardCanvas"); }, 4.0));
    backend.RunFrame();
    EXPECT_EQ(Label(), kReady);
    EXPECT_EQ(UncoveredDays(), std::vector<int>{1});
}

TEST_F(HomePanelTest, ClaimStoresTheRewardAndTheNextDayThenOpensTheGift) {
    struct Case {
        int day;
        int next;
    };
    // A first day, a middle day and the last one, where the cycle wraps from 7 back to 1. Each
    // pass rewrites the three stored values and reloads the scene, so the cases do not depend on
    // each other.
    for (const Case c : {Case{1, 2}, Case{3, 4}, Case{7, 1}}) {
        SCOPED_TRACE(c.day);
        OpenWithRewardDue(c.day);
        ASSERT_EQ(UncoveredDays(), std::vector<int>{c.day});
        ClaimDay(c.day);
        EXPECT_EQ(Prefs().GetInt("Reward"), 1);
        EXPECT_EQ(Prefs().GetInt("LastRewardDay"), c.day);
        EXPECT_EQ(Prefs().GetInt("NextRewardDay"), c.next);
        // The default of 1 makes a missing key fail the check, where a default of 0 would let it
        // pass.
        EXPECT_EQ(Prefs().GetInt("RewardAvailable", 1), 0);
        EXPECT_EQ(Prefs().GetString("LastRewardTime"), DateTime::Now().ToString());
        EXPECT_FALSE(Active("DailyRewardCanvas"));
        EXPECT_TRUE(Active("GiftCanvas"));
    }
}

// Each day's card shows, currency by currency, the amounts that the gift box then offers for
// that day, and no amount of a currency the day does not give.
TEST_F(HomePanelTest, DayCardsShowWhatTheGiftBoxGivesForTheirDay) {
    for (int day = 1; day <= 7; ++day) {
        SCOPED_TRACE(day);
        OpenWithRewardDue(day);
        // A card without a label for the currency yields "none", the same word that `given`
        // produces for an amount of zero, so the two can be compared directly.
        const auto shown = [&](const std::string& currency) -> std::string {
            engine::SceneObject* label =
                E().FindObject("Day" + std::to_string(day) + currency + "Amount");
            return label ? label->GetComponent<engine::UiText>()->text : "none";
        };
        // The card is read before the claim, because claiming closes this panel and opens the gift
        // box. The box is read after it, once it holds the amounts for the claimed day.
        const std::string diamonds = shown("Diamond");
        const std::string keys = shown("Key");
        ClaimDay(day);
        const GIftManager* box = GIftManager::giftManagerRef;
        ASSERT_NE(box, nullptr);
        const auto given = [](int amount) {
            return amount > 0 ? "+" + std::to_string(amount) : "none";
        };
        EXPECT_EQ(diamonds, given(box->GiftDiamond));
        EXPECT_EQ(keys, given(box->GiftKey));
    }
}

TEST_F(HomePanelTest, CoveredDaysCannotBeClaimed) {
    OpenWithRewardDue(3);
    // Both neighbours of the offered day and the last day. Checking afterwards that "Reward" has
    // no key at all shows that no claim was stored, not even a zero.
    for (int other : {2, 4, 7}) ClaimDay(other);
    EXPECT_FALSE(Prefs().HasKey("Reward"));
    EXPECT_EQ(Prefs().GetInt("RewardAvailable"), 1);
    EXPECT_TRUE(Active("DailyRewardCanvas"));
    EXPECT_EQ(Label(), kReady);
}

TEST_F(HomePanelTest, CountdownShowsTheTimeLeftInTwoDigitFields) {
    struct Case {
        int64_t elapsed;
        const char* label;
    };
    // The label is 86,399 s less the elapsed time. In the first row 43,503 s have passed, leaving
    // 42,896 s, which is 11 h 54 min 56 s; in the second, 540 s are left. The last row has nothing
    // left, yet it still shows a countdown and no claimable day.
    const Case cases[] = {
        {12 * 3600 + 5 * 60 + 3, "Next Reward in :  11 : 54 : 56"},
        {86399 - 9 * 60, "Next Reward in :  00 : 09 : 00"},
        {1, "Next Reward in :  23 : 59 : 58"},
        {86399, "Next Reward in :  00 : 00 : 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        OpenWaiting(TimeSpan::FromSeconds(c.elapsed));
        EXPECT_EQ(Label(), c.label);
        EXPECT_TRUE(UncoveredDays().empty());
        EXPECT_EQ(Prefs().GetInt("RewardAvailable", 1), 0);
    }
}

// The wait is 86,399 s from the claim, whatever the time of day it was made.
TEST_F(HomePanelTest, RewardReturnsAfterTheWaitAcrossMidnightOrNot) {
    // A morning claim, one 30 s before midnight and one at midnight itself, so a wait tied to the
    // calendar date would fail at least one of them.
    for (const DateTime claimed : {At(10, 0, 0), At(23, 59, 30), At(0, 0, 0)}) {
        SCOPED_TRACE(claimed.ToString());
        engine::Clock::Set(claimed);
        OpenWithRewardDue(1);
        ClaimDay(1);
        engine::Clock::Advance(TimeSpan::FromSeconds(86399));
        ShowDailyReward();
        EXPECT_EQ(Label(), "Next Reward in :  00 : 00 : 00");
        EXPECT_EQ(Prefs().GetInt("RewardAvailable"), 0);
        // At exactly 86,399 s the reward is still waiting; it takes one second more to make it
        // due.
        engine::Clock::Advance(TimeSpan::FromSeconds(1));
        backend.RunFrame();
        EXPECT_EQ(Prefs().GetInt("RewardAvailable"), 1);
        // The frame before this one sets the stored flag. The label and the covers are checked
        // after a further frame, which lets the panel show the new state.
        backend.RunFrame();
        EXPECT_EQ(Label(), kReady);
        EXPECT_EQ(UncoveredDays(), std::vector<int>{2});
    }
}

// A claim stored in the future (a phone clock wrong at the claim, set right since) counts as
// made now: the panel counts a whole day down, and the reward returns after it.
TEST_F(HomePanelTest, ClaimStoredInTheFutureCountsDownFromNow) {
    for (const DateTime claimed :
         {At(10, 0, 0).AddDays(3), *DateTime::Parse("9999-12-31 23:59:59")}) {
        SCOPED_TRACE(claimed.ToString());
        engine::Clock::Set(At(10, 0, 0));
        OpenWaiting(DateTime::Now() - claimed);
        EXPECT_EQ(Label(), "Next Reward in :  23 : 59 : 59");
        EXPECT_EQ(Prefs().GetString("LastRewardTime"), DateTime::Now().ToString());
        engine::Clock::Advance(TimeSpan::FromDays(1));
        backend.RunFrames(2);
        EXPECT_EQ(Prefs().GetInt("RewardAvailable"), 1);
        EXPECT_EQ(Label(), kReady);
    }
}

// The home screen opens the panel by itself (no claim time counts as a day old), but the
// panel itself waits for a claim time it can read.
TEST_F(HomePanelTest, WaitingWithoutAReadableClaimTimeLeavesThePanelAsBuilt) {
    for (const char* stored : {"", "yesterday"}) {
        SCOPED_TRACE(stored);
        Prefs().SetInt("RewardAvailable", 0);
        if (*stored) Prefs().SetString("LastRewardTime", stored);
        LoadHome();
        ASSERT_TRUE(backend.RunUntil([&] { return Active("DailyRewardCanvas"); }, 4.0));
        // Half a second of frames gives the open panel time to change something; it has to stay as
        // it was built.
        backend.RunFrames(30);
        EXPECT_EQ(Label(), "");
        EXPECT_TRUE(UncoveredDays().empty());
        EXPECT_EQ(Prefs().GetInt("RewardAvailable"), 0);
    }
}

TEST_F(HomePanelTest, ClaimOutsideTheCycleIsRefused) {
    OpenWithRewardDue(1);
    // The handler is called directly because these days lie outside the 1 to 7 of the cycle. Each
    // refusal logs its own line, which gives the count of three.
    for (int day : {0, 8, -1}) Reward().ClaimBtnClick(day);
    EXPECT_EQ(log.Count("no day"), 3u);
    EXPECT_FALSE(Prefs().HasKey("Reward"));
    EXPECT_TRUE(Active("DailyRewardCanvas"));
}

TEST_F(HomePanelTest, CloseControlHidesThePanel) {
    OpenWithRewardDue(1);
    Tap("DailyRewardCloseBtn");
    EXPECT_FALSE(Active("DailyRewardCanvas"));
    EXPECT_FALSE(Prefs().HasKey("Reward"));
}

// --- Key shop ---

TEST_F(HomePanelTest, ExactPriceOpensThePreBuyPanelAndConfirmPays) {
    // Item 0 costs 100 diamonds and gives one key, so this balance is just enough and ends at 0. A
    // balance equal to the price is accepted here, unlike in Util::CheckDiamondAvailable, which
    // wants more than the amount.
    OpenShop(100, 4);
    Tap("BuyKeyBtn[0]");
    ASSERT_TRUE(Active("PreBuyPanel"));
    EXPECT_EQ(Text("ShopItemTitle"), "Add +1 Key use for Relive");
    EXPECT_EQ(Named("ShopImage").GetComponent<engine::UiImage>()->sprite, "Button/chavi 1");
    Tap("BuyBtn");
    EXPECT_EQ(Prefs().GetInt("_DIAMOND"), 0);
    EXPECT_EQ(Prefs().GetInt("_KEY"), 5);
    EXPECT_EQ(Text("TotalDiamond"), "0");
    EXPECT_EQ(Text("TotalKey"), "5");
    EXPECT_EQ(ToastTexts(), std::vector<std::string>{"+1 Key Added Successfull"});
    // A purchase paid with diamonds alone also logs the message as a line of its own; the purchase
    // with a watched ad shows just the toast.
    EXPECT_EQ(LogLines("+1 Key Added Successfull"), 1u);
    EXPECT_FALSE(Active("PreBuyPanel"));
}

// An item is greyed exactly when choosing it would not open the pre-buy panel.
TEST_F(HomePanelTest, GreyedItemsAreThoseTheShopRefuses) {
    for (const int diamonds : {249, 250}) {
        SCOPED_TRACE(diamonds);
        OpenShop(diamonds, 0);
        for (int item = 0; item < 4; ++item) {
            SCOPED_TRACE(item);
            const std::string name = "BuyKeyBtn[" + std::to_string(item) + "]";
            // Any tint other than the default colour counts as greyed. It is read before the tap,
            // so it reflects what the player saw when choosing.
            const bool greyed =
                !(Named(name).GetComponent<engine::UiImage>()->color == engine::Color{});
            Tap(name);
            EXPECT_EQ(greyed, !Active("PreBuyPanel"));
            // Closes the panel whether or not the tap opened it, so a panel left open by one item
            // cannot be mistaken for the next item's.
            Shop().closePreBuyPanel();
            backend.RunFrame();
        }
    }
}

TEST_F(HomePanelTest, UnaffordableItemDoesNotOpen) {
    // One diamond short of item 0's price. The refusal is logged with the price, and no toast
    // appears.
    OpenShop(99, 2);
    Tap("BuyKeyBtn[0]");
    EXPECT_FALSE(Active("PreBuyPanel"));
    EXPECT_EQ(Prefs().GetInt("_DIAMOND"), 99);
    EXPECT_EQ(Prefs().GetInt("_KEY"), 2);
    EXPECT_EQ(log.Count("costs 100"), 1u);
    EXPECT_TRUE(ToastTexts().empty());
}

TEST_F(HomePanelTest, ItemOutsideTheTableIsRefused) {
    OpenShop(5000, 0);
    // Valid items are 0 to 3. The values just outside both ends and the largest int are passed
    // straight to the handler, and `index` must keep its old value, since later steps use it as
    // the chosen item.
    for (int i : {-1, 4, INT_MAX}) Shop().BuyKeyByDiamond(i);
    EXPECT_EQ(log.Count("no shop item"), 3u);
    EXPECT_FALSE(Active("PreBuyPanel"));
    EXPECT_EQ(Shop().index, 0);
}

TEST_F(HomePanelTest, ClosingPaysNothing) {
    OpenShop(300, 0);
    Tap("BuyKeyBtn[1]");
    Tap("PreBuyCloseBtn");
    EXPECT_FALSE(Active("PreBuyPanel"));
    // Closing the pre-buy panel leaves the last choice in `index`. Choosing an item spends
    // nothing; payment comes with the confirm or the watched ad.
    EXPECT_EQ(Shop().index, 1);
    Tap("ShopCloseBtn");
    EXPECT_FALSE(Active("ShopCanvas"));
    EXPECT_EQ(Prefs().GetInt("_DIAMOND"), 300);
    EXPECT_EQ(Prefs().GetInt("_KEY"), 0);
}

TEST_F(HomePanelTest, WatchedAdPaysTwiceTheKeysForTheSamePrice) {
    struct Case {
        int keys;
        int expected;
    };
    OpenShop(0, 0);
    // Raises item 0 from one key to five, so the doubled payout is 10. The scene is not reloaded
    // inside the loop, so the change holds for both cases.
    Shop().QuantityList[0] = 5;
    // The first case is plain doubling, 0 + 10. In the second, INT_MAX - 3 + 10 would overflow, so
    // the balance stops at INT_MAX while the toast still names the full 10.
    for (const Case c : {Case{0, 10}, Case{INT_MAX - 3, INT_MAX}}) {
        SCOPED_TRACE(c.keys);
        Prefs().SetInt("_DIAMOND", 100);
        Prefs().SetInt("_KEY", c.keys);
        Tap("BuyKeyBtn[0]");
        Tap("AdX2KeyBtn");
        E().services().Local()->CompleteAd();
        // The payout is checked after two frames, not right after the ad completes, to let its
        // result reach the shop.
        backend.RunFrames(2);
        EXPECT_EQ(Prefs().GetInt("_DIAMOND"), 0);
        EXPECT_EQ(Prefs().GetInt("_KEY"), c.expected);
        ASSERT_FALSE(ToastTexts().empty());
        // Toasts from the earlier case are still in the list, so the newest one is compared.
        EXPECT_EQ(ToastTexts().back(), "+10 Key Added Successfull");
        EXPECT_EQ(LogLines("+10 Key Added Successfull"), 0u);
        EXPECT_FALSE(Active("PreBuyPanel"));
    }
}

TEST_F(HomePanelTest, SkippedAdPaysNothingAndKeepsThePanelOpen) {
    OpenShop(500, 0);
    Tap("BuyKeyBtn[2]");
    Tap("AdX2KeyBtn");
    E().services().Local()->SkipAd();
    backend.RunFrames(2);
    EXPECT_TRUE(Active("PreBuyPanel"));
    EXPECT_EQ(Prefs().GetInt("_DIAMOND"), 500);
    EXPECT_EQ(Prefs().GetInt("_KEY"), 0);
    // The choice survives the skipped ad, so confirming now makes the ordinary purchase: item 2
    // takes 500 diamonds and pays its single quantity of 7 keys, not 14.
    Tap("BuyBtn");
    EXPECT_EQ(Prefs().GetInt("_DIAMOND"), 0);
    EXPECT_EQ(Prefs().GetInt("_KEY"), 7);
}

// Both panels alone on canvases of their own in place of scene 1, with no home screen
// controller: every call out to it is a logged no-op and the panels still work.
class BarePanelTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        E().RegisterScene(1, [](engine::Engine& e) {
            scenes::BuildDailyRewardPanel(scenes::MakeCanvas(e, "DailyRewardCanvas", 10));
            scenes::BuildShopPanel(scenes::MakeCanvas(e, "ShopCanvas", 11));
        });
        // The load is asynchronous, so a frame has to run before the tests can find the panels.
        E().LoadSceneAsync(1);
        backend.RunFrame();
    }
};

TEST_F(BarePanelTest, MissingHomeScreenIsLoggedNotFatal) {
    // Hides the shop so that the following taps concern the daily reward panel alone; the two
    // canvases swap places halfway through the test.
    Named("ShopCanvas").SetActive(false);
    backend.RunFrame();
    ClaimDay(1);
    Tap("DailyRewardCloseBtn");
    // The claim is stored in full even though the gift box cannot be opened: the missing home
    // screen costs the call out to it, not the reward.
    EXPECT_EQ(Prefs().GetInt("Reward"), 1);
    EXPECT_EQ(Prefs().GetInt("NextRewardDay"), 2);
    EXPECT_EQ(log.Count("no home screen for OpenGift"), 1u);
    EXPECT_EQ(log.Count("no home screen for OpenDailyReward"), 1u);
    EXPECT_EQ(log.Count("Daily reward panel: no home screen"), 1u);

    Named("DailyRewardCanvas").SetActive(false);
    Named("ShopCanvas").SetActive(true);
    Prefs().SetInt("_DIAMOND", 100);
    Tap("BuyKeyBtn[0]");
    Tap("BuyBtn");
    Tap("ShopCloseBtn");
    EXPECT_EQ(Prefs().GetInt("_KEY"), 1);
    // Log counts run over the whole test, so calls made during the daily reward half would be
    // included in these totals too.
    EXPECT_EQ(log.Count("no home screen for PlayButtonClick"), 2u);
    EXPECT_EQ(log.Count("no home screen for UpdateDiamondKeyText"), 1u);
    EXPECT_EQ(log.Count("Shop panel: no home screen"), 1u);
}

}  // namespace
