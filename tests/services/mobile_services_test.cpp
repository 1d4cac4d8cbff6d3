// The local mobile services: rewarded test advertisements, their events and the input they
// take, alerts, game services with their own record, and image share.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/local_services.h"
#include "platform/mobile_services.h"
#include "platform/ui.h"

using engine::AdReadiness;
using engine::Engine;
using engine::HeadlessBackend;
using engine::HeadlessOptions;
using engine::LocalServices;
using engine::MemoryPrefBackend;
using engine::MobileServices;
using engine::Picture;
using engine::ServiceScreen;
using engine::Settings;
using engine::Vec2;
using enginetest::EngineTest;
using enginetest::FrameHook;
using enginetest::Journal;
using enginetest::Probe;

namespace {

// On the headless 720 x 1280 screen (origin bottom-left): the close control sits in the
// top-right corner, the alert's buttons share a strip just below the middle.
constexpr Vec2 kCloseControl{700, 1260};
// A point on the covering screen but away from its close control, so a tap here must leave an
// advertisement or a game-service screen open.
constexpr Vec2 kMiddle{360, 640};
// Both button points share the height 550, 90 below the middle. Button 0 is the left one and
// button 1 the right, matching the index the alert answers with.
constexpr Vec2 kAlertButton0{200, 550};
constexpr Vec2 kAlertButton1{520, 550};

// Held as std::string because the tables below store strings and the listeners receive them, so
// expected and heard values compare by content.
const std::string kAudience(engine::kAudienceNetwork);
const std::string kAdMob(engine::kAdMob);
const std::string kStartup(engine::kStartupPlacement);
const std::string kDefault(engine::kDefaultPlacement);

// One advertisement event as a listener heard it.
struct Heard {
    std::string kind;  // "completed" or "skipped"
    std::string network;
    std::string placement;
    // Engine frame count at the moment of delivery. Comparing it with the frame the advertisement
    // opened in turns the timing rules into exact frame numbers.
    uint64_t frame = 0;
};

class ServicesTest : public EngineTest {
protected:
    // Replaces the engine's services before the test body runs, so that each test starts with a
    // memory record it can read through `record`.
    void SetUp() override { Install(Settings::Defaults()); }

    // Fresh services with `settings`; their record stays reachable through `record`.
    MobileServices& Install(Settings settings) {
        // This local hides the fixture's `backend`, which is the headless phone. The raw pointer
        // has to be taken before the move below, because the unique_ptr is null afterwards.
        auto backend = std::make_unique<MemoryPrefBackend>();
        record = backend.get();
        // The engine takes over the services, and they take over the store. A further Install
        // points `record` at the new store, and subscriptions made on the earlier services do not
        // carry over.
        E().SetServices(
            std::make_unique<MobileServices>(E(), std::move(settings), std::move(backend)));
        return S();
    }

    // Both advertisement events into `heard`, with the frame each arrived in.
    void ListenToAds() {
        // Call this after Install, since it subscribes to the services installed at that moment.
        // The subscription ids are dropped, so these listeners stay for the rest of the test.
        S().SubscribeRewardedAdCompleted([this](const std::string& n, const std::string& p) {
            heard.push_back({"completed", n, p, E().time().FrameCount()});
        });
        S().SubscribeRewardedAdSkipped([this](const std::string& n, const std::string& p) {
            heard.push_back({"skipped", n, p, E().time().FrameCount()});
        });
    }

public:
    // Public for the cases of a table.
    MobileServices& S() { return E().services(); }
    LocalServices& L() { return *S().Local(); }
    // The key is queued first and then taken by the frame that follows, so its effect can be
    // checked as soon as this returns.
    void Back() {
        backend.Back();
        backend.RunFrame();
    }

protected:
    // Not owned: the installed services hold the store, and the pointer is good only while they
    // exist.
    MemoryPrefBackend* record = nullptr;
    // Deliveries in order of arrival, so its size also shows that an event did not come twice.
    std::vector<Heard> heard;
};

// --- Readiness ------------------------------------------------------------------------------

struct ReadinessCase {
    // Both the text given to Parse and the suffix of the test's name, so it must be unique in the
    // table and made of characters GoogleTest accepts in names.
    const char* word;
    bool audienceStartup;
    bool admobDefault;
};

// GoogleTest finds this by argument type and prints the word in its messages; without it a failing
// case would be shown as raw bytes.
void PrintTo(const ReadinessCase& c, std::ostream* os) { *os << c.word; }

// The parameter interface is mixed in separately because ServicesTest is an ordinary fixture that
// the TEST_F cases use without a parameter.
class AdReadinessTest : public ServicesTest, public ::testing::WithParamInterface<ReadinessCase> {};

TEST_P(AdReadinessTest, EachNetworkIsReadyOnlyWithItsOwnPlacement) {
    const ReadinessCase& c = GetParam();
    const std::optional<AdReadiness> readiness = AdReadiness::Parse(c.word);
    // Fatal on purpose: the optional is dereferenced on the next line.
    ASSERT_TRUE(readiness.has_value());
    L().SetAdReadiness(*readiness);

    EXPECT_EQ(S().IsRewardedAdReady(engine::kAudienceNetwork, engine::kStartupPlacement),
              c.audienceStartup);
    // The flags are independent. With the word "audience", the check above expects true while this
    // one and the default query expect false.
    EXPECT_EQ(S().IsRewardedAdReady(engine::kAdMob, engine::kDefaultPlacement), c.admobDefault);
    EXPECT_EQ(S().IsRewardedAdReady(), c.admobDefault) << "the default is AdMob's placement";
    // Swapped placements and a network the game does not use are never ready.
    EXPECT_FALSE(S().IsRewardedAdReady(engine::kAudienceNetwork, engine::kDefaultPlacement));
    EXPECT_FALSE(S().IsRewardedAdReady(engine::kAdMob, engine::kStartupPlacement));
    EXPECT_FALSE(S().IsRewardedAdReady("Other Network", engine::kDefaultPlacement));

    // Showing what is not ready shows nothing and says so.
    S().ShowRewardedAd(engine::kAudienceNetwork, engine::kStartupPlacement);
    // Under "both" and "audience" the request opens an advertisement; under "none" and "admob"
    // nothing may be on screen.
    EXPECT_EQ(L().CurrentAd() != nullptr, c.audienceStartup);
    if (!c.audienceStartup) {
        // The count must be exactly one: the refused request logs this message, and the readiness
        // queries above must not have added to it.
        EXPECT_EQ(log.Count("no rewarded advertisement ready"), 1u);
    }
}

// Four words for two flags, so the table covers every combination of the two networks.
INSTANTIATE_TEST_SUITE_P(Words, AdReadinessTest,
                         ::testing::Values(ReadinessCase{"both", true, true},
                                           ReadinessCase{"none", false, false},
                                           ReadinessCase{"audience", true, false},
                                           ReadinessCase{"admob", false, true}),
                         [](const auto& info) { return std::string(info.param.word); });

// Parsing needs no engine, so this runs without the fixture. Matching is case-sensitive: "both" is
// accepted in the table above and "Both" is refused here.
TEST(AdReadinessWords, ReadyIsBothAndOtherWordsAreRefused) {
    const std::optional<AdReadiness> ready = AdReadiness::Parse("ready");
    ASSERT_TRUE(ready.has_value());
    EXPECT_TRUE(ready->audience && ready->admob);
    EXPECT_FALSE(AdReadiness::Parse("Both").has_value());
    EXPECT_FALSE(AdReadiness::Parse("").has_value());
}

// --- Showing to the end --------------------------------------------------------------------

struct ShowCase {
    const char* name;
    std::string network;
    std::string placement;
    // Zero stops the game's clock. The advertisement must still end after the same number of
    // frames.
    float timeScale;
    bool fromGameCode;  // shown in a component's per-frame step instead of between frames
};

void PrintTo(const ShowCase& c, std::ostream* os) { *os << c.name; }

class AdShowTest : public ServicesTest, public ::testing::WithParamInterface<ShowCase> {};

// The advertisement covers the screen for the whole test length in real time, counted from
// the moment it opened, whatever the game's time scale.
TEST_P(AdShowTest, CompletesAfterItsLengthInRealTime) {
    const ShowCase& c = GetParam();
    ListenToAds();
    // A one-shot request from the test to the hook below, which lets the test choose the exact
    // frame in which game code asks for the advertisement.
    bool show = false;
    LoadScene([&](Engine& e) {
        e.CreateObject("game").AddComponent<FrameHook>().onFrame = [&] {
            if (!show) return;
            // Cleared before the request so that the hook asks once. Left set, it would ask again
            // in each later frame, including those after the reload.
            show = false;
            S().ShowRewardedAd(c.network, c.placement);
        };
    });
    // Set before the advertisement opens, so the paused cases run their whole countdown with the
    // game's clock stopped.
    E().time().SetTimeScale(c.timeScale);
    backend.RunFrame();

    if (c.fromGameCode) {
        // The hook shows the advertisement during this frame's game step. The other branch opens
        // it between two frames, with no game code running.
        show = true;
        backend.RunFrame();
    } else {
        S().ShowRewardedAd(c.network, c.placement);
    }
    ASSERT_NE(L().CurrentAd(), nullptr);
    // Counting from the advertisement's own opening frame lets both ways of showing share the same
    // arithmetic below.
    const uint64_t opened = L().CurrentAd()->frame;
    EXPECT_EQ(L().CurrentAd()->network, c.network);
    EXPECT_EQ(L().CurrentAd()->placement, c.placement);
    EXPECT_FALSE(S().IsRewardedAdReady(c.network, c.placement)) << "one at a time";
    // An open advertisement blocks the other network too, not just the placement being shown.
    EXPECT_FALSE(S().IsRewardedAdReady(engine::kAudienceNetwork, engine::kStartupPlacement));

    // 5 s at 1/60 s: the completion arrives in the 300th frame after the one it opened in.
    while (E().time().FrameCount() < opened + 299) backend.RunFrame();
    // 299 frames at 1/60 s are about 4.983 s, just short of the length, so neither event may have
    // arrived.
    EXPECT_TRUE(heard.empty()) << "still on screen after 299 frames";
    ASSERT_NE(L().CurrentAd(), nullptr);
    backend.RunFrame();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, "completed");
    EXPECT_EQ(heard[0].network, c.network);
    EXPECT_EQ(heard[0].placement, c.placement);
    // 300 / 60 = 5 s. If the advertisement opened in frame 2, for example, the event must carry
    // frame 302, whether it was shown from game code or between frames.
    EXPECT_EQ(heard[0].frame, opened + 300);
    EXPECT_EQ(L().CurrentAd(), nullptr);
    ASSERT_EQ(L().AdsShown().size(), 1u);
    EXPECT_EQ(L().AdsShown()[0].outcome, "completed");
    // The tolerance is there because 1/60 has no exact binary form, so a sum of 300 steps can miss
    // 5 by a rounding error.
    EXPECT_NEAR(L().AdsShown()[0].elapsed, 5.0, 1e-4);

    // The network has its next advertisement a reload time (1 s) after the end.
    backend.RunFrames(59);
    // 59 frames are about 0.983 s, so the reload is still running; the single frame that follows
    // completes the second.
    EXPECT_FALSE(S().IsRewardedAdReady(c.network, c.placement));
    backend.RunFrame();
    EXPECT_TRUE(S().IsRewardedAdReady(c.network, c.placement));
    // Reloading is silent: becoming ready again must not deliver another event.
    EXPECT_EQ(heard.size(), 1u);
}

// Each network appears once at normal speed and once paused, and once from game code and once
// between frames, so a fault tied to one of these shows up in a particular pair of rows.
INSTANTIATE_TEST_SUITE_P(
    Shows, AdShowTest,
    ::testing::Values(ShowCase{"AdMobBetweenFrames", kAdMob, kDefault, 1.0f, false},
                      ShowCase{"AudienceFromGameCode", kAudience, kStartup, 1.0f, true},
                      ShowCase{"AdMobFromGameCodeWhilePaused", kAdMob, kDefault, 0.0f, true},
                      ShowCase{"AudienceWhilePaused", kAudience, kStartup, 0.0f, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The reload ends on the frame that completes its length, at any steady frame rate.
TEST(AdReload, EndsAfterItsLengthAtCommonFrameRates) {
    engine::LogCapture log;
    // The frame times 1/60, 1/50 and 1/30 are inexact as floats, and their sums can fall slightly
    // short of a whole second. The expected counts leave no room for an extra frame caused by
    // that.
    for (const int fps : {60, 50, 30}) {
        SCOPED_TRACE(fps);
        HeadlessOptions options;
        options.frameTime = 1.0f / static_cast<float>(fps);
        // A separate phone for each rate, so no clock, advertisement or reload carries over from
        // the rate before.
        HeadlessBackend phone(options);
        MobileServices& s = phone.engine().services();
        phone.RunFrame();
        s.ShowRewardedAd();
        int frames = 0;
        // The limit of ten seconds' worth of frames makes an advertisement that fails to close end
        // in a failed check, not an endless loop.
        for (; s.Local()->CurrentAd() && frames < 10 * fps; ++frames) phone.RunFrame();
        EXPECT_EQ(frames, 5 * fps) << "watched for 5 s";
        // One frame short of the reload. At 50 frames per second this runs 49 frames, or 0.98 s,
        // and the next frame must make the advertisement ready.
        phone.RunFrames(fps - 1);
        EXPECT_FALSE(s.IsRewardedAdReady());
        phone.RunFrame();
        EXPECT_TRUE(s.IsRewardedAdReady()) << "1 s after the end";
    }
}

// --- Closing early ---------------------------------------------------------------------------

struct SkipCase {
    const char* name;
    // Receives the running fixture, because a plain function is not a member of it and can reach
    // only its public helpers.
    std::function<void(ServicesTest&)> act;
    // Whether the action must close the advertisement. When false, the same advertisement has to
    // stay open and run to its end.
    bool skipped;
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class AdSkipTest : public ServicesTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(AdSkipTest, ClosingEarlyIsASkip) {
    const SkipCase& c = GetParam();
    ListenToAds();
    // Frames run before and after the request, so the advertisement has been on screen for a frame
    // when the action begins.
    backend.RunFrame();
    S().ShowRewardedAd(engine::kAudienceNetwork, engine::kStartupPlacement);
    backend.RunFrame();
    c.act(*this);
    backend.RunFrame();  // anything posted is delivered by now
    if (c.skipped) {
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].kind, "skipped");
        EXPECT_EQ(heard[0].network, kAudience);
        EXPECT_EQ(heard[0].placement, kStartup);
        EXPECT_EQ(L().CurrentAd(), nullptr);
        // The record of shown advertisements keeps the outcome as well, so it must agree with the
        // event the listener heard.
        EXPECT_EQ(L().AdsShown().back().outcome, "skipped");
    } else {
        EXPECT_TRUE(heard.empty());
        ASSERT_NE(L().CurrentAd(), nullptr);
    }
    // A skipped advertisement never completes later; an open one still does.
    backend.RunSeconds(5.0);
    // Five more seconds cover the whole length. A skipped advertisement must leave the list at its
    // one event, while one that stayed open adds its completion here.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].kind, c.skipped ? "skipped" : "completed");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AdSkipTest,
    ::testing::Values(SkipCase{"SkipAd",
                               [](ServicesTest& t) {
                                   // Closes through the service itself, without any input, as a
                                   // baseline for the ways that go through the pointer or the back
                                   // key.
                                   t.L().SkipAd();
                                   t.Tap(kMiddle);  // a frame goes by; the tap is not the ad's
                               },
                               true},
                      SkipCase{"BackKey", [](ServicesTest& t) { t.Back(); }, true},
                      SkipCase{"TapOnClose", [](ServicesTest& t) { t.Tap(kCloseControl); }, true},
                      SkipCase{"HeldOnClose",
                               [](ServicesTest& t) {
                                   t.PressAt(kCloseControl);
                                   // Released at {690, 1250}, ten units from the press on both
                                   // axes. That is still on the control, so a small slip of the
                                   // finger counts as a close.
                                   t.ReleaseAt({kCloseControl.x - 10, kCloseControl.y - 10});
                               },
                               true},
                      SkipCase{"PressOnCloseReleasedElsewhere",
                               [](ServicesTest& t) {
                                   t.PressAt(kCloseControl);
                                   // Sliding off the control before lifting cancels the close: the
                                   // release position matters as well as the press.
                                   t.ReleaseAt(kMiddle);
                               },
                               false},
                      SkipCase{"PressElsewhereReleasedOnClose",
                               [](ServicesTest& t) {
                                   t.PressAt(kMiddle);
                                   // The reverse case: ending on the control is not enough when
                                   // the press began elsewhere.
                                   t.ReleaseAt(kCloseControl);
                               },
                               false},
                      SkipCase{"TapOnTheAd", [](ServicesTest& t) { t.Tap(kMiddle); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- When events arrive --------------------------------------------------------------------

// Events reach the game in the package-callback step: after every per-frame step of the
// frame in which the advertisement ended, never in the middle of game code.
TEST_F(ServicesTest, AdEventsArriveAfterTheFramesGameCode) {
    // The listeners write into the same journal as the probes, so a single comparison shows where
    // delivery falls among the game's steps.
    S().SubscribeRewardedAdSkipped(
        [&](const std::string&, const std::string&) { j.push_back("skipped"); });
    S().SubscribeRewardedAdCompleted(
        [&](const std::string&, const std::string&) { j.push_back("completed"); });
    LoadScene([&](Engine& e) {
        // Two probes are needed: with one, delivery between the steps of two components would go
        // unnoticed.
        e.CreateObject("a").AddComponent<Probe>(j);
        e.CreateObject("b").AddComponent<Probe>(j);
    });
    S().ShowRewardedAd();
    backend.RunFrame();
    // Drops what the probes wrote while starting up, leaving only the frame under test in the
    // journal.
    j.clear();
    Tap(kCloseControl);  // closed while input is sampled, before the game's steps
    EXPECT_EQ(j, (Journal{"a:Frame", "b:Frame", "skipped"}));

    // Waits out the reload after the skip; without it the next request would find nothing ready.
    backend.RunSeconds(1.0);
    S().ShowRewardedAd();
    // Stops at 299 frames, one step before the end, so that the next single frame is the one that
    // completes the advertisement.
    backend.RunSeconds(5.0 - 1.0 / 60);
    j.clear();
    backend.RunFrame();  // watched to the end in this frame's package step
    EXPECT_EQ(j, (Journal{"a:Frame", "b:Frame", "completed"}));
}

// Listeners are looked up when the event is delivered.
TEST_F(ServicesTest, UnsubscribedListenersHearNothing) {
    Journal heardBy;
    const engine::Subscription first = S().SubscribeRewardedAdSkipped(
        [&](const std::string&, const std::string&) { heardBy.push_back("first"); });
    // Declared before the second listener because that lambda captures it by reference. The real
    // id is assigned further down, and the lambda reads it only when the event is delivered.
    engine::Subscription third = 0;
    S().SubscribeRewardedAdSkipped([&](const std::string&, const std::string&) {
        heardBy.push_back("second");
        S().Unsubscribe(third);  // goes before its turn in the same delivery
    });
    third = S().SubscribeRewardedAdSkipped(
        [&](const std::string&, const std::string&) { heardBy.push_back("third"); });
    // A valid id differs from 0, so the zero that `third` starts with cannot be mistaken for a
    // subscription.
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, third);

    backend.RunFrame();
    S().ShowRewardedAd();
    L().SkipAd();            // the event is on its way...
    // Removed after the skip but before delivery. A list of listeners copied at the moment of the
    // skip would still call it.
    S().Unsubscribe(first);  // ...when its first listener leaves
    backend.RunFrame();
    // "first" left before the delivery and "third" during it, so only the listener between them
    // remains. Removal must therefore be safe while the listeners are being called.
    EXPECT_EQ(heardBy, (Journal{"second"}));
}

// --- Input under the platform screens --------------------------------------------------------

// What game code saw of the pointer, frame by frame.
struct PointerReader : engine::Component {
    // Running totals since the scene was loaded. The checks compare whole totals, so an expected
    // count that stays the same means the game saw nothing new.
    int presses = 0, releases = 0, heldFrames = 0, backs = 0;
    void OnFrame() override {
        const engine::Input& in = GetEngine().input();
        // Adds one in a frame where the flag is set and nothing otherwise, so a press is counted
        // once however long the finger stays down.
        presses += in.PointerPressed();
        releases += in.PointerReleased();
        heldFrames += in.PointerHeld();
        backs += in.BackReleased();
    }
};

// Watches the game from two sides at once, through the raw pointer state and through a button's
// click, since either could let a captured press through.
class CaptureTest : public ServicesTest {
protected:
    void SetUp() override {
        // Must come first: the tests of this fixture use the services that the base class
        // installs.
        ServicesTest::SetUp();
        LoadScene([this](Engine& e) {
            // The scene's object owns the component; this pointer is valid while that scene stays
            // loaded.
            reader = &e.CreateObject("reader").AddComponent<PointerReader>();
            engine::UiCanvas& canvas = e.CreateObject("canvas").AddComponent<engine::UiCanvas>();
            engine::UiRect& rect =
                canvas.Object().CreateChild("button").AddComponent<engine::UiRect>();
            // Anchors in opposite corners with no size added stretch the button over its canvas,
            // so a tap at kMiddle would click it unless something above takes the press.
            rect.anchorMin = {0, 0};
            rect.anchorMax = {1, 1};
            rect.sizeDelta = {0, 0};
            rect.Object().AddComponent<engine::UiButton>().Bind("Menu.Play()",
                                                                [this] { ++clicks; });
        });
    }

    // Takes expected totals, not differences from the previous call. `when` joins the failure
    // message, because one test calls this at several points.
    void ExpectGameSaw(int presses, int releases, int heldFrames, int clicksSeen,
                       const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(reader->presses, presses);
        EXPECT_EQ(reader->releases, releases);
        EXPECT_EQ(reader->heldFrames, heldFrames);
        EXPECT_EQ(clicks, clicksSeen);
    }

    PointerReader* reader = nullptr;
    int clicks = 0;
};

TEST_F(CaptureTest, TheGameSeesNothingOfAPressUnderAnAdvertisement) {
    // Shows that the reader and the button do respond, which gives meaning to the unchanged totals
    // that follow.
    Tap(kMiddle);
    ExpectGameSaw(1, 1, 0, 1, "before the advertisement");

    S().ShowRewardedAd();
    PressAt(kMiddle);
    // Moves with the finger down, so that a drag under the advertisement is covered as well as a
    // press and a release.
    backend.Move({300, 600});
    backend.RunFrames(3);
    ReleaseAt(kMiddle);
    backend.Back();
    backend.RunFrame();
    EXPECT_EQ(reader->backs, 0) << "the back key went to the advertisement";
    // The same totals as before the advertisement: press, drag, release and the frames in between
    // all stayed hidden.
    ExpectGameSaw(1, 1, 0, 1, "under the advertisement");
    EXPECT_EQ(L().CurrentAd(), nullptr) << "closed by the back key";

    Tap(kMiddle);
    // The capture must end with the advertisement. The very next tap counts in full and clicks the
    // button.
    ExpectGameSaw(2, 2, 0, 2, "after the advertisement");
}

// A press that began under the advertisement belongs to it, even when it ends after the
// advertisement has gone.
TEST_F(CaptureTest, APressBegunUnderTheAdvertisementIsNotTheGames) {
    S().ShowRewardedAd();
    backend.RunFrame();
    PressAt(kMiddle);
    // Ends the advertisement while the finger is still down, leaving a press whose owner has gone.
    L().CompleteAd();
    backend.RunFrames(2);
    ASSERT_EQ(L().CurrentAd(), nullptr);
    backend.Move({300, 300});
    backend.RunFrame();
    ReleaseAt(kMiddle);
    // All zeros: neither the held frames after the end nor the release may reach the game, or the
    // button could be clicked by a finger that never pressed it for the game.
    ExpectGameSaw(0, 0, 0, 0, "released after the advertisement");

    Tap(kMiddle);
    ExpectGameSaw(1, 1, 0, 1, "the next tap");
}

// A press the game holds when the advertisement opens is lifted for it at once, and its end
// is no release for the game either.
TEST_F(CaptureTest, AnAdvertisementTakesAPressTheGameHeld) {
    PressAt(kMiddle);
    backend.RunFrame();
    // One press and two held frames: PressAt's own frame and the one after it both count as held.
    ExpectGameSaw(1, 0, 2, 0, "held before the advertisement");

    S().ShowRewardedAd();
    // No pointer event arrives in these frames, so the held state has to be cleared by the
    // advertisement opening, not by the next movement. Otherwise the held count would grow to 5.
    backend.RunFrames(3);  // the finger stays down without moving
    ExpectGameSaw(1, 0, 2, 0, "held under the advertisement");
    L().SkipAd();
    backend.RunFrame();
    ReleaseAt(kMiddle);
    ExpectGameSaw(1, 0, 2, 0, "released after it");

    Tap(kMiddle);
    // Two presses but a single release: the press that was taken away never gets one. Game code
    // that pairs the two has to cope with this.
    ExpectGameSaw(2, 1, 2, 1, "the next tap");
}

// --- Alerts ----------------------------------------------------------------------------------

TEST_F(ServicesTest, TappingAnAlertButtonAnswersWithItsIndexInThePackageStep) {
    LoadScene([&](Engine& e) { e.CreateObject("game").AddComponent<Probe>(j); });
    for (const int button : {0, 1}) {
        SCOPED_TRACE(button);
        // The answer goes into the probe's journal, so its place relative to the game's step in
        // that frame can be checked.
        S().ShowAlert("Rate", "Do you like it?", "Yes", "No",
                      [&](int answer) { j.push_back("answer " + std::to_string(answer)); });
        ASSERT_NE(L().CurrentAlert(), nullptr);
        EXPECT_EQ(L().CurrentAlert()->buttons[button], button == 0 ? "Yes" : "No");
        backend.RunFrame();
        EXPECT_EQ(L().AlertButtonAt(button == 0 ? kAlertButton0 : kAlertButton1), button);
        // Pressed on one button and released on the other: neither.
        PressAt(button == 0 ? kAlertButton1 : kAlertButton0);
        ReleaseAt(button == 0 ? kAlertButton0 : kAlertButton1);
        ASSERT_NE(L().CurrentAlert(), nullptr);

        j.clear();
        Tap(button == 0 ? kAlertButton0 : kAlertButton1);
        // The answer arrives in the same frame as the tap but after the game's step, as
        // advertisement events do.
        EXPECT_EQ(j, (Journal{"game:Frame", "answer " + std::to_string(button)}));
        EXPECT_EQ(L().CurrentAlert(), nullptr);
    }
    EXPECT_EQ(L().AlertButtonAt(kMiddle), -1);
    EXPECT_EQ(L().AlertButtonAt(kCloseControl), -1);
}

TEST_F(ServicesTest, OnlyOneAlertAtATimeAndOnlyItsButtonsCloseIt) {
    std::vector<int> answers;
    EXPECT_FALSE(L().AnswerAlert(0)) << "no alert is open";

    S().ShowAlert("First", "", "Yes", "No", [&](int a) { answers.push_back(a); });
    // Adding 10 marks the second alert's answers. If its callback were ever called, a 10 or 11
    // would appear in the list.
    S().ShowAlert("Second", "", "Ok", "Cancel", [&](int a) { answers.push_back(10 + a); });
    EXPECT_EQ(log.Count("\"Second\" not shown"), 1u);
    ASSERT_NE(L().CurrentAlert(), nullptr);
    EXPECT_EQ(L().CurrentAlert()->title, "First");

    // Two buttons make 0 and 1 the valid answers. An index outside that range is refused and the
    // alert stays open.
    EXPECT_FALSE(L().AnswerAlert(2));
    EXPECT_FALSE(L().AnswerAlert(-1));
    Back();
    EXPECT_FALSE(E().input().BackReleased()) << "the back key went to the alert";
    Tap(kCloseControl);
    ASSERT_NE(L().CurrentAlert(), nullptr) << "an alert must be answered";
    EXPECT_TRUE(answers.empty());

    EXPECT_TRUE(L().AnswerAlert(1));
    EXPECT_TRUE(answers.empty()) << "delivered in the next package step";
    // The alert is closed from the moment it is answered, although its callback has not run yet,
    // so a second answer cannot be queued behind the first.
    EXPECT_FALSE(L().AnswerAlert(1)) << "already answered";
    backend.RunFrame();
    EXPECT_EQ(answers, (std::vector<int>{1}));
}

// --- Game services ---------------------------------------------------------------------------

TEST_F(ServicesTest, InitialisingSignsInAfterTheDelay) {
    int succeeded = 0, failed = 0;
    S().SubscribeSignInSucceeded([&] { ++succeeded; });
    S().SubscribeSignInFailed([&] { ++failed; });
    backend.RunFrame();
    EXPECT_FALSE(S().IsInitialized());
    S().Initialize();
    // Initialised at once, while the sign-in it starts is still under way; the two states must not
    // be treated as one.
    EXPECT_TRUE(S().IsInitialized());
    backend.RunFrames(29);  // 0.5 s at 1/60 s is 30 frames
    EXPECT_FALSE(S().IsSignedIn());
    EXPECT_EQ(succeeded, 0);
    backend.RunFrame();
    EXPECT_TRUE(S().IsSignedIn());
    EXPECT_EQ(succeeded, 1);

    // A repeated call is logged and starts no second sign-in.
    S().Initialize();
    S().SignIn();  // already signed in
    // Twice the sign-in delay, so a sign-in wrongly started by either call above would have
    // finished and raised the count.
    backend.RunSeconds(1.0);
    EXPECT_EQ(log.Count("already initialised"), 1u);
    EXPECT_EQ(succeeded, 1);
    EXPECT_EQ(failed, 0);
}

TEST_F(ServicesTest, AFailingSignInRaisesTheFailedEvent) {
    int succeeded = 0, failed = 0;
    S().SubscribeSignInSucceeded([&] { ++succeeded; });
    S().SubscribeSignInFailed([&] { ++failed; });
    // Set before Initialize, because that call already starts the sign-in.
    L().SetSignInSucceeds(false);
    S().Initialize();
    backend.RunSeconds(0.5);
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(S().IsSignedIn());

    // A sign-in under way ends at once with the new result.
    L().SetSignInSucceeds(true);
    // After a failure, SignIn alone tries again, with no second Initialize.
    S().SignIn();
    backend.RunFrame();
    EXPECT_FALSE(S().IsSignedIn());
    // The attempt began with success configured and has run for one of its 30 frames. The new
    // result must replace the old one and end the attempt in the next frame.
    L().SetSignInSucceeds(false);
    backend.RunFrame();
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(succeeded, 0);
    EXPECT_FALSE(S().IsSignedIn());
}

class SignedInTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        S().Initialize();
        backend.RunSeconds(0.5);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so tests using this
        // fixture can rely on being signed in.
        ASSERT_TRUE(S().IsSignedIn());
    }
};

TEST_F(SignedInTest, ScoresAndAchievementsGoToTheRecordNotTheGamesStore) {
    std::vector<bool> done;
    S().UnlockAchievement("AchivementScore100");
    // The highest score is neither first nor last, so a best score of 200 cannot come from simply
    // keeping the first or the latest report.
    for (const int64_t score : {120, 80, 200, 150}) {
        S().ReportScore(score, "The Ice", [&](bool ok) { done.push_back(ok); });
    }
    EXPECT_TRUE(done.empty()) << "answered in the package step";
    backend.RunFrame();
    EXPECT_EQ(done, (std::vector<bool>{true, true, true, true}));

    EXPECT_TRUE(L().IsUnlocked("AchivementScore100"));
    EXPECT_FALSE(L().IsUnlocked("AchivementScore250"));
    EXPECT_EQ(L().BestScore("The Ice"), 200);
    // A leaderboard without a report gives no value, which keeps it distinct from a best score of
    // 0.
    EXPECT_EQ(L().BestScore("City Light"), std::nullopt);
    // One achievement and four scores. Reports are kept in the order they were made, including
    // those that did not raise the best score.
    ASSERT_EQ(L().Reports().size(), 5u);
    EXPECT_EQ(L().Reports()[0].kind, "achievement");
    // Game code passes names, but reports and stored keys carry the configured id.
    EXPECT_EQ(L().Reports()[0].id, "IvAch01");
    EXPECT_EQ(L().Reports()[4].kind, "score");
    EXPECT_EQ(L().Reports()[4].id, "IvLb01");
    // The last report keeps the 150 it was sent with, although the best stays at 200.
    EXPECT_EQ(L().Reports()[4].score, 150);

    const engine::PrefSnapshot& committed = record->Committed();
    // Five reports leave two entries: one for the achievement, and one for the leaderboard whose
    // best score is updated in place.
    EXPECT_EQ(committed.size(), 2u);
    ASSERT_TRUE(committed.count("unlocked:IvAch01"));
    EXPECT_EQ(std::get<int32_t>(committed.at("unlocked:IvAch01")), 1);
    ASSERT_TRUE(committed.count("best:IvLb01"));
    // The best score is stored as decimal text, unlike the unlock mark above, which is an integer.
    EXPECT_EQ(std::get<std::string>(committed.at("best:IvLb01")), "200");
    EXPECT_TRUE(E().prefs().Values().empty()) << "the game's own store is untouched";
}

struct RefusedCase {
    const char* name;
    // Whether to sign in first. This separates a refusal for lack of a sign-in from a refusal
    // because of the name.
    bool signIn;
    const char* leaderboard;
    const char* achievement;
    const char* scoreLogged;
    const char* achievementLogged;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedReportTest : public ServicesTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedReportTest, IsLoggedAnsweredFalseAndNotRecorded) {
    const RefusedCase& c = GetParam();
    if (c.signIn) {
        // Called without Initialize: signing in does not depend on it.
        S().SignIn();
        backend.RunSeconds(0.5);
        ASSERT_TRUE(S().IsSignedIn());
    }
    std::vector<bool> done;
    S().ReportScore(500, c.leaderboard, [&](bool ok) { done.push_back(ok); });
    S().UnlockAchievement(c.achievement);
    backend.RunFrame();
    // A refused score is still answered, with false and in the package step, so a caller waiting
    // for its callback is not left hanging.
    EXPECT_EQ(done, (std::vector<bool>{false}));
    EXPECT_EQ(log.Count(c.scoreLogged), 1u);
    EXPECT_EQ(log.Count(c.achievementLogged), 1u);
    EXPECT_TRUE(L().Reports().empty());
    // Nothing may be written for a refusal, not even an empty entry under the unknown name.
    EXPECT_TRUE(record->Committed().empty());
    EXPECT_EQ(L().BestScore(c.leaderboard), std::nullopt);
    EXPECT_FALSE(L().IsUnlocked(c.achievement));
}

// The first row uses names that are configured, so the missing sign-in is the one reason left for
// its refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedReportTest,
    ::testing::Values(RefusedCase{"NotSignedIn", false, "The Ice", "AchivementScore100",
                                  "The Ice not sent: not signed in",
                                  "AchivementScore100 not sent: not signed in"},
                      RefusedCase{"UnknownNames", true, "The Moon", "AchivementScore9000",
                                  "The Moon not sent: no such leaderboard",
                                  "AchivementScore9000 is not configured"},
                      // Names are matched exactly.
                      RefusedCase{"OtherCase", true, "the ice", "achivementscore100",
                                  "the ice not sent: no such leaderboard",
                                  "achivementscore100 is not configured"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, GameServiceScreensNeedASignInAndCloseLikeAnAdvertisement) {
    S().ShowLeaderboardScreen();
    S().ShowAchievementScreen();
    EXPECT_EQ(L().OpenScreen(), ServiceScreen::None);
    // One message from each of the two refused requests.
    EXPECT_EQ(log.Count("need a sign-in"), 2u);

    S().SignIn();
    backend.RunSeconds(0.5);
    S().ShowLeaderboardScreen();
    EXPECT_EQ(L().OpenScreen(), ServiceScreen::Leaderboards);
    // An open game-service screen takes input away from the game just as an advertisement does.
    EXPECT_TRUE(S().Capturing());
    Tap(kMiddle);
    EXPECT_EQ(L().OpenScreen(), ServiceScreen::Leaderboards);
    backend.Back();
    backend.RunFrame();
    EXPECT_EQ(L().OpenScreen(), ServiceScreen::None);
    // The key that closed the screen must not reach the game in the same frame, where it could
    // also close one of the game's own menus.
    EXPECT_FALSE(E().input().BackReleased());

    S().ShowAchievementScreen();
    EXPECT_EQ(L().OpenScreen(), ServiceScreen::Achievements);
    Tap(kCloseControl);
    EXPECT_EQ(L().OpenScreen(), ServiceScreen::None);
    EXPECT_FALSE(S().Capturing());
}

// --- Share -----------------------------------------------------------------------------------

// Keeps what reached it and says it went to "tray".
class RecordingShareTarget : public engine::ShareTarget {
public:
    // Keeps a reference, so the caller's list must outlive every share made through this target.
    explicit RecordingShareTarget(std::vector<std::string>& names) : names_(names) {}
    std::string Share(const Picture&, const std::string& fileName, const std::string& message,
                      const std::string& subject) override {
        // Joined into one string, so a single comparison checks the three values and their order.
        names_.push_back(fileName + "|" + message + "|" + subject);
        return "tray";
    }

private:
    std::vector<std::string>& names_;
};

// Remembers the addresses it was asked to open.
class AddressTarget : public engine::ShareTarget {
public:
    explicit AddressTarget(std::vector<std::string>& opened) : opened_(opened) {}
    std::string Share(const Picture&, const std::string&, const std::string&,
                      const std::string&) override {
        return "";
    }
    // Returning true reports the address as opened.
    bool OpenAddress(const std::string& url) override {
        opened_.push_back(url);
        return true;
    }

private:
    std::vector<std::string>& opened_;
};

TEST(StoreReviewTest, TheReviewPromptOpensOnlyAWebStorePage) {
    struct Case {
        std::string url;
        bool opened;
    };
    // Two rules are covered. The scheme must be http or https, and the host must not be a reserved
    // example or test name. A subdomain, capitals, a trailing dot or a port does not hide a
    // reserved name, while a host that merely begins with the same letters is opened.
    const Case cases[] = {{"https://play.ivorela.app/store", true},
                          {"http://play.ivorela.app/store", true},
                          {"https://ivorela.example.com/store", false},
                          {"https://EXAMPLE.org./store", false},
                          {"https://shop.test:8443/", false},
                          {"https://example.community/store", true},
                          {"javascript:alert(1)", false},
                          {"file:///etc/passwd", false},
                          {"", false}};
    for (const Case& c : cases) {
        // A new phone and new services for each row, so the request count starts from zero.
        HeadlessBackend backend;
        Settings settings = Settings::Defaults();
        settings.storePageUrl = c.url;
        auto services = std::make_unique<MobileServices>(backend.engine(), settings);
        std::vector<std::string> opened;
        services->Local()->SetShareTarget(std::make_unique<AddressTarget>(opened));
        // Taken before the unique_ptr is moved. Moving the pointer leaves the object where it is,
        // so the reference still refers to the services the engine then owns.
        MobileServices& s = *services;
        backend.engine().SetServices(std::move(services));
        s.RequestStoreReview();
        // The request is counted even when the address is refused and nothing opens.
        EXPECT_EQ(s.Local()->ReviewRequests(), 1) << c.url;
        EXPECT_EQ(opened, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{})
            << c.url;
    }
}

// A backend with a privacy page of its own shows it; one without says so in a toast.
TEST(PrivacyPolicyTest, ShownWhereTheBackendHasAPageElseAToastSaysSo) {
    class PrivacyTarget : public AddressTarget {
    public:
        // The base class keeps its reference private, so this class holds one of its own to the
        // same list.
        PrivacyTarget(std::vector<std::string>& opened, bool hasPage)
            : AddressTarget(opened), opened_(opened), hasPage_(hasPage) {}
        // The result tells the services whether a page was shown; false is what leads to the
        // toast.
        bool OpenPrivacyPage() override {
            if (hasPage_) opened_.push_back("privacy page");
            return hasPage_;
        }

    private:
        std::vector<std::string>& opened_;
        bool hasPage_;
    };
    for (const bool hasPage : {true, false}) {
        HeadlessBackend backend;
        auto services = std::make_unique<MobileServices>(backend.engine(), Settings::Defaults());
        std::vector<std::string> opened;
        services->Local()->SetShareTarget(std::make_unique<PrivacyTarget>(opened, hasPage));
        MobileServices& s = *services;
        backend.engine().SetServices(std::move(services));
        s.ShowPrivacyPolicy();
        EXPECT_EQ(opened.size(), hasPage ? 1u : 0u);
        // Exactly one of the two outcomes occurs: a page without a toast, or a toast without a
        // page.
        EXPECT_EQ(s.Local()->Toasts().size(), hasPage ? 0u : 1u);
    }
}

TEST_F(ServicesTest, OnlyPlainFileNamesAreShared) {
    struct NameCase {
        std::string name;
        bool shared;
    };
    // Letters, spaces and hyphens pass. Either kind of slash, a leading dot and an empty name do
    // not. The two long names mark the limit: 64 characters are accepted and 65 refused.
    const NameCase cases[] = {
        {"Ivorela", true},  {"my shot-1", true}, {std::string(64, 'a'), true},
        {"../x", false},    {"a/b", false},      {"a\\b", false},
        {".hidden", false}, {"", false},         {std::string(65, 'a'), false}};
    std::vector<std::string> reached;
    L().SetShareTarget(std::make_unique<RecordingShareTarget>(reached));
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        reached.clear();
        // Cleared for each row so that the count of refusals below concerns this name alone.
        log.Clear();
        S().ShareImage(S().CaptureScreen(), c.name, "My score", "Ivorela");
        if (c.shared) {
            EXPECT_EQ(reached, (std::vector<std::string>{c.name + "|My score|Ivorela"}));
            ASSERT_FALSE(L().Shares().empty());
            EXPECT_EQ(L().Shares().back().fileName, c.name);
            EXPECT_EQ(L().Shares().back().where, "tray");
        } else {
            // A refused name must be stopped before the target is called, not merely logged.
            EXPECT_TRUE(reached.empty());
            EXPECT_EQ(log.Count("refused the file name"), 1u);
        }
    }
    // Three of the nine names are accepted, and refused ones leave no entry in the record of
    // shares.
    EXPECT_EQ(L().Shares().size(), 3u);
    EXPECT_EQ(L().Toasts().size(), 3u) << "each share says where it went";
}

}  // namespace
