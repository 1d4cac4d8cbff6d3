// Scenario tests of the ad dispatcher on the real level scene: network turns, reward routing,
// the requests that show nothing, and the services' package start-up and sign-in log.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "platform/local_services.h"
#include "platform/ui.h"
#include "scenes/controls.h"
#include "services/ads_manager.h"
#include "services/services_manager.h"

namespace {

using Marvolt::Skelda::AdRequest;
using Marvolt::Skelda::Util;

using leveltest::kSteerAwayX;
// A rewarded id with no handler: its completion only reloads and logs.
constexpr AdRequest kUnroutedId{9};
// A scene with no dispatcher and no run.
constexpr int kEmptyScene = 40;

const std::string kAudience(engine::kAudienceNetwork);
const std::string kAdMob(engine::kAdMob);

class AdsDispatchTest : public leveltest::LevelTest {
protected:
    AdsDispatchTest() {
        E().RegisterScene(kEmptyScene, [](engine::Engine& e) { e.CreateObject("Nothing"); });
    }

    AdsManager& Ads() { return *AdsManager::Instance; }
    engine::LocalServices& Services() { return *E().services().Local(); }

    // A run of score 5 that ended on the countdown's decline, on its result screen.
    void ToResultScreen() {
        Prefs().SetInt("_KEY", 0);
        Load(1);
        FallToCheck(5);
        TapControl("AdNoThanksBtn");
        ASSERT_TRUE(RunUntil([&] { return Named("OutScreenCan").ActiveInHierarchy(); }, 1.5));
    }

    size_t GameOvers() { return log.Count("key = "); }
    size_t Completions() { return log.Count("Rewarded ad has completed."); }
    size_t FailedToasts() {
        size_t n = 0;
        for (const engine::Toast& t : Services().Toasts()) n += t.text == "Rewarded was Failed";
        return n;
    }
};

// The first network tried is ready or not, then the other; only a shown advertisement passes the
// turn, and both readiness flags follow the networks.
TEST_F(AdsDispatchTest, NetworksTakeTurnsAndOnlyAShownAdPassesTheTurn) {
    struct Step {
        engine::AdReadiness ready;
        std::string shown;  // empty: nothing
        bool toggleAfter;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
    };
    const engine::AdReadiness both{true, true}, admob{false, true}, none{false, false};
    const Row rows[] = {
        {"both ready", {{both, kAudience, false}, {both, kAdMob, true}, {both, kAudience, false}}},
        {"only AdMob ready", {{admob, kAdMob, false}, {both, kAdMob, true}}},
        {"neither ready", {{none, "", true}, {none, "", true}, {both, kAudience, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Load(1);
        backend.RunSeconds(1.5);  // the networks have reloaded after the last row
        for (size_t i = 0; i < row.steps.size(); ++i) {
            const Step& step = row.steps[i];
            SCOPED_TRACE("request " + std::to_string(i + 1));
            Services().SetAdReadiness(step.ready);
            const size_t shown = Services().AdsShown().size();
            const size_t completions = Completions();
            const size_t toasts = Services().Toasts().size();
            Ads().ShowRewardAds(kUnroutedId);
            EXPECT_EQ(Ads().Ad_id, kUnroutedId);
            EXPECT_EQ(Ads().FBRewardIsReady, step.ready.audience);
            EXPECT_EQ(Ads().AdmobRewardIsReady, step.ready.admob);
            EXPECT_EQ(Ads().AdsToggle, step.toggleAfter);
            if (step.shown.empty()) {
                EXPECT_EQ(Services().AdsShown().size(), shown);
                EXPECT_EQ(Services().CurrentAd(), nullptr);
                backend.RunSeconds(6.0);  // longer than a test advertisement
                EXPECT_EQ(Completions(), completions);
                EXPECT_EQ(Services().Toasts().size(), toasts);
                continue;
            }
            ASSERT_EQ(Services().AdsShown().size(), shown + 1);
            const engine::ShownAd& ad = Services().AdsShown().back();
            EXPECT_EQ(ad.network, step.shown);
            EXPECT_EQ(ad.placement, step.shown == kAudience ? "Startup" : "Default");
            Services().CompleteAd();
            backend.RunFrame();
            EXPECT_EQ(Completions(), completions + 1);
            backend.RunSeconds(1.2);  // the network reloads
        }
    }
}

// The end of a fall asks for interstitial 0, which runs the relive check inside the request; any
// other interstitial and every banner request show nothing.
TEST_F(AdsDispatchTest, InterstitialZeroRunsTheReliveCheckAndNothingElseShows) {
    Prefs().SetInt("_KEY", 5);
    Load(1);
    StartRun();  // the run's start requests a banner
    DragTo(kSteerAwayX);
    ASSERT_TRUE(RunUntil([&] { return GM().isGameOver; }, 30.0));
    ASSERT_FALSE(Active("PreOutScreenCanvas")) << "still falling";

    Ads().ShowInterstialAds(1);
    EXPECT_EQ(Ads().InterId, 1);
    EXPECT_FALSE(Active("PreOutScreenCanvas"));
    Ads().ShowBannerAds();
    Ads().HideBannerAds();

    Ads().ShowInterstialAds(0);
    EXPECT_EQ(Ads().InterId, 0);
    EXPECT_TRUE(Active("PreOutScreenCanvas"));
    EXPECT_TRUE(Active("MinusKeyPanel"));
    EXPECT_TRUE(Services().AdsShown().empty());
    EXPECT_EQ(Services().CurrentAd(), nullptr);
}

// The relive advertisement: watched to the end it relives the run; closed early it toasts and
// ends the run, once.
TEST_F(AdsDispatchTest, ReliveAdCompletedRelivesAndSkippedEndsTheRunOnce) {
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "completed" : "skipped");
        Prefs().SetInt("_KEY", 0);
        Load(1);
        FallToCheck(5);
        ASSERT_TRUE(Active("AdCOuntDownPanel"));
        const size_t overs = GameOvers();
        const size_t toasts = FailedToasts();
        TapControl("GameManager.ReLiveBtnClick()");
        ASSERT_NE(Services().CurrentAd(), nullptr);
        EXPECT_EQ(Ads().Ad_id, AdRequest::RunRelive);
        watched ? Services().CompleteAd() : Services().SkipAd();
        backend.RunFrame();
        EXPECT_FALSE(Active("PreOutScreenCanvas"));
        EXPECT_EQ(GM().isGameOver, !watched);
        EXPECT_EQ(FailedToasts(), toasts + (watched ? 0u : 1u));
        EXPECT_EQ(GameOvers(), overs + (watched ? 0u : 1u));
        backend.RunSeconds(1.5);
        if (watched) {
            EXPECT_FALSE(GM().isGameOver);
            EXPECT_GT(GM().point, 5) << "bouncing again";
        } else {
            backend.RunSeconds(10.0);  // past where the stopped countdown would have ended
            EXPECT_EQ(GameOvers(), overs + 1);
            EXPECT_EQ(log.Count("GameOver: the run has already ended"), 0u);
            EXPECT_TRUE(Active("OutScreenCan"));

            // A later relive request closed early (a control may ask for 5) banks nothing again.
            GM().diamond = 2;
            const int diamonds = Util::GetDiamond();
            Ads().ShowRewardAds(AdRequest::RunRelive);
            ASSERT_NE(Services().CurrentAd(), nullptr);
            Services().SkipAd();
            backend.RunFrame();
            EXPECT_EQ(Util::GetDiamond(), diamonds);
            EXPECT_EQ(GameOvers(), overs + 1);
            EXPECT_EQ(log.Count("GameOver: the run has already ended"), 1u);
        }
    }
}

// The x4 advertisement closed early only toasts: nothing is paid and the control stays; watched
// to the end it pays and the control goes.
TEST_F(AdsDispatchTest, X4AdPaysOnlyWhenWatched) {
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "completed" : "skipped");
        ToResultScreen();
        GM().diamond = 3;  // what the run is taken to have collected
        const int diamonds = Util::GetDiamond();
        const size_t toasts = FailedToasts();
        const size_t overs = GameOvers();
        TapControl("X4Button");
        ASSERT_NE(Services().CurrentAd(), nullptr);
        EXPECT_EQ(Ads().Ad_id, AdRequest::RunX4Diamonds);
        watched ? Services().CompleteAd() : Services().SkipAd();
        backend.RunFrame();
        EXPECT_EQ(FailedToasts(), toasts + (watched ? 0u : 1u));
        EXPECT_EQ(Active("X4Button"), !watched);
        EXPECT_EQ(Util::GetDiamond(), diamonds + (watched ? 3 : 0));
        EXPECT_TRUE(Active("OutScreenCan"));
        EXPECT_EQ(GameOvers(), overs);
        EXPECT_EQ(log.Count("GameOver: the run has already ended"), 0u) << "a skip ends only ad 5";
    }
}

// Rewards of the home screen's controls have no screen in a level: they log and pay nothing.
TEST_F(AdsDispatchTest, HomeScreenRewardsInALevelOnlyLog) {
    Prefs().SetInt("_DIAMOND", 7);
    Prefs().SetInt("_KEY", 4);
    Load(1);
    for (const AdRequest id :
         {AdRequest::HomeGiftExtra, AdRequest::HomeGiftForAd, AdRequest::ShopDoubleKeys,
          AdRequest::OpenChosenLevel, AdRequest::TwentyDiamonds, AdRequest::TwoKeys,
          AdRequest::HomeGiftOpen, kUnroutedId}) {
        const int number = static_cast<int>(id);
        SCOPED_TRACE("id " + std::to_string(number));
        const std::string line = "AdsManager: reward " + std::to_string(number) + " has no ";
        Ads().ShowRewardAds(id);
        ASSERT_NE(Services().CurrentAd(), nullptr);
        Services().CompleteAd();
        backend.RunFrame();
        EXPECT_EQ(log.Count(line), id == kUnroutedId ? 0u : 1u);
        EXPECT_EQ(Util::GetDiamond(), 7);
        EXPECT_EQ(Util::GetKey(), 4);
        EXPECT_EQ(E().ActiveSceneIndex(), 1);
        backend.RunSeconds(1.2);
    }
}

// Each load brings its own dispatcher with the turn back at Audience Network; it starts push on
// its first frame, and the package is started only once.
TEST_F(AdsDispatchTest, ANewLoadBringsAFreshDispatcher) {
    Load(1);
    EXPECT_EQ(log.Count("AdsManager: starting push notifications"), 1u);
    Ads().ShowRewardAds(kUnroutedId);
    ASSERT_FALSE(Ads().AdsToggle);
    Services().CompleteAd();
    backend.RunFrame();

    Load(2);
    ASSERT_NE(AdsManager::Instance, nullptr);
    EXPECT_EQ(AdsManager::Instance, Named("AdsManager").GetComponent<AdsManager>());
    EXPECT_TRUE(Ads().AdsToggle);
    EXPECT_EQ(Ads().Ad_id, AdRequest{});
    EXPECT_EQ(log.Count("AdsManager: starting push notifications"), 2u);
    EXPECT_EQ(log.Count("mobile services: initialised"), 1u);
    EXPECT_EQ(log.Count("mobile services: already initialised"), 0u);
}

// An advertisement that ends after its scene was replaced reaches none of that scene's handlers.
TEST_F(AdsDispatchTest, AdEndingAfterItsSceneUnloadedPaysNothing) {
    for (const int next : {2, kEmptyScene}) {
        SCOPED_TRACE("then scene " + std::to_string(next));
        ToResultScreen();
        GM().diamond = 3;
        TapControl("X4Button");
        ASSERT_NE(Services().CurrentAd(), nullptr);
        const int diamonds = Util::GetDiamond();
        const int keys = Util::GetKey();
        const size_t completions = Completions();
        E().LoadSceneAsync(next);
        backend.RunFrame();
        Services().CompleteAd();
        backend.RunSeconds(0.5);
        EXPECT_EQ(Util::GetDiamond(), diamonds);
        EXPECT_EQ(Util::GetKey(), keys);
        EXPECT_EQ(E().ActiveSceneIndex(), next);
        if (next == kEmptyScene) {
            EXPECT_EQ(AdsManager::Instance, nullptr);
            EXPECT_EQ(Completions(), completions) << "no dispatcher heard it";
        } else {
            // Only the new scene's dispatcher hears it, with no request of its own to pay.
            EXPECT_EQ(Ads().Ad_id, AdRequest{});
            EXPECT_FALSE(GM().isGameOver);
            EXPECT_FALSE(Active("OutScreenCan"));
        }
    }
}

// A screen destroyed while its scene stays takes its handlers with it: its reward, watched or
// skipped, finds no one to pay, says so, and calls nothing of what is gone.
TEST_F(AdsDispatchTest, RewardOfADestroyedScreenIsDroppedWithALogLine) {
    const std::string line =
        "AdsManager: reward 6 has no in-run gift box in this scene; nothing paid";
    Load(1);
    Named("GIftManagerForLevel").Destroy();
    backend.RunFrame();
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "completed" : "skipped");
        const size_t lines = log.Count(line);
        Ads().ShowRewardAds(AdRequest::LevelGiftExtra);
        ASSERT_NE(Services().CurrentAd(), nullptr);
        watched ? Services().CompleteAd() : Services().SkipAd();
        backend.RunFrame();
        EXPECT_EQ(log.Count(line), lines + 1);
        backend.RunSeconds(1.2);  // the network reloads
    }
    EXPECT_EQ(log.Count("AdManahgerForLevel finish gift x4"), 0u);
}

// The services' own component starts the package with its scene (the dispatcher then skips
// that) and logs the sign-in's result.
TEST(AdsServicesManagerTest, StartsThePackageOnceAndLogsTheSignIn) {
    struct Row {
        bool succeeds;
        const char* logged;
        const char* notLogged;
    };
    const Row rows[] = {
        {true, "User logged in successfully. $>>>>>", "User login failed. $>>>>>"},
        {false, "User login failed. $>>>>>", "User logged in successfully. $>>>>>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.succeeds ? "sign-in succeeds" : "sign-in fails");
        engine::LogCapture log;
        engine::HeadlessBackend backend;
        engine::Engine& e = backend.engine();
        e.RegisterScene(0, [](engine::Engine& scene) {
            scene.CreateObject("ServicesManager").AddComponent<ServicesManager>();
            scene.CreateObject("AdsManager").AddComponent<AdsManager>();
        });
        e.LoadSceneAsync(0);
        backend.RunFrame();
        EXPECT_TRUE(e.services().IsInitialized());
        if (!row.succeeds) e.services().Local()->SetSignInSucceeds(false);
        backend.RunSeconds(1.0);
        EXPECT_EQ(e.services().IsSignedIn(), row.succeeds);
        EXPECT_EQ(log.Count(row.logged), 1u);
        EXPECT_EQ(log.Count(row.notLogged), 0u);
        EXPECT_EQ(log.Count("mobile services: initialised"), 1u);
        EXPECT_EQ(log.Count("mobile services: already initialised"), 0u);
    }
}

}  // namespace
