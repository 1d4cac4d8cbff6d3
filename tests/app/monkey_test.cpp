// The monkey soak: its rules catch each kind of fault on the real scenes (a dangling static
// reference without reading it), a seeded soak replays the same play, and a broken rule is
// reported with its frame and seed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "app/game_setup.h"
#include "app/monkey.h"
#include "app/monkey_checks.h"
#include "app/replay_run.h"
#include "platform/log.h"
#include "progress/stored_keys.h"
#include "run/game_manager.h"
#include "run/platform.h"

namespace {

using Marvolt::Skelda::GameManager;

// Runs the monkey's rules and its soaks against a headless game. The rule tests load a scene, may
// damage it, and compare the text BrokenRule gives with the text they expect; the table of faults
// takes that same path, one row per test. GameManager::gameManagerRef is static and so outlives
// each engine, which is why the fixture clears it at the end. The soak tests build a Monkey from
// Options and either call Run, or call Start, damage the game and then call Play.
class MonkeyRulesTest : public ::testing::Test {
protected:
    MonkeyRulesTest() {
        std::string error;
        game_ = ivorela::MakeHeadlessGame(ivorela::Options{}, false, error);
    }
    // A case may have planted a stale reference; it must not reach the next test.
    ~MonkeyRulesTest() override {
        // The engine goes first and the reference is cleared after it, so whatever the teardown
        // leaves in the static, the next test starts from null.
        game_.backend.reset();
        GameManager::gameManagerRef = nullptr;
    }

    engine::Engine& E() { return game_.backend->engine(); }

    void Load(int scene) {
        // The stored level is set before the load, so the scene starts with the two in agreement.
        // Scene 0 leaves the key as it was.
        if (scene > 0) E().prefs().Set(Marvolt::Skelda::StoredKeys::LevelIndex, scene);
        E().LoadSceneAsync(scene);
        // The load is only requested above; it needs frames to take place before a test looks at
        // the scene.
        game_.backend->RunFrames(3);
    }

    // Turns "no rule broken" into plain text, so a failed comparison prints the rule that did
    // break.
    std::string Broken() { return ivorela::BrokenRule(E()).value_or("nothing broke"); }

    // Declared before game_, so it is built first and destroyed last, and is still there while the
    // game is torn down.
    engine::LogCapture quiet_;
    ivorela::HeadlessGame game_;
};

TEST_F(MonkeyRulesTest, HomeAndLevelHoldEveryRule) {
    Load(0);
    EXPECT_EQ(Broken(), "nothing broke");
    Load(7);
    EXPECT_EQ(Broken(), "nothing broke");
    // Paused: the finger lifts during the run.
    game_.backend->Press({360.0f, 400.0f});
    game_.backend->RunFrames(5);
    game_.backend->Release();
    game_.backend->RunFrame();
    // Stops the test unless time really stands still, since otherwise the check below would pass
    // without having seen a paused game.
    ASSERT_EQ(E().time().TimeScale(), 0.0f);
    EXPECT_EQ(Broken(), "nothing broke");
}

// One row: load `scene`, apply `make`, then look for `reported` anywhere in the broken rule's
// text. GoogleTest uses `name` as the test's suffix, so names must be unique and made of letters,
// digits or underscores.
struct Fault {
    const char* name;
    int scene;
    std::function<void(engine::Engine&)> make;
    const char* reported;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Fault; without it
// a failure would print the row's raw bytes.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class MonkeyFaultTest : public MonkeyRulesTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(MonkeyFaultTest, IsReported) {
    Load(GetParam().scene);
    GetParam().make(E());
    EXPECT_NE(Broken().find(GetParam().reported), std::string::npos) << Broken();
}

void DestroyATile(engine::Engine& e) {
    e.Destroy(&Marvolt::Skelda::Platform::Instance->Object());
    e.Frame(1.0f / 60.0f);
}

// The controller of a level left behind, named again by its static reference: the rule must
// find it gone without following it (the sanitizers would catch a read).
void StaleRunController(engine::Engine& e) {
    // Copied before the load replaces the level and put back after the frame. Only the pointer's
    // value is handled here, never what it points at.
    GameManager* gone = GameManager::gameManagerRef;
    e.LoadSceneAsync(0);
    e.Frame(1.0f / 60.0f);
    GameManager::gameManagerRef = gone;
}

// One bad component is enough: x is not a number while y and z stay finite.
void NotANumber(engine::Engine& e) {
    e.FindObject("playerParent")->SetLocalPosition({NAN, 90.0f, 0.0f});
}

// StoppedHome and RunningBehindPause are opposite halves of one agreement: time stopped without
// the panel, and the panel shown without time stopped. The expected texts carry the planted
// values, such as -1 for the keys.
INSTANTIATE_TEST_SUITE_P(
    Table, MonkeyFaultTest,
    ::testing::Values(
        Fault{"NegativeKeys", 0,
              [](engine::Engine& e) { e.prefs().Set(Marvolt::Skelda::StoredKeys::Key, -1); },
              "the stored balance _KEY is -1"},
        Fault{"LostTile", 2, DestroyATile, "scene 2 has 9 tiles, not 10"},
        Fault{"StaleReference", 3, StaleRunController,
              "GameManager::gameManagerRef points at a destroyed object"},
        Fault{"StoppedHome", 0, [](engine::Engine& e) { e.time().SetTimeScale(0.0f); },
              "the time scale is 0.000000 with no pause panel showing"},
        Fault{"RunningBehindPause", 1,
              [](engine::Engine& e) { e.FindObject("PausePanel")->SetActive(true); },
              "the pause panel shows while time runs"},
        Fault{"NaNBall", 1, NotANumber, "the world position of playerParent is not a number"}),
    [](const ::testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

TEST_F(MonkeyRulesTest, NoStaticReferenceOutlivesItsEngine) {
    Load(5);
    // Shows that the level did set the reference, so finding none after the engine has gone means
    // that it was cleared.
    EXPECT_NE(GameManager::gameManagerRef, nullptr);
    game_.backend.reset();
    EXPECT_EQ(ivorela::StaticReferenceLeft(), std::nullopt);
}

// The level stays at its default; a test that wants another sets it on the result.
ivorela::Options Soak(uint64_t seed, int64_t seconds) {
    ivorela::Options options;
    options.mode = ivorela::RunMode::Monkey;
    options.seed = seed;
    options.seconds = seconds;
    return options;
}

TEST(Monkey, SameSeedPlaysTheSameSoak) {
    std::string lines[2];
    for (std::string& line : lines) {
        std::ostringstream out, err;
        // A new Monkey each time round, so the two runs share nothing but their options.
        ivorela::Monkey monkey(Soak(11, 30));
        EXPECT_EQ(monkey.Run(out, err), 0) << err.str();
        line = out.str();
    }
    EXPECT_EQ(lines[0], lines[1]);
    // 30 seconds at 60 frames a second make the 1800 frames.
    EXPECT_NE(lines[0].find("monkey seed 11: 1800 frames, "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("; every rule held\n"), std::string::npos) << lines[0];
}

TEST(Monkey, ReportsTheFrameTheSeedAndWhatBroke) {
    std::ostringstream out, err;
    ivorela::Monkey monkey(Soak(7, 10));
    ASSERT_TRUE(monkey.Start(err));
    // Planted between Start and Play, so the first frame that Play checks already breaks the rule
    // and the report says frame 1.
    monkey.Game().prefs().Set(Marvolt::Skelda::StoredKeys::Diamond, -5);
    EXPECT_EQ(monkey.Play(out, err), 1);
    EXPECT_EQ(out.str(), "");
    // rfind with position 0 can match only at the very start, so this asks that the errors begin
    // with the line; more text may follow it.
    EXPECT_EQ(err.str().rfind(
                  "monkey: frame 1 (scene 0), seed 7: the stored balance _DIAMOND is -5\n", 0),
              0u)
        << err.str();
}

// The run a rule broke in is a record anyone can replay, named in the report.
TEST(Monkey, ABrokenRuleWritesTheRecordOfItsRun) {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/ivorela-monkey-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    ivorela::Options options = Soak(7, 10);
    options.level = 2;
    options.record = dir + "/soak.ivr";
    std::ostringstream out, err;
    ivorela::Monkey monkey(options);
    ASSERT_TRUE(monkey.Start(err));
    // 120 frames of 1/60 s give two seconds of sound play before the balance is broken.
    for (int frame = 0; frame < 120; ++frame) monkey.Game().Frame(1.0f / 60.0f);
    monkey.Game().prefs().Set(Marvolt::Skelda::StoredKeys::Key, -1);
    EXPECT_EQ(monkey.Play(out, err), 1);
    EXPECT_NE(err.str().find("the run's record: " + dir + "/soak.ivr (ivorela --replay "),
              std::string::npos)
        << err.str();
    std::ostringstream replayed, refused;
    // Zero means that the record was accepted and replayed, even though the run it holds ended on
    // a broken rule.
    EXPECT_EQ(ivorela::ReplayRecordFile(dir + "/soak.ivr", replayed, refused), 0)
        << replayed.str() << refused.str();
    std::filesystem::remove_all(dir);
}

}  // namespace
