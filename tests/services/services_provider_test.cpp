// The provider contract: a recording stand-in for an SDK-backed provider, handed to the game's
// mobile services, hears the game's calls and its reports reach the game in the callback step.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "platform/mobile_services.h"
#include "platform/services_provider.h"

using engine::Engine;
using engine::MobileServices;
using engine::Picture;
using engine::Settings;
using engine::Vec2;
using enginetest::EngineTest;
using enginetest::FrameHook;
using enginetest::Journal;
using enginetest::Probe;

namespace {

constexpr Vec2 kMiddle{360, 640};

// Writes every call it hears into the journal as "sdk: ..."; the test plays the SDK's answers.
class RecordingSdk : public engine::ServicesProvider {
public:
    // The journal is borrowed, so it must outlive the provider. The test's own entries go into the
    // same list, and one comparison therefore checks how provider calls and game callbacks
    // interleave.
    explicit RecordingSdk(Journal& journal) : j_(journal) {}

    void Start() override { Note("start"); }
    // One flag answers for every network and placement. The query leaves no journal entry, so the
    // expected lists hold only calls that ask the provider to do something.
    bool IsRewardedAdReady(std::string_view, std::string_view) const override { return adReady; }
    void ShowRewardedAd(std::string_view network, std::string_view placement) override {
        // Copied into owned strings because EndAd may run long after this call has returned, when
        // the views may no longer point at live text.
        shown_ = {std::string(network), std::string(placement)};
        Note("show " + shown_.first + "/" + shown_.second);
        // Has to follow the assignment to shown_, since EndAd reads the names from there.
        if (answerAtOnce) EndAd(true);
    }
    void LoadRewardedAd() override { Note("load"); }
    bool IsSignedIn() const override { return signedIn_; }
    void SignIn() override { Note("sign in"); }
    void UnlockAchievement(const std::string& name, const std::string& id) override {
        Note("achievement " + name + " " + id);
    }
    void ReportScore(int64_t score, const std::string& leaderboard, const std::string& id,
                     std::function<void(bool)> done) override {
        Note("score " + leaderboard + " " + id + " " + std::to_string(score));
        // Only the latest callback is kept; another accepted score would replace one that has not
        // been answered yet.
        scoreDone = std::move(done);
    }
    void ShowLeaderboardScreen() override { Note("leaderboards"); }
    void ShowAchievementScreen() override { Note("achievements"); }
    void ShowToast(std::string text, engine::ToastLength) override { Note("toast " + text); }
    void ShowAlert(std::string title, std::string, std::string, std::string,
                   std::function<void(int)> onButton) override {
        Note("alert " + title);
        alertAnswer = std::move(onButton);
    }
    // A single pixel of four RGBA bytes, which is where the 4 at the end of the expected share
    // entry comes from.
    Picture CaptureScreen() override { return {1, 1, {1, 2, 3, 4}}; }
    void ShareImage(const Picture& picture, const std::string& fileName, const std::string& message,
                    const std::string&) override {
        Note("share " + fileName + " " + message + " " + std::to_string(picture.rgba.size()));
    }
    void RequestStoreReview() override { Note("review"); }
    void Advance(double realSeconds) override { clock += realSeconds; }
    bool Capturing() const override { return capturing; }
    void OnPointer(const engine::PointerEvent& event) override {
        // Moves are dropped so that a tap leaves exactly two entries, whatever motion is reported
        // around it. Any kind other than Move and Press is noted as a release.
        if (event.kind != engine::PointerEventKind::Move) {
            Note(event.kind == engine::PointerEventKind::Press ? "press" : "release");
        }
    }
    void OnBack() override { Note("back"); }

    // The SDK's answers.
    void EndAd(bool completed) {
        // Reports the advertisement that last reached ShowRewardedAd. A request stopped earlier
        // does not change shown_, so an EndAd after it names the previous advertisement again.
        if (completed) {
            Events().AdCompleted(shown_.first, shown_.second);
        } else {
            Events().AdSkipped(shown_.first, shown_.second);
        }
    }
    void EndSignIn(bool succeeded) {
        // Set before the event goes out, so IsSignedIn already agrees with the report. A failure
        // also clears an earlier successful sign-in.
        signedIn_ = succeeded;
        if (succeeded) {
            Events().SignInSucceeded();
        } else {
            Events().SignInFailed();
        }
    }

    bool adReady = true;
    bool answerAtOnce = false;  // an advertisement ends inside the call that shows it
    bool capturing = false;
    double clock = 0.0;  // real seconds it was advanced by
    std::function<void(bool)> scoreDone;
    std::function<void(int)> alertAnswer;

private:
    void Note(const std::string& what) { j_.push_back("sdk: " + what); }

    Journal& j_;
    std::pair<std::string, std::string> shown_;
    bool signedIn_ = false;
};

class ProviderTest : public EngineTest {
protected:
    void SetUp() override {
        auto sdk = std::make_unique<RecordingSdk>(j);
        // Taken before the move below, which leaves the local pointer null but does not relocate
        // the object. The services own the provider from then on, so this pointer is good only as
        // long as they are.
        this->sdk = sdk.get();
        E().SetServices(
            std::make_unique<MobileServices>(E(), Settings::Defaults(), std::move(sdk)));
    }

    // Looked up on each call, so after SetServices it yields the new services rather than the ones
    // from SetUp.
    MobileServices& S() { return E().services(); }

    RecordingSdk* sdk = nullptr;
};

TEST_F(ProviderTest, AdvertisementReportsReachSubscribersAfterTheFramesGameCode) {
    EXPECT_EQ(S().Local(), nullptr) << "no local controls with another provider";
    S().SubscribeRewardedAdCompleted([&](const std::string& n, const std::string& p) {
        j.push_back("heard completed " + n + "/" + p);
    });
    S().SubscribeRewardedAdSkipped([&](const std::string& n, const std::string& p) {
        j.push_back("heard skipped " + n + "/" + p);
    });
    bool show = false;
    LoadScene([&](Engine& e) {
        // The probes on either side of the game object bracket its call: an event delivered in the
        // middle of game code would show up before "b:Frame".
        e.CreateObject("a").AddComponent<Probe>(j);
        e.CreateObject("game").AddComponent<FrameHook>().onFrame = [&] {
            // The exchange reads the flag and clears it in one step, so setting it once shows one
            // advertisement however many frames follow.
            if (std::exchange(show, false)) S().ShowRewardedAd();
        };
        e.CreateObject("b").AddComponent<Probe>(j);
    });

    // Reported between frames: heard in the next frame's callback step.
    j.clear();
    // Names both arguments, unlike the later calls, which leave them out and arrive as
    // AdMob/Default.
    S().ShowRewardedAd(engine::kAudienceNetwork, engine::kStartupPlacement);
    sdk->EndAd(false);
    EXPECT_EQ(j, (Journal{"sdk: show Audience Network/Startup"}));
    backend.RunFrame();
    EXPECT_EQ(j, (Journal{"sdk: show Audience Network/Startup", "a:Frame", "b:Frame",
                          "heard skipped Audience Network/Startup"}));

    // Reported inside the game's own call: still not in the middle of the game's code.
    sdk->answerAtOnce = true;
    show = true;
    j.clear();
    backend.RunFrame();
    EXPECT_EQ(j, (Journal{"a:Frame", "sdk: show AdMob/Default", "b:Frame",
                          "heard completed AdMob/Default"}));

    // Not ready: the provider is not asked to show.
    sdk->adReady = false;
    j.clear();
    S().ShowRewardedAd();
    // An empty journal shows that the provider was not asked and also that no skipped event was
    // made up for the refused request.
    EXPECT_TRUE(j.empty());
    EXPECT_EQ(log.Count("no rewarded advertisement ready on AdMob / Default"), 1u);

    // A report on its way when the services are replaced reaches none of their subscribers.
    sdk->EndAd(true);
    E().SetServices(std::make_unique<MobileServices>(E(), Settings::Defaults()));
    j.clear();
    backend.RunFrame();
    EXPECT_EQ(j, (Journal{"a:Frame", "b:Frame"}));
}

TEST_F(ProviderTest, GameServicesGetConfiguredIdentifiersAndAnswerInTheCallbackStep) {
    S().SubscribeSignInSucceeded([&] { j.push_back("heard signed in"); });
    S().SubscribeSignInFailed([&] { j.push_back("heard sign-in failed"); });
    S().Initialize();
    EXPECT_EQ(j, (Journal{"sdk: start", "sdk: sign in"}));
    sdk->EndSignIn(true);
    // The signed-in state can be read at once; only the event waits for the frame.
    EXPECT_TRUE(S().IsSignedIn());
    backend.RunFrame();
    EXPECT_EQ(j.back(), "heard signed in");

    j.clear();
    std::vector<bool> done;
    S().UnlockAchievement("AchivementScore100");
    S().UnlockAchievement("AchivementScore9000");  // names without an identifier stop here
    S().ReportScore(120, "The Ice", [&](bool ok) { done.push_back(ok); });
    // This leaderboard has no identifier, so the provider hears nothing and the services
    // themselves answer false.
    S().ReportScore(50, "The Moon", [&](bool ok) { done.push_back(ok); });
    EXPECT_EQ(j, (Journal{"sdk: achievement AchivementScore100 IvAch01",
                          "sdk: score The Ice IvLb01 120"}));
    EXPECT_EQ(log.Count("AchivementScore9000 is not configured"), 1u);
    // Calling an empty std::function throws, so the test stops here if the score never reached the
    // provider.
    ASSERT_TRUE(sdk->scoreDone);
    sdk->scoreDone(true);
    EXPECT_TRUE(done.empty()) << "answered in the callback step";
    backend.RunFrame();
    // The Ice was reported first but answered last: the false for The Moon was queued during its
    // own ReportScore call, the true only when scoreDone ran.
    EXPECT_EQ(done, (std::vector<bool>{false, true})) << "in the order they were answered";

    sdk->EndSignIn(false);
    backend.RunFrame();
    EXPECT_FALSE(S().IsSignedIn());
    EXPECT_EQ(j.back(), "heard sign-in failed");
}

TEST_F(ProviderTest, NativeCallsReachItAndItsScreensTakeThePointerAndTheBackKey) {
    int gamePresses = 0, gameBacks = 0;
    LoadScene([&](Engine& e) {
        e.CreateObject("game").AddComponent<FrameHook>().onFrame = [&] {
            gamePresses += E().input().PointerPressed();
            gameBacks += E().input().BackReleased();
        };
    });
    std::vector<int> answers;
    j.clear();
    S().ShowToast("Hello");
    S().ShowAlert("Exit App", "Do you want to exit?", "Yes", "No",
                  [&](int button) { answers.push_back(button); });
    // The file name would climb out of its folder, so the services drop this request; only the
    // second share appears in the journal below.
    S().ShareImage(S().CaptureScreen(), "../shot", "refused", "");
    S().ShareImage(S().CaptureScreen(), "Ivorela", "scored", "");
    S().RequestStoreReview();
    S().ShowLeaderboardScreen();
    S().ShowAchievementScreen();
    S().LoadRewardedAd();
    EXPECT_EQ(j, (Journal{"sdk: toast Hello", "sdk: alert Exit App", "sdk: share Ivorela scored 4",
                          "sdk: review", "sdk: leaderboards", "sdk: achievements", "sdk: load"}));

    ASSERT_TRUE(sdk->alertAnswer);
    // The button number passes through unchanged: 1 goes in here and 1 comes out in answers.
    sdk->alertAnswer(1);
    EXPECT_TRUE(answers.empty()) << "answered in the callback step";
    backend.RunFrame();
    EXPECT_EQ(answers, (std::vector<int>{1}));

    sdk->capturing = true;
    j.clear();
    Tap(kMiddle);
    backend.Back();
    backend.RunFrame();
    EXPECT_EQ(j, (Journal{"sdk: press", "sdk: release", "sdk: back"}));
    // While the provider captures, the press and the back key reach it alone, so the game's
    // counters stay at zero although its frame hook reads the input.
    EXPECT_EQ(gamePresses, 0);
    EXPECT_EQ(gameBacks, 0);

    // Its clock runs on real time, whatever the game's time scale.
    E().time().SetTimeScale(0.0f);
    // Earlier frames have already advanced the clock, so only the difference is compared. Sixty
    // frames add one second, a sixtieth each, even with the time scale at zero; the tolerance
    // absorbs rounding in the sum.
    const double before = sdk->clock;
    backend.RunFrames(60);
    EXPECT_NEAR(sdk->clock - before, 1.0, 1e-4);
}

}  // namespace
