// The screen scripts that scripts/screens draws all reach every state they name, without
// drawing; and `autoplay`, the demo player's hand that those scripts steer runs with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "app/scenario_runner.h"
#include "backends/headless/headless.h"
#include "scenes/scenes.h"
#include "screen_scripts.h"

namespace {

using Json = nlohmann::json;

// Each script runs to its end, in a test of its own so that they run side by side.
class ScreenScriptTest : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(ScreenScriptTest, RunsToItsEnd) {
    int states = 0;
    const screenscripts::Played played =
        screenscripts::Play(GetParam(), [&](engine::Engine&, const std::string&, std::string&) {
            ++states;
            return true;
        });
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_GT(states, 0) << "a screen script that draws no state";
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScreenScriptTest, ::testing::ValuesIn(screenscripts::Scripts()),
                         [](const auto& info) {
                             std::string name = info.param.stem().string();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The pictures' names: each state once across the scripts, the ones asked for among them.
TEST(ScreenScripts, NameEveryStateOnce) {
    std::set<std::string> states;
    std::string repeated;
    for (const auto& script : screenscripts::Scripts()) {
        std::ifstream in(script);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string command, file;
            if (!(words >> command >> file) || command != "screenshot") continue;
            const std::string state = std::filesystem::path(file).stem().string();
            if (!states.insert(state).second) repeated += " " + state;
        }
    }
    EXPECT_TRUE(repeated.empty()) << "states named twice:" << repeated;
    for (const char* state : {"home-fresh", "quit-alert", "level-13-boost5", "result-three-stars",
                              "advertisement", "relive-keys", "relive-advertisement"}) {
        EXPECT_EQ(states.count(state), 1u) << state;
    }
}

struct Outcome {
    int status = 0;
    std::string err;
    std::vector<Json> dumps;
};

// On the real game, straight into level 2 unless the script stays home.
Outcome RunOnGame(const std::string& script, bool level = true) {
    engine::HeadlessOptions options;
    options.seed = 1;
    engine::HeadlessBackend backend(options);
    scenes::RegisterScenes(backend.engine());
    if (level) backend.engine().prefs().SetInt("LevelIndex", 2);
    backend.engine().LoadSceneAsync(level ? 2 : 0);
    std::ostringstream out, err;
    Outcome o;
    {
        ivorela::ScenarioRunner runner(backend, out, err);
        runner.SetStateReporter(ivorela::ReportRunState);
        o.status = runner.Run(script, "test.scn");
    }
    o.err = err.str();
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) o.dumps.push_back(Json::parse(line));
    return o;
}

struct BadLine {
    const char* script;
    bool level;
    const char* error;
};

void PrintTo(const BadLine& b, std::ostream* os) { *os << b.script; }

class AutoplayErrorTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(AutoplayErrorTest, StopsAtTheBadLineWithItsNumber) {
    const Outcome o = RunOnGame(GetParam().script, GetParam().level);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(GetParam().error), std::string::npos) << o.err;
    EXPECT_TRUE(o.dumps.empty()) << "the run stops before the dump";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AutoplayErrorTest,
    ::testing::Values(
        BadLine{"frames 1\nautoplay\ndump\n", true, "test.scn:2: usage: autoplay S |"},
        BadLine{"autoplay soon\ndump\n", true, "test.scn:1: S must be a number"},
        BadLine{"autoplay until boost 6\ndump\n", true, "test.scn:1: the boost stage must be"},
        BadLine{"autoplay until boost\ndump\n", true, "test.scn:1: usage: autoplay"},
        BadLine{"autoplay until score 0\ndump\n", true, "test.scn:1: the score must be"},
        BadLine{"autoplay until flight\ndump\n", true, "test.scn:1: usage: autoplay"},
        BadLine{"autoplay until power 5 6\ndump\n", true, "test.scn:1: usage: autoplay"},
        BadLine{"autoplay 2 3\ndump\n", true, "test.scn:1: usage: autoplay"},
        BadLine{"frames 2\nautoplay 1\ndump\n", false, "test.scn:2: autoplay: no level is loaded"},
        BadLine{"frames 2\nautoplay until score 5000 1\ndump\n", true,
                "test.scn:2: autoplay: score 5000 not reached after 1 s (score "}));

// The hand never misses: a power jump, then boost stage 5 with the run still going, the finger
// still down; once the script's own finger takes over and steers away, the ball falls.
TEST(Autoplay, SteersThroughPowerJumpsToTheLastBoostStage) {
    const Outcome o = RunOnGame(
        "frames 2\nautoplay until power\ndump\nautoplay 1\nautoplay until boost 5\ndump\n"
        "move 719 384\nuntil PreOutScreenCanvas active 30\ndump\n");
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.dumps.size(), 3u);
    EXPECT_TRUE(o.dumps[0]["run"]["JumpPower"].get<bool>());
    const Json& stage5 = o.dumps[1]["run"];
    EXPECT_EQ(stage5["BoostMode"], 5);
    EXPECT_FALSE(stage5["isGameOver"].get<bool>());
    EXPECT_GE(stage5["point"].get<int>(), 480);
    EXPECT_TRUE(o.dumps[2]["run"]["isGameOver"].get<bool>());
}

// The runner's clock moves with each frame's time, as a player's does: a 3-hour lock made at
// the home screen's first frame shows just below three hours from the next frame on, and a
// second later one second less.
TEST(ScriptClock, MovesWithEachFrame) {
    const Outcome o = RunOnGame(
        "pref set 5_LevelPlayCounter int 3\nframes 1\ndump\nframes 1\ndump\nframes 60\ndump\n",
        false);
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.dumps.size(), 3u);
    const char* const shown[] = {"03 : 00 : 00", "02 : 59 : 59", "02 : 59 : 58"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(o.dumps[i]["prefs"]["5_LevelLockTime"], "2026-01-01 15:00:00");
        EXPECT_EQ(o.dumps[i]["objects"]["RemainingTime[4]"]["text"], shown[i]) << "dump " << i;
    }
}

}  // namespace
