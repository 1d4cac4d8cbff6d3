// The scenario runner: checked scripts, line-numbered errors, taps by name and by operation,
// the dump, the services' commands, a byte-for-byte replay and the script file's bound.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/scenario_runner.h"
#include "app/scenario_script.h"
#include "app/script_file.h"
#include "platform/datetime.h"
#include "platform/ui.h"

using engine::Engine;
using engine::SceneObject;
using ivorela::ParseScript;
using ivorela::ScenarioRunner;
namespace cmd = ivorela::cmd;
using Json = nlohmann::json;

namespace {

// Shows "Panel" one second after it starts.
class PanelTimer : public engine::Component {
public:
    // BuildMenu sets this right after adding the component and before any frame runs. Show()
    // dereferences it without a check, so a timer added without a panel would crash one second in.
    SceneObject* panel = nullptr;
    void OnFirstFrame() override { StartRoutine(Show()); }

private:
    // A coroutine: OnFirstFrame only starts it, and the engine resumes it after the wait. It reads
    // the panel member after resuming, so the component and the panel must both still exist then.
    engine::Routine Show() {
        co_await engine::WaitSeconds{1.0f};
        panel->SetActive(true);
    }
};

// Builds one tappable control: a rect, an image and a button. The button carries the operation
// string that a script's tap may name instead of the object's own name.
SceneObject& Control(Engine& e, SceneObject& canvas, const std::string& name,
                     const std::string& operation, engine::Vec2 at, std::function<void()> act) {
    SceneObject& o = e.CreateObject(name, &canvas);
    auto& rect = o.AddComponent<engine::UiRect>();
    // With both anchors on one point the rect does not stretch with the canvas, so sizeDelta is
    // its whole size. With the pivot at zero too, the position is the rect's corner: PlayButton at
    // {100, 100} spans 100 to 300 across, clear of HiddenPlay, which starts at 400.
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.pivot = {0, 0};
    rect.anchoredPosition = at;
    rect.sizeDelta = {200, 100};
    o.AddComponent<engine::UiImage>();
    o.AddComponent<engine::UiButton>().Bind(operation, std::move(act));
    return o;
}

// A small menu: a play control that stores a key and toasts, a hidden twin bound to the same
// operation, a timed panel, two tiles of one name, and an alert control.
void BuildMenu(Engine& e) {
    SceneObject& canvas = e.CreateObject("Canvas");
    canvas.AddComponent<engine::UiCanvas>();
    Control(e, canvas, "PlayButton", "Menu.Play()", {100, 100}, [&e] {
        // A key not stored yet counts as 0, so the first tap stores 1 and the second 2. The tests
        // read this key to count the taps that reached this control.
        e.prefs().SetInt("played", e.prefs().GetInt("played") + 1);
        e.prefs().Save();
        e.services().ShowToast("Played");
    }).SetActive(true);
    // Its action is empty on purpose for the count: a tap by operation that picked this twin would
    // leave "played" unchanged.
    Control(e, canvas, "HiddenPlay", "Menu.Play()", {400, 100}, [] {}).SetActive(false);
    Control(e, canvas, "AskButton", "Menu.Ask()", {100, 400}, [&e] {
        // The callback gets the index of the chosen button in the order given here, so the
        // script's `alert 1` means "No" and stores 1 under "answer".
        e.services().ShowAlert("Quit?", "Leave the game", "Yes", "No",
                               [&e](int button) { e.prefs().SetInt("answer", button); });
    });
    Control(e, canvas, "AdButton", "Menu.Ad()", {100, 700},
            [&e] { e.services().ShowRewardedAd(); });
    SceneObject& label = e.CreateObject("Title", &canvas);
    label.AddComponent<engine::UiRect>();
    // The line break must come out escaped in the dump, because RunScript takes each output line
    // as one whole JSON document.
    label.AddComponent<engine::UiText>().text = "Line one\nLine two";
    SceneObject& panel = e.CreateObject("Panel");
    panel.SetActive(false);
    // The timer sits on an object of its own, which is active from the start while Panel is not.
    e.CreateObject("Timer").AddComponent<PanelTimer>().panel = &panel;
    e.CreateObject("Tile").SetLocalPosition({1, 2, 3});
    // The second object of this name appears in the dump as "Tile#2", and its x of -1.23456 checks
    // the rounding to four decimals, -1.2346.
    e.CreateObject("Tile").SetLocalPosition({-1.23456f, 0, 10});
}

// What one run leaves behind: the runner's status (0 when the script ran to its end, 2 when it
// stopped at an error), both streams as text, and each output line parsed as a dump.
struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
    std::vector<Json> dumps;
};

// Plays a script on a fresh headless engine with the small menu as scene 1. The load is only
// requested here, so scripts run a frame before they tap anything. Pass the seed explicitly where
// the run's randomness is what the test is about.
Outcome RunScript(const std::string& script, uint64_t seed = 7) {
    engine::HeadlessOptions options;
    options.seed = seed;
    engine::HeadlessBackend backend(options);
    backend.engine().RegisterScene(1, BuildMenu);
    backend.engine().LoadSceneAsync(1);
    std::ostringstream out;
    std::ostringstream err;
    Outcome o;
    {
        // The inner scope destroys the runner before the streams are read, which also gives the
        // system clock back before the next test.
        ScenarioRunner runner(backend, out, err);
        o.status = runner.Run(script, "test.scn");
    }
    o.out = out.str();
    o.err = err.str();
    std::istringstream lines(o.out);
    // A line that is not valid JSON makes parse throw, which fails the test, so stray text on the
    // output stream cannot go unnoticed.
    for (std::string line; std::getline(lines, line);) o.dumps.push_back(Json::parse(line));
    return o;
}

struct BadLine {
    const char* script;
    const char* error;  // what stderr must hold, line number first
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter,
// so a failing case shows its script rather than the raw bytes of the struct.
void PrintTo(const BadLine& b, std::ostream* os) { *os << b.script; }

class ScriptErrorTest : public ::testing::TestWithParam<BadLine> {};

// Parse errors and run-time errors end with the same status. The expected text is searched for as
// a substring, so a table entry may give just the start of a message.
TEST_P(ScriptErrorTest, StopsAtTheBadLineWithItsNumber) {
    const Outcome o = RunScript(GetParam().script);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find(GetParam().error), std::string::npos) << o.err;
}

// Parse errors stop the run before any frame (no dump printed); run-time errors where they
// happen.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptErrorTest,
    ::testing::Values(
        BadLine{"frames 1\njump 3\n", "test.scn:2: unknown command \"jump\""},
        // What would be invisible in the message is shown escaped: a CRLF line's \r, a control
        // byte, a quote.
        BadLine{"frames 1\r\n",
                "test.scn:1: N must be a whole number from 0 to 100000000, not "
                "\"1\\r\""},
        BadLine{"fra\x01mes 1\n", "test.scn:1: unknown command \"fra\\x01mes\""},
        BadLine{"ju\"mp\\ 1\n", "test.scn:1: unknown command \"ju\\\"mp\\\\\""},
        BadLine{"# comment\n\nframes ten\n", "test.scn:3: N must be a whole number"},
        BadLine{"frames -1\n", "test.scn:1: N must be"},
        BadLine{"frames 1 2\n", "test.scn:1: usage: frames N"},
        BadLine{"seconds nan\n", "test.scn:1: S must be a number"},
        BadLine{"seconds 1e999\n", "test.scn:1: S must be a number"},
        BadLine{"press 10\n", "test.scn:1: usage: press X Y"},
        BadLine{"move 1 0x10\n", "test.scn:1: Y must be a number"},
        BadLine{"until Panel visible\n", "test.scn:1: usage: until"},
        BadLine{"until Panel active soon\n", "test.scn:1: S must be a number"},
        BadLine{"alert 2\n", "test.scn:1: BUTTON must be"},
        BadLine{"focus away\n", "test.scn:1: usage: focus"},
        BadLine{"pref set K bool 1\n", "test.scn:1: usage: pref set"},
        BadLine{"pref set K int 2147483648\n", "test.scn:1: an int value must be"},
        BadLine{"pref set K float 1.5x\n", "test.scn:1: a float value must be"},
        BadLine{"clock set 2026-02-30 10:00:00\n", "test.scn:1: clock set needs a date-time"},
        BadLine{"clock advance 1.5\n", "test.scn:1: SECONDS must be"},
        BadLine{"ads ready sometimes\n", "test.scn:1: usage: ads"},
        BadLine{"services signin maybe\n", "test.scn:1: usage: services signin"},
        BadLine{"load two\n", "test.scn:1: INDEX must be"},
        BadLine{"dump now\n", "test.scn:1: usage: dump"},
        BadLine{"frames 1\ntap NoSuchButton\n", "test.scn:2: tap: no active control"},
        BadLine{"frames 1\ntap Title\n", "test.scn:2: tap: no active control"},
        BadLine{"load 5\n", "test.scn:1: load: there is no scene 5"},
        BadLine{"alert 0\n", "test.scn:1: alert: no alert is open"},
        BadLine{"ads complete\n", "test.scn:1: ads: no advertisement is on screen"},
        BadLine{"until Panel active 0.5\n", "test.scn:1: until: Panel was not active"},
        BadLine{"until Ghost active 0.1\n", "(no object has that name)"},
        BadLine{"screenshot shot.png\n", "test.scn:1: screenshot: a headless run"}));

// A large store's dump holds every key once, in the store's order, with its value and kind.
TEST(ScenarioDump, ALargeStoreIsDumpedWhole) {
    engine::HeadlessBackend backend;
    engine::PrefSnapshot values;
    for (int i = 0; i < 30'000; ++i) {
        const std::string key = "K" + std::to_string(i);
        // The three kinds take turns: K0 is the int 0, K1 the float 0.5 and K2 the text "t2". 0.5
        // is exact in binary, so it survives the trip through JSON text and can be compared for
        // equality.
        if (i % 3 == 0) values[key] = int32_t{i};
        if (i % 3 == 1) values[key] = 0.5f;
        if (i % 3 == 2) values[key] = std::string("t") + std::to_string(i);
    }
    backend.engine().prefs().ReplaceAll(values);
    std::ostringstream out, err;
    ScenarioRunner runner(backend, out, err);
    ASSERT_EQ(runner.Run("dump\n", "test.scn"), 0) << err.str();
    // ordered_json keeps members in the order they were read. The plain Json type sorts its keys,
    // which would hide a dump written in the wrong order.
    const nlohmann::ordered_json prefs = nlohmann::ordered_json::parse(out.str())["prefs"];
    // This has to be an ASSERT: the loop below advances an iterator over the stored values once
    // per dumped member, and a longer dump would run it past the end.
    ASSERT_EQ(prefs.size(), values.size());
    auto expected = values.begin();
    for (const auto& member : prefs.items()) {
        const std::string& key = expected->first;
        ASSERT_EQ(member.key(), key);
        const nlohmann::ordered_json& value = member.value();
        // visit hands over the value in its stored type, so one comparison serves ints, floats and
        // strings.
        std::visit([&](const auto& stored) { EXPECT_EQ(value, stored) << key; }, expected->second);
        ++expected;
    }
}

// A script file is read whole up to its bound, and one byte past it is refused with the sizes.
TEST(ScriptFile, IsReadWholeUpToItsBound) {
    // mkdtemp writes the directory's real name over the X's, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ivorela-script-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/s.scn";
    // Binary mode keeps the \r\n as it is, giving 10 bytes for the first line and 5 for the
    // second, 15 in all. The unnamed stream closes at the end of the statement, so the file is
    // complete before it is read.
    std::ofstream(path, std::ios::binary) << "frames 1\r\ndump\n";
    std::string error;
    // The checks from here on are EXPECTs, so a failure still reaches the removal of the directory
    // at the end.
    EXPECT_EQ(ivorela::ReadScriptFile(path, error, 15).value_or("?"), "frames 1\r\ndump\n");
    EXPECT_FALSE(ivorela::ReadScriptFile(path, error, 14));
    EXPECT_NE(error.find("is 15 bytes, over the limit of 14"), std::string::npos) << error;
    EXPECT_FALSE(ivorela::ReadScriptFile(std::string(pattern) + "/none.scn", error));
    EXPECT_NE(error.find("cannot read the script"), std::string::npos) << error;
    std::filesystem::remove_all(pattern);
}

TEST(ScriptParse, ErrorsComeBeforeAnyFrameRuns) {
    const Outcome o = RunScript("frames 5\ndump\nframes x\n");
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(o.out.empty()) << "a bad line anywhere stops the script before it starts";
}

TEST(ScriptParse, NamesKeepTheirSpacesAndCommentsAreDropped) {
    // Names with spaces are not quoted: tap takes the rest of the line less the comment and the
    // spaces before it, and until takes the words before `active` or `inactive`. A string pref
    // keeps its inner spaces, both of them between b and c.
    const ivorela::Script s = ParseScript(
        "tap My Button   # the big one\nuntil Gift Box inactive 3\npref set K string a b  c\n");
    ASSERT_FALSE(s.error);
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(std::get<cmd::Tap>(s.commands[0].command).name, "My Button");
    const auto& until = std::get<cmd::Until>(s.commands[1].command);
    EXPECT_EQ(until.name, "Gift Box");
    EXPECT_FALSE(until.active);
    EXPECT_DOUBLE_EQ(until.seconds, 3.0);
    EXPECT_EQ(std::get<std::string>(std::get<cmd::PrefSet>(s.commands[2].command).value), "a b  c");
}

// Each command holds its own values, with the defaults a line leaves out, and its line.
TEST(ScriptParse, CommandsCarryTheirOwnValues) {
    const ivorela::Script s = ParseScript(
        "until Panel active\n"
        "pref set K int -7\npref set K float 0.1\n"
        "\n"
        "clock set 2026-03-04 05:06:07\nclock advance -60\n"
        "press 12.5 -3\nalert 1\nload 13\nads ready admob\n"
        "autoplay 2.5\nautoplay until boost 3\nautoplay until score 120 30\n"
        "autoplay until power\n");
    ASSERT_FALSE(s.error) << s.error->message;
    ASSERT_EQ(s.commands.size(), 13u);
    const auto at = [&](size_t i) -> const ivorela::Command& { return s.commands[i].command; };
    // The script gives no time for this until, so the value is the default of 60 seconds.
    EXPECT_DOUBLE_EQ(std::get<cmd::Until>(at(0)).seconds, 60.0);
    EXPECT_EQ(std::get<int32_t>(std::get<cmd::PrefSet>(at(1)).value), -7);
    EXPECT_EQ(std::get<float>(std::get<cmd::PrefSet>(at(2)).value), 0.1f);
    EXPECT_EQ(s.commands[3].line, 5) << "the blank line still counts";
    EXPECT_EQ(std::get<cmd::ClockSet>(at(3)).at.ToString(), "2026-03-04 05:06:07");
    EXPECT_EQ(std::get<cmd::ClockAdvance>(at(4)).seconds, -60);
    EXPECT_FLOAT_EQ(std::get<cmd::Press>(at(5)).at.x, 12.5f);
    EXPECT_FLOAT_EQ(std::get<cmd::Press>(at(5)).at.y, -3.0f);
    EXPECT_EQ(std::get<cmd::Alert>(at(6)).button, 1);
    EXPECT_EQ(std::get<cmd::Load>(at(7)).scene, 13);
    EXPECT_EQ(std::get<cmd::AdsReady>(at(8)).networks, "admob");

    const auto& time = std::get<cmd::Autoplay>(at(9));
    // A bare number makes a Time goal, where the seconds are how long to play. With the other
    // goals the seconds are the limit within which the goal must be reached.
    EXPECT_TRUE(std::holds_alternative<cmd::Autoplay::Time>(time.goal));
    EXPECT_DOUBLE_EQ(time.seconds, 2.5);
    const auto& boost = std::get<cmd::Autoplay>(at(10));
    EXPECT_EQ(std::get<cmd::Autoplay::Boost>(boost.goal).stage, 3);
    EXPECT_DOUBLE_EQ(boost.seconds, 600.0) << "a goal fails after ten minutes unless told";
    const auto& score = std::get<cmd::Autoplay>(at(11));
    EXPECT_EQ(std::get<cmd::Autoplay::Score>(score.goal).points, 120);
    EXPECT_DOUBLE_EQ(score.seconds, 30.0);
    EXPECT_TRUE(std::holds_alternative<cmd::Autoplay::Power>(std::get<cmd::Autoplay>(at(12)).goal));
}

TEST(ScenarioRun, TapsByNameAndByOperationAndWaitsForObjects) {
    const Outcome o = RunScript(
        "frames 1\n"
        "tap PlayButton\nframes 1\n"
        "tap Menu.Play()\nframes 1\n"  // the active one of the two bound to it
        "until Panel active\n"
        "dump\n");
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.dumps.size(), 1u);
    const Json& d = o.dumps[0];
    // Two means that both taps reached PlayButton, the first by name and the second by operation.
    EXPECT_EQ(d["prefs"]["played"], 2);
    EXPECT_EQ(d["toasts"], Json::array({"Played", "Played"}));
    EXPECT_TRUE(d["objects"]["Panel"]["active"]);
    // The panel shows 1 s after the first frame: frame 61 at 1/60 s.
    EXPECT_EQ(d["frame"], 61);
}

TEST(ScenarioRun, DumpHoldsStateAndWhatHappenedSinceTheLastDump) {
    const Outcome o = RunScript(
        "pref set _KEY int 3\npref set swipeSensibility float 0.25\n"
        "pref set LastRewardTime string 2026-01-01 10:00:00\n"
        "frames 2\ndump\ntap PlayButton\nframes 1\ndump\n");
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.dumps.size(), 2u);
    const Json& first = o.dumps[0];
    EXPECT_EQ(first["frame"], 2);
    EXPECT_EQ(first["scene"], 1);
    EXPECT_EQ(first["timeScale"], 1.0);
    EXPECT_EQ(first["prefs"]["_KEY"], 3);
    EXPECT_EQ(first["prefs"]["swipeSensibility"], 0.25);
    EXPECT_EQ(first["prefs"]["LastRewardTime"], "2026-01-01 10:00:00");
    EXPECT_EQ(first["objects"]["Title"]["text"], "Line one\nLine two");
    EXPECT_EQ(first["objects"]["Tile"]["position"], Json::array({1, 2, 3}));
    EXPECT_EQ(first["objects"]["Tile#2"]["position"], Json::array({-1.2346, 0, 10}));
    EXPECT_FALSE(first["objects"]["HiddenPlay"]["active"]);
    EXPECT_TRUE(first["alert"].is_null());
    EXPECT_TRUE(first["ad"].is_null());
    EXPECT_EQ(first["toasts"], Json::array());
    // The toast list starts afresh after each dump, while prefs are dumped as they stand.
    EXPECT_EQ(o.dumps[1]["toasts"], Json::array({"Played"}));
    EXPECT_EQ(o.dumps[1]["prefs"]["played"], 1);
}

TEST(ScenarioRun, AdvertisementsAlertsAndSignInFollowTheScript) {
    const Outcome o = RunScript(
        "frames 1\n"
        "ads ready none\ntap AdButton\nframes 1\ndump\n"
        "ads ready admob\ntap AdButton\nframes 1\ndump\n"
        "ads skip\nframes 1\ndump\n"
        "tap AskButton\nframes 1\ndump\nalert 1\nframes 1\ndump\n");
    ASSERT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.dumps.size(), 5u);
    EXPECT_TRUE(o.dumps[0]["ad"].is_null()) << "nothing ready, nothing shown";
    EXPECT_EQ(o.dumps[1]["ad"]["network"], "AdMob");
    // The frame is the one in which the advertisement appeared: one frame to start, one after the
    // tap with nothing ready, and the third after the tap with AdMob ready. This dump itself comes
    // a frame later.
    EXPECT_EQ(o.dumps[2]["adsShown"], Json::array({{{"network", "AdMob"},
                                                    {"placement", "Default"},
                                                    {"frame", 3},
                                                    {"outcome", "skipped"}}}));
    EXPECT_EQ(o.dumps[3]["alert"]["buttons"], Json::array({"Yes", "No"}));
    EXPECT_TRUE(o.dumps[4]["alert"].is_null());
    EXPECT_EQ(o.dumps[4]["prefs"]["answer"], 1);
}

// The clock starts at a fixed moment and moves with the run's real time in whole seconds;
// the system clock is back once the runner is gone.
TEST(ScenarioRun, ClockStartsFixedAndFollowsTheFrames) {
    engine::HeadlessBackend backend;
    std::ostringstream out, err;
    {
        // The runner replaces a clock that the whole process shares, so the scope must close
        // before the last check. Both Run calls use one runner, and its clock carries on between
        // them.
        ScenarioRunner runner(backend, out, err);
        ASSERT_EQ(runner.Run("seconds 2\n", "t"), 0);
        EXPECT_EQ(engine::DateTime::Now().ToString(), "2026-01-01 12:00:02");
        // 08:00:00 plus 3600 seconds is 09:00:00, and 60 frames of 1/60 s add the last second.
        ASSERT_EQ(runner.Run("clock set 2030-06-01 08:00:00\nclock advance 3600\nframes 60\n", "t"),
                  0);
        EXPECT_EQ(engine::DateTime::Now().ToString(), "2030-06-01 09:00:01");
    }
    EXPECT_FALSE(engine::Clock::IsSet());
}

// A screenshot that cannot be taken stops the script at its line, with the reason.
TEST(ScenarioRun, AFailedScreenshotStopsAtItsLine) {
    engine::HeadlessBackend backend;
    std::ostringstream out, err;
    ScenarioRunner runner(backend, out, err);
    std::string asked;
    // The callback supplies only the reason. The runner puts the script's name, the line and the
    // command in front of it.
    runner.SetScreenshotter([&](const std::string& file, std::string& error) {
        asked = file;
        error = "the disk is full";
        return false;
    });
    EXPECT_EQ(runner.Run("frames 1\nscreenshot shot.png\ndump\n", "t.scn"), 2);
    EXPECT_EQ(asked, "shot.png");
    EXPECT_NE(err.str().find("t.scn:2: screenshot: the disk is full"), std::string::npos)
        << err.str();
    EXPECT_TRUE(out.str().empty()) << "nothing after the failed line runs";
}

TEST(ScenarioRun, SameScriptAndSeedReplayByteForByte) {
    // The first dump covers the tap, the advertisement and the alert; the second follows a finger
    // that presses, moves and lifts.
    const std::string script =
        "frames 3\ntap PlayButton\nseconds 1.5\nads ready both\ntap AdButton\n"
        "seconds 6\ntap AskButton\nframes 1\nalert 0\nframes 2\ndump\n"
        "press 300 300\nmove 350 320\nframes 2\nrelease\nframes 1\ndump\n";
    const Outcome a = RunScript(script, 42);
    const Outcome b = RunScript(script, 42);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(a.dumps.size(), 2u);
    // The raw text is compared, not the parsed dumps, so key order and number formatting must
    // match as well.
    EXPECT_EQ(a.out, b.out);
    // The advertisement is left alone for the 6 seconds after its tap, long enough to end by
    // itself and count as completed, not skipped.
    EXPECT_EQ(a.dumps[0]["adsShown"][0]["outcome"], "completed");
}

}  // namespace
