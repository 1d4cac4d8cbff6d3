// The command line: modes, values and the errors that name what is wrong.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/options.h"
#include "progress/levels.h"

using ivorela::ParseOptions;
using ivorela::RunMode;

namespace {

// Checks how ParseOptions reads a command line, given as strings without the program's name. Bad
// lines sit in a table, each with a piece of the error it must give; good lines are parsed and
// their fields read back. The result carries both the options and an error text that is empty on
// success, so the good cases check the error before they trust the fields. The table covers values
// that are missing or out of range, options that need another one beside them, and modes that
// exclude each other.
struct BadArgs {
    std::vector<std::string> args;
    std::string error;
};

// The highest level accepted and the first one refused, taken from the level count so that the
// table follows it. With a count of 20, "21" must be refused with "from 0 to 20".
const std::string kLastLevel = std::to_string(Marvolt::Skelda::kLevelCount);
const std::string kAfterTheLastLevel = std::to_string(Marvolt::Skelda::kLevelCount + 1);

// Shows a failing row as its command line. Each argument is followed by a space, so an empty one
// appears only as an extra space.
void PrintTo(const BadArgs& b, std::ostream* os) {
    for (const std::string& a : b.args) *os << a << " ";
}

class BadOptionsTest : public ::testing::TestWithParam<BadArgs> {};

TEST_P(BadOptionsTest, NamesTheProblem) {
    const auto parsed = ParseOptions(GetParam().args);
    // A search for a part, so a row may give just the start of a message. A line that is wrongly
    // accepted has an empty error, in which no row's text can be found, so it fails here too.
    EXPECT_NE(parsed.error.find(GetParam().error), std::string::npos) << parsed.error;
}

// No name function is given, so GoogleTest numbers the tests by position, and a row put in the
// middle renumbers those after it. A leading dash alone does not make an option: "-1" after
// --level reaches the range check, while "-h" after --script counts as a value left out. The "7\r"
// row expects the carriage return spelled as a backslash and an r, which keeps the message on one
// line.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptionsTest,
    ::testing::Values(BadArgs{{"--script", "a.scn"}, "--script runs with --headless"},
                      BadArgs{{"--headless"}, "--headless needs --script FILE"},
                      BadArgs{{"--headless", "--script"}, "--script needs a value"},
                      BadArgs{{"--level", kAfterTheLastLevel},
                              "--level takes a level from 0 to " + kLastLevel},
                      BadArgs{{"--level", "-1"}, "--level takes"},
                      BadArgs{{"--seed", "x"}, "--seed takes a whole number"},
                      BadArgs{{"--ads", "both"}, "--ads takes ready, none, audience or admob"},
                      BadArgs{{"--ads", "some"}, "--ads takes"},
                      BadArgs{{"--ad-seconds", "-2"}, "--ad-seconds takes seconds"},
                      BadArgs{{"--frames", "0"}, "--frames takes a count"},
                      BadArgs{{"--data-dir", ""}, "--data-dir needs a directory"},
                      BadArgs{{"--seconds", "60"}, "--seconds runs with --monkey"},
                      BadArgs{{"--monkey", "--seconds", "0"}, "--seconds takes whole seconds"},
                      BadArgs{{"--monkey", "--seconds", "1.5"}, "--seconds takes whole seconds"},
                      BadArgs{{"--monkey", "--seconds"}, "--seconds needs a value"},
                      // An option where a value should be is a value left out.
                      BadArgs{{"--data-dir", "--frames", "5"},
                              "--data-dir needs a value, not the option --frames"},
                      BadArgs{{"--headless", "--script", "-h"}, "--script needs a value"},
                      BadArgs{{"--seed", "7\r"}, "--seed takes a whole number, not \"7\\r\""},
                      BadArgs{{"--monkey", "--demo"}, "choose one of --demo, --monkey, --script"},
                      BadArgs{{"--replay", "a.ivr", "--demo"}, "choose one of"},
                      BadArgs{{"--replay", ""}, "--replay needs a record file"},
                      BadArgs{{"--replay", "a.ivr", "--seed", "3"}, "--replay FILE takes only"},
                      BadArgs{{"--replay", "a.ivr", "--level", "3"}, "--replay FILE takes only"},
                      BadArgs{{"--window"}, "--window runs with --replay FILE"},
                      BadArgs{{"--demo", "--frame-times", "t"}, "--frame-times runs with"},
                      BadArgs{{"--replay", "a.ivr", "--frame-times", "t"}, "--frame-times runs"},
                      BadArgs{{"--frame-times", ""}, "--frame-times needs a file"},
                      BadArgs{{"--record", "a.ivr"}, "--record runs with --demo, --script or"},
                      BadArgs{{"--replay", "a.ivr", "--record", "b.ivr"}, "--record runs with"},
                      BadArgs{{"--headless", "--script", "a.scn", "--monkey"}, "choose one of"},
                      BadArgs{{"--fullscreen"}, "unknown option --fullscreen"}));

TEST(Options, ReadsEveryValue) {
    const auto parsed = ParseOptions({"--headless", "--script", "run.scn", "--data-dir", "/tmp/d",
                                      "--seed", "9", "--ads", "audience", "--ad-seconds", "0.5"});
    // An assertion, not an expectation: after a failed parse the fields below would say nothing
    // useful.
    ASSERT_EQ(parsed.error, "");
    const ivorela::Options& o = parsed.options;
    EXPECT_EQ(o.mode, RunMode::Script);
    EXPECT_EQ(o.script, "run.scn");
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.seed, 9u);
    // The ads choice is optional and is dereferenced next, so the test must stop here when it is
    // absent.
    ASSERT_TRUE(o.ads);
    EXPECT_TRUE(o.ads->audience);
    // Naming one network must not switch on the other.
    EXPECT_FALSE(o.ads->admob);
    // 0.5 has an exact binary form, so comparing for equality holds.
    EXPECT_EQ(o.adSeconds, 0.5);

    // --record is refused on its own in the table above; here --demo is the mode that allows it.
    const auto demo =
        ParseOptions({"--demo", "--level", "3", "--frames", "2000", "--record", "d.ivr"});
    ASSERT_EQ(demo.error, "");
    EXPECT_EQ(demo.options.mode, RunMode::Demo);
    EXPECT_EQ(demo.options.level, 3);
    EXPECT_EQ(demo.options.frames, 2000);
    EXPECT_EQ(demo.options.record, "d.ivr");

    const auto watch =
        ParseOptions({"--replay", "best.ivr", "--window", "--frame-times", "times.txt"});
    ASSERT_EQ(watch.error, "");
    EXPECT_EQ(watch.options.mode, RunMode::Replay);
    EXPECT_EQ(watch.options.replay, "best.ivr");
    // The window is a flag beside the mode, which stays Replay; --window does not turn the run
    // into RunMode::Window.
    EXPECT_TRUE(watch.options.window);
    EXPECT_EQ(watch.options.frameTimes, "times.txt");
    // Timing frames needs a run in a window: a plain game qualifies, as does a replay with
    // --window, while --demo or a replay without it is refused in the table.
    EXPECT_EQ(ParseOptions({"--frame-times", "t.txt"}).options.frameTimes, "t.txt");
    // No arguments at all is a valid line and means the window game.
    EXPECT_EQ(ParseOptions({}).options.mode, RunMode::Window);

    // The monkey is headless whether or not it is said.
    for (const auto& args :
         {std::vector<std::string>{"--monkey", "--seconds", "3600", "--seed", "5", "--level", "2"},
          std::vector<std::string>{"--headless", "--monkey", "--seconds", "3600", "--seed", "5",
                                   "--level", "2"}}) {
        // Both spellings go through the same checks, so --headless may neither cause an error nor
        // change the mode or a value.
        const auto monkey = ParseOptions(args);
        ASSERT_EQ(monkey.error, "");
        EXPECT_EQ(monkey.options.mode, RunMode::Monkey);
        EXPECT_EQ(monkey.options.seconds, 3600);
        EXPECT_EQ(monkey.options.seed, 5u);
        EXPECT_EQ(monkey.options.level, 2);
    }
}

}  // namespace
