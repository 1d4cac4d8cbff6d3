// Scenario tests of the result screen on the real level scene: its texts and stars, the x4
// reward through the local test advertisement, the share of its screenshot and the ways out.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "platform/local_services.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "scenes/controls.h"
#include "services/ads_manager.h"

namespace {

using Marvolt::Skelda::GameManager;
using Marvolt::Skelda::Util;

const std::string kDeclineRelive = "GameManager.NoThanksBtnClick()";
const std::string kDeclineGift = "GIftManagerForLevel.NoThanksBtnClick()";
const std::string kX4 = "GameManager.GetExtra4Stuff()";

// How a run ends: what it scored and picked up, and the stored balances it ends on.
struct RunEnd {
    int score = 0;
    int diamonds = 0;
    int keys = 0;
    int storedDiamonds = 0;
    int storedKeys = 0;
};

// Stands in for a renderer: notes what each drawn frame showed and hands out a numbered
// picture at every read, noting what was on screen then.
class FrameReader : public engine::Renderer {
public:
    struct Read {
        uint64_t frame;
        uint8_t number;
        std::string score;
        std::string diamonds;
    };

    explicit FrameReader(engine::Engine& engine) : engine_(engine) {}

    void DrawFrame(engine::Engine& engine) override {
        const engine::SceneObject* out = engine.FindObject("OutScreenCan");
        if (out && out->ActiveInHierarchy() && !firstResultFrame) {
            firstResultFrame = engine.time().FrameCount();
        }
    }

    engine::Picture ReadFrame() override {
        const GameManager* gm = GameManager::gameManagerRef;
        const auto number = static_cast<uint8_t>(reads.size() + 1);
        reads.push_back({engine_.time().FrameCount(), number, gm ? gm->ScoreText->text : "",
                         gm ? gm->GotDiamondInGameText->text : ""});
        return {1, 1, {number, number, number, 255}};
    }

    std::optional<uint64_t> firstResultFrame;
    std::vector<Read> reads;

private:
    engine::Engine& engine_;
};

// The renderer goes before the frame reader does, however the test ends.
struct RendererReset {
    engine::Engine& engine;
    ~RendererReset() { engine.SetRenderer(nullptr); }
};

// Keeps the pictures handed to the share sheet.
class PictureKeeper : public engine::ShareTarget {
public:
    explicit PictureKeeper(std::vector<engine::Picture>& shared) : shared_(shared) {}
    std::string Share(const engine::Picture& picture, const std::string&, const std::string&,
                      const std::string&) override {
        shared_.push_back(picture);
        return "";
    }

private:
    std::vector<engine::Picture>& shared_;
};

class ResultTest : public leveltest::LevelTest {
protected:
    ResultTest() {
        E().services().SignIn();
        E().services().Local()->SetSignInSucceeds(true);
    }

    // Whether a control with that name or bound operation is showing.
    bool HasControl(const std::string& name) {
        return ivorela::FindActiveControl(E(), name) != nullptr;
    }

    // Plays the loaded level until the unsteered ball falls, gives the run its score, pickups
    // and stored balances, and declines the relive and (above 50) the gift box. True once the
    // result screen is up.
    [[nodiscard]] bool FinishRun(const RunEnd& end) {
        StartRun();
        if (!RunUntil([&] { return GM().isGameOver; }, 30.0)) return false;
        Release();
        GameManager& gm = GM();
        gm.point = end.score;
        gm.diamond = end.diamonds;
        gm.key = end.keys;
        Prefs().SetInt("_DIAMOND", end.storedDiamonds);
        Prefs().SetInt("_KEY", end.storedKeys);
        if (!RunUntil([&] { return HasControl(kDeclineRelive); }, 3.0)) return false;
        if (!TapControl(kDeclineRelive)) return false;
        if (end.score > 50) {
            if (!RunUntil([&] { return HasControl(kDeclineGift); }, 3.0)) return false;
            if (!TapControl(kDeclineGift)) return false;
        }
        return RunUntil([&] { return GM().OutScreenCan->ActiveInHierarchy(); }, 3.0);
    }

    [[nodiscard]] bool PlayToResult(int level, const RunEnd& end) {
        Load(level);
        return FinishRun(end);
    }

    // The x4 control's advertisement comes up and is watched to the end.
    void WatchX4Ad() {
        ASSERT_TRUE(TapControl(kX4));
        ASSERT_NE(E().services().Local()->CurrentAd(), nullptr) << "no advertisement came up";
        EXPECT_EQ(AdsManager::Instance->Ad_id, Marvolt::Skelda::AdRequest::RunX4Diamonds);
        E().services().Local()->CompleteAd();
        backend.RunFrame();
    }

    // Which of the three stars are up, as "110" for the first two.
    std::string Stars() {
        std::string shown;
        for (const char* star : {"BaseImage1", "BaseImage2", "BaseImage3"}) {
            shown += Named(star).ActiveSelf() ? '1' : '0';
        }
        return shown;
    }
};

// Scores of 50 or less open the result screen straight after the game over's pause.
TEST_F(ResultTest, ResultScreenShowsTheLevelTheRunAndTheBalances) {
    struct Row {
        int level;
        int storedBest;
        RunEnd end;
        const char* name;
        const char* best;
    };
    const Row rows[] = {
        {1, 0, {0, 0, 0, 0, 0}, "The Ice", "0"},
        {3, 40, {50, 0, 0, 12, 1}, "Helloween", "50"},  // a new best shows at once
        {2, 45, {30, 3, 1, 17, 4}, "City Light", "45"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("level " + std::to_string(row.level));
        Prefs().SetInt("_BESTSCORE" + std::to_string(row.level), row.storedBest);
        log.Clear();
        ASSERT_TRUE(PlayToResult(row.level, row.end));
        const std::string diamonds = std::to_string(row.end.storedDiamonds + row.end.diamonds);
        const std::string keys = std::to_string(row.end.storedKeys + row.end.keys);
        EXPECT_EQ(Text("LevelNameText"), row.name);
        EXPECT_EQ(Text("ScoreText"), std::to_string(row.end.score));
        EXPECT_EQ(Text("HighestScoreText"), row.best);
        EXPECT_EQ(Text("GotDiamondInGameText"), "+" + std::to_string(row.end.diamonds));
        EXPECT_EQ(Text("GotKeyInGameText"), "+" + std::to_string(row.end.keys));
        EXPECT_EQ(Text("TotalDiamondText"), diamonds);
        EXPECT_EQ(Text("TotalKeyText"), keys);
        EXPECT_EQ(GM().diamondText->text, diamonds);
        EXPECT_EQ(GM().KeyText->text, keys);
        EXPECT_EQ(Named("BaseImage").GetComponent<engine::UiImage>()->sprite, "0star");
        EXPECT_EQ(Stars(), "000");
        EXPECT_FALSE(Named("GiftScreenCanvas").ActiveSelf());
        EXPECT_TRUE(HasControl(kX4));
        EXPECT_EQ(log.Count("SetActiveOutScren>>>>>"), 1u);
    }
}

TEST_F(ResultTest, X4RewardPaysTheHaulAgainMultipliedAndGoes) {
    ASSERT_TRUE(PlayToResult(1, {300, 5, 2, 40, 3}));
    EXPECT_EQ(Text("GotDiamondInGameText"), "+5");
    EXPECT_EQ(Text("GotKeyInGameText"), "+2");
    EXPECT_EQ(Util::GetDiamond(), 45);
    EXPECT_EQ(Util::GetKey(), 5);
    EXPECT_EQ(Stars(), "110");  // 300 always earns exactly two

    WatchX4Ad();

    EXPECT_EQ(Text("GotDiamondInGameText"), "+20");
    EXPECT_EQ(Text("GotKeyInGameText"), "+4");
    EXPECT_EQ(Util::GetDiamond(), 50);
    EXPECT_EQ(Util::GetKey(), 7);
    EXPECT_EQ(Committed("_DIAMOND"), 50);
    EXPECT_EQ(Committed("_KEY"), 7);
    EXPECT_EQ(Text("TotalDiamondText"), "50");
    EXPECT_EQ(Text("TotalKeyText"), "7");
    EXPECT_EQ(Text("ScoreText"), "300");
    EXPECT_EQ(Stars(), "110");
    EXPECT_FALSE(GM().X4Button->Object().ActiveSelf());
    EXPECT_FALSE(HasControl(kX4));
    EXPECT_TRUE(Named("OutScreenCan").ActiveSelf());
}

// The second fill only adds stars: a lower grade of one or more leaves the earlier ones up,
// and only grade 0 takes them all down.
TEST_F(ResultTest, X4RefillKeepsStarsTheFirstFillShowed) {
    struct Row {
        int first;
        int second;  // the score the second fill draws from
        const char* starsFirst;
        const char* starsSecond;
    };
    const Row rows[] = {
        {600, 60, "111", "111"},
        {300, 60, "110", "110"},
        {60, 600, "100", "111"},
        {300, 0, "110", "000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("scores " + std::to_string(row.first) + " then " + std::to_string(row.second));
        ASSERT_TRUE(PlayToResult(1, {row.first, 1, 1, 0, 0}));
        EXPECT_EQ(Stars(), row.starsFirst);
        GM().point = row.second;
        WatchX4Ad();
        EXPECT_EQ(Stars(), row.starsSecond);
    }
}

TEST_F(ResultTest, X4RewardOnAHugeHaulStopsAtTheLimit) {
    ASSERT_TRUE(PlayToResult(1, {20, 1000000000, 1500000000, 0, 0}));
    EXPECT_EQ(Util::GetDiamond(), 1000000000);
    EXPECT_EQ(Util::GetKey(), 1500000000);
    WatchX4Ad();
    EXPECT_EQ(GM().diamond, INT32_MAX);
    EXPECT_EQ(GM().key, INT32_MAX);
    EXPECT_EQ(Text("GotDiamondInGameText"), "+2147483647");
    EXPECT_EQ(Text("GotKeyInGameText"), "+2147483647");
    EXPECT_EQ(Util::GetDiamond(), 2000000000);
    EXPECT_EQ(Util::GetKey(), INT32_MAX);
}

// A skipped advertisement only says so, and with no network ready nothing happens; either
// way the offer stays for another try.
TEST_F(ResultTest, X4WithoutAWatchedAdLeavesTheOfferUp) {
    ASSERT_TRUE(PlayToResult(1, {40, 5, 2, 10, 10}));
    engine::LocalServices& services = *E().services().Local();

    ASSERT_TRUE(TapControl(kX4));
    ASSERT_NE(services.CurrentAd(), nullptr);
    services.SkipAd();
    backend.RunFrame();
    ASSERT_FALSE(services.Toasts().empty());
    EXPECT_EQ(services.Toasts().back().text, "Rewarded was Failed");
    EXPECT_EQ(Text("GotDiamondInGameText"), "+5");
    EXPECT_EQ(Text("GotKeyInGameText"), "+2");
    EXPECT_EQ(Util::GetDiamond(), 15);
    EXPECT_EQ(Util::GetKey(), 12);
    EXPECT_TRUE(HasControl(kX4));

    services.SetAdReadiness({false, false});
    const size_t shown = services.AdsShown().size();
    const size_t toasts = services.Toasts().size();
    ASSERT_TRUE(TapControl(kX4));
    backend.RunSeconds(1.0);
    EXPECT_EQ(services.AdsShown().size(), shown);
    EXPECT_EQ(services.Toasts().size(), toasts);
    EXPECT_EQ(Text("GotDiamondInGameText"), "+5");
    EXPECT_EQ(Util::GetDiamond(), 15);
    EXPECT_TRUE(HasControl(kX4));
    EXPECT_TRUE(GM().OutScreenCan->ActiveSelf());
}

// The picture is read at the end of the frame that first drew the filled screen, and each
// fill replaces it; share hands the latest one over with the challenge.
TEST_F(ResultTest, ShareSendsTheLatestScreenshotWithTheChallenge) {
    FrameReader reader(E());
    std::vector<engine::Picture> shared;
    E().SetRenderer(&reader);
    const RendererReset reset{E()};
    E().services().Local()->SetShareTarget(std::make_unique<PictureKeeper>(shared));

    ASSERT_TRUE(PlayToResult(1, {300, 5, 2, 0, 0}));
    ASSERT_EQ(reader.reads.size(), 1u);
    ASSERT_TRUE(reader.firstResultFrame.has_value());
    EXPECT_EQ(reader.reads[0].frame, *reader.firstResultFrame);
    EXPECT_EQ(reader.reads[0].score, "300");
    EXPECT_EQ(reader.reads[0].diamonds, "+5");
    EXPECT_FALSE(GM().SStexture.Empty());

    log.Clear();
    const size_t jumps = backend.sounds().CountPlays("Audio/jump");
    ASSERT_TRUE(TapControl("GameManager.ClickToShare()"));
    const auto& shares = E().services().Local()->Shares();
    ASSERT_EQ(shares.size(), 1u);
    ASSERT_FALSE(E().settings().storePageUrl.empty());
    EXPECT_EQ(shares[0].fileName, "Ivorela");
    EXPECT_EQ(shares[0].message,
              "I challenge you to beat my high score in Ivorela " + E().settings().storePageUrl);
    EXPECT_EQ(shares[0].subject, "");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].rgba[0], 1);
    EXPECT_EQ(log.Count("ShareBtnClick"), 1u);
    EXPECT_EQ(backend.sounds().CountPlays("Audio/jump"), jumps + 1);

    WatchX4Ad();
    ASSERT_EQ(reader.reads.size(), 2u);
    EXPECT_EQ(reader.reads[1].diamonds, "+20");
    ASSERT_TRUE(TapControl("ShareButton"));
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[1].rgba[0], 2);
}

TEST_F(ResultTest, RestartLoadsTheSameLevelAfresh) {
    ASSERT_TRUE(PlayToResult(2, {30, 0, 0, 0, 0}));
    GM().UseKey = 8;
    log.Clear();
    const size_t reports = E().services().Local()->Reports().size();
    ASSERT_TRUE(TapControl("RestartButton"));
    EXPECT_EQ(log.Count("RestartBtnClick"), 1u);
    // Counted and committed in the tap, before the level is replaced.
    EXPECT_EQ(Committed("ReTryCounter"), 1);
    EXPECT_TRUE(AchievementsSince(reports).empty());
    EXPECT_EQ(GM().UseKey, 8);

    backend.RunFrame();
    EXPECT_EQ(E().ActiveSceneIndex(), 2);
    EXPECT_EQ(GM().UseKey, 2);
    EXPECT_EQ(GM().point, 0);
    EXPECT_FALSE(GM().isGameOver);
    EXPECT_FALSE(Named("OutScreenCan").ActiveSelf());
    EXPECT_EQ(Util::GetLevelName(), "City Light");
    // The fresh run plays to its own result screen.
    ASSERT_TRUE(FinishRun({10, 0, 0, 0, 0}));
    EXPECT_EQ(Text("LevelNameText"), "City Light");
}

// Every restart sends the tier its counter reaches, again and again until the next tier.
TEST_F(ResultTest, RestartSendsTheRetryTierOfTheCounter) {
    struct Row {
        int stored;
        const char* sent;  // empty: none
    };
    const Row rows[] = {
        {0, ""},
        {8, ""},
        {9, "AchivementRetry10"},
        {10, "AchivementRetry10"},
        {48, "AchivementRetry10"},
        {49, "AchivementRetry50"},
        {98, "AchivementRetry50"},
        {99, "AchivementRetry100"},
        {500, "AchivementRetry100"},
    };
    Load(1);
    for (const Row& row : rows) {
        SCOPED_TRACE("stored " + std::to_string(row.stored));
        ASSERT_TRUE(FinishRun({10, 0, 0, 0, 0}));
        Prefs().SetInt("ReTryCounter", row.stored);
        const size_t reports = E().services().Local()->Reports().size();
        ASSERT_TRUE(TapControl("GameManager.ClickToRestart()"));
        EXPECT_EQ(Committed("ReTryCounter"), row.stored + 1);
        const std::vector<std::string> sent = AchievementsSince(reports);
        if (std::string(row.sent).empty()) {
            EXPECT_TRUE(sent.empty());
        } else {
            EXPECT_EQ(sent, std::vector<std::string>{row.sent});
        }
        backend.RunFrame();  // the level again
    }
}

// Both lead to the home screen; the gift control's flag opens the gift box there, once.
TEST_F(ResultTest, HomeAndGiftControlsHeadForTheHomeScreen) {
    struct Row {
        const char* control;
        int flag;  // "OutGiftClick" after the tap; INT_MIN: never stored
        bool giftOpens;
    };
    const Row rows[] = {
        {"HomeButton", INT_MIN, false},
        {"GiftButton", 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.control);
        ASSERT_TRUE(PlayToResult(1, {10, 0, 0, 0, 0}));
        log.Clear();
        const size_t jumps = backend.sounds().CountPlays("Audio/jump");
        ASSERT_TRUE(TapControl(row.control));
        EXPECT_EQ(log.Count("HomeBtnClick"), 1u);
        EXPECT_EQ(Committed("OutGiftClick"), row.flag);
        EXPECT_EQ(backend.sounds().CountPlays("Audio/jump"), jumps + 1);
        backend.RunFrame();
        EXPECT_EQ(E().ActiveSceneIndex(), 0);
        EXPECT_EQ(Named("GiftCanvas").ActiveInHierarchy(), row.giftOpens);
        if (row.giftOpens) {
            EXPECT_EQ(Committed("OutGiftClick"), 0);
        }
    }
}

TEST_F(ResultTest, ControlsAreBoundToTheirOperations) {
    Load(1);
    const std::pair<const char*, const char*> bindings[] = {
        {"X4Button", "GameManager.GetExtra4Stuff()"},
        {"ShareButton", "GameManager.ClickToShare()"},
        {"HomeButton", "GameManager.ClickToHome()"},
        {"RestartButton", "GameManager.ClickToRestart()"},
        {"GiftButton", "GameManager.OnGiftClick()"},
    };
    for (const auto& [name, operation] : bindings) {
        EXPECT_EQ(Named(name).GetComponent<engine::UiButton>()->operation, operation) << name;
    }
}

}  // namespace
