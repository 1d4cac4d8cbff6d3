// The build's settings (built in, laid over by JSON text or a data directory's file) and the
// push package's start-up calls.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/push.h"
#include "platform/settings.h"

using engine::GameServiceEntry;
using engine::InFocusDisplay;
using engine::LogCapture;
using engine::Push;
using engine::PushLogLevel;
using engine::Settings;

namespace {

// Checks how settings are layered and how push starts up by comparing results with whole expected
// objects and exact log text. The settings tests build a Settings from Defaults, Overlay or Load,
// then pass it with an expected copy to one field-by-field comparison, so a change in an unrelated
// field fails too. Log text is gathered by a LogCapture that has to exist before the call under
// test. The push tests depend on call order: StartInit, then EndInit, and only then does
// Initialized turn true.
std::vector<std::string> Flatten(const std::vector<GameServiceEntry>& entries) {
    std::vector<std::string> out;
    // An entry becomes one text, so {"Only", "leaderboard_only", "X1"} reads
    // "Only|leaderboard_only|X1" in a failure message. Order is kept, so two lists with the same
    // entries in a different order count as different.
    for (const GameServiceEntry& e : entries) out.push_back(e.name + "|" + e.key + "|" + e.id);
    return out;
}

// EXPECT rather than ASSERT lets one run report each field that differs. A field added to Settings
// has to be added here as well, or the tests below will not notice when it changes.
void ExpectSameSettings(const Settings& actual, const Settings& want) {
    EXPECT_EQ(actual.audienceNetworkAppId, want.audienceNetworkAppId);
    EXPECT_EQ(actual.audienceNetworkStartupPlacement, want.audienceNetworkStartupPlacement);
    EXPECT_EQ(actual.admobAppId, want.admobAppId);
    EXPECT_EQ(actual.admobRewardedUnit, want.admobRewardedUnit);
    EXPECT_EQ(actual.testAdSeconds, want.testAdSeconds);
    EXPECT_EQ(actual.adReloadSeconds, want.adReloadSeconds);
    EXPECT_EQ(actual.signInSeconds, want.signInSeconds);
    EXPECT_EQ(actual.pushAppId, want.pushAppId);
    EXPECT_EQ(actual.storePageUrl, want.storePageUrl);
    EXPECT_EQ(Flatten(actual.leaderboards), Flatten(want.leaderboards));
    EXPECT_EQ(Flatten(actual.achievements), Flatten(want.achievements));
}

// --- Settings --------------------------------------------------------------------------------

TEST(Settings, BuiltInValuesNameEveryLeaderboardAndAchievement) {
    const Settings& s = Settings::Defaults();
    // One board a level: tests/progress/level_table_test.cpp holds them to the level table.
    EXPECT_FALSE(s.leaderboards.empty());
    EXPECT_EQ(s.achievements.size(), 15u);
    // Both sets are filled across the two lists, so an identifier or key shared by a leaderboard
    // and an achievement fails just like a repeat within one list; insert(...).second is false for
    // a value already there.
    std::set<std::string> ids, keys;
    for (const auto* list : {&s.leaderboards, &s.achievements}) {
        for (const GameServiceEntry& e : *list) {
            SCOPED_TRACE(e.name);
            EXPECT_FALSE(e.name.empty());
            EXPECT_FALSE(e.id.empty());
            EXPECT_TRUE(ids.insert(e.id).second) << "identifiers are unique";
            EXPECT_TRUE(keys.insert(e.key).second) << "keys are unique";
        }
    }
    EXPECT_EQ(s.testAdSeconds, 5.0);
    EXPECT_EQ(s.adReloadSeconds, 1.0);
    EXPECT_EQ(s.signInSeconds, 0.5);
    EXPECT_FALSE(s.admobAppId.empty());
    EXPECT_FALSE(s.pushAppId.empty());

    EXPECT_EQ(s.LeaderboardId("The Ice"), "IvLb01");
    EXPECT_EQ(s.AchievementId("AchivementLevelUnlock100"), "IvAch15");
    // IdOfKey answers for leaderboard and achievement keys alike, which is why keys have to be
    // unique over both lists. The lookups give an empty text, not an error, when nothing matches.
    EXPECT_EQ(s.IdOfKey("leaderboard_travel_to_roma"), "IvLb13");
    EXPECT_EQ(s.IdOfKey("achievement_score_100"), "IvAch01");
    EXPECT_EQ(s.LeaderboardId("AchivementScore100"), "") << "lists are not mixed";
    EXPECT_EQ(s.IdOfKey("leaderboard_unknown"), "");
}

TEST(Settings, OverlayChangesOnlyTheKeysItHolds) {
    LogCapture log;
    const Settings& base = Settings::Defaults();
    // One text mixes good values, a bad one and an unknown key. "soon" is refused, so
    // adReloadSeconds keeps the base value, while the good testAdSeconds beside it in the same
    // section is still taken.
    const Settings s = Settings::Overlay(base, R"({
        "ads": {"testAdSeconds": 2.5, "reloadSeconds": "soon"},
        "push": {"appId": "other-push"},
        "gameServices": {"leaderboards": [{"name": "Only", "key": "leaderboard_only", "id": "X1"}]},
        "unknownKey": true
    })");
    // Starting from a copy of the base means that whatever is not assigned here must come through
    // Overlay unchanged.
    Settings want = base;
    want.testAdSeconds = 2.5;
    want.pushAppId = "other-push";
    want.leaderboards = {{"Only", "leaderboard_only", "X1"}};
    ExpectSameSettings(s, want);
    EXPECT_EQ(log.Count("\"reloadSeconds\" is not a number of seconds"), 1u)
        << "one bad value spoils only itself";
    EXPECT_EQ(s.LeaderboardId("The Ice"), "") << "a list is replaced whole";
}

// One faulty JSON text with the log text it must cause. The name becomes part of the test's name,
// so it has to be unique and made of characters GoogleTest accepts there.
struct BadSettingsCase {
    const char* name;
    const char* json;
    const char* logged;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter; without
// it the struct would be shown as raw bytes.
void PrintTo(const BadSettingsCase& c, std::ostream* os) { *os << c.name; }

class BadSettingsTest : public ::testing::TestWithParam<BadSettingsCase> {};

TEST_P(BadSettingsTest, IsLoggedAndLeavesTheValues) {
    const BadSettingsCase& c = GetParam();
    LogCapture log;
    ExpectSameSettings(Settings::Overlay(Settings::Defaults(), c.json), Settings::Defaults());
    // Exactly one line: the fault must be reported, and not a second time by an outer level such
    // as the section holding the value.
    EXPECT_EQ(log.Count(c.logged), 1u);
}

// A few cases fix less obvious rules: true is not accepted as the number 1, a negative time is
// refused, and one entry without an id rejects its list whole, so the built-in list stays. An
// empty text is an error here, unlike a missing file in the Load test below.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadSettingsTest,
    ::testing::Values(
        BadSettingsCase{"SecondsAsText", R"({"ads": {"testAdSeconds": "five"}})",
                        "\"testAdSeconds\" is not a number of seconds"},
        BadSettingsCase{"NegativeSeconds", R"({"gameServices": {"signInSeconds": -1}})",
                        "\"signInSeconds\" is not a number of seconds"},
        BadSettingsCase{"SecondsAsTrue", R"({"ads": {"reloadSeconds": true}})",
                        "\"reloadSeconds\" is not a number of seconds"},
        BadSettingsCase{"IdAsNumber", R"({"ads": {"admobAppId": 7}})",
                        "\"admobAppId\" is not a text"},
        BadSettingsCase{"AddressAsNull", R"({"storePageUrl": null})",
                        "\"storePageUrl\" is not a text"},
        BadSettingsCase{"EntryWithoutId",
                        R"({"gameServices": {"leaderboards": [{"name": "A", "key": "k"}]}})",
                        "\"leaderboards\" is not a list"},
        BadSettingsCase{"ListAsObject", R"({"gameServices": {"achievements": {"name": "A"}}})",
                        "\"achievements\" is not a list"},
        BadSettingsCase{"SectionAsNumber", R"({"ads": 5})", "\"ads\" is not a section"},
        BadSettingsCase{"SectionAsList", R"({"gameServices": []})",
                        "\"gameServices\" is not a section"},
        BadSettingsCase{"List", "[1, 2]", "not a JSON object"},
        BadSettingsCase{"NotJson", "{\"ads\": ", "not a JSON object"},
        BadSettingsCase{"Empty", "", "not a JSON object"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Settings, LoadReadsTheDataDirectorysFile) {
    LogCapture log;
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and is copied
    // to dir only after the call.
    char pattern[] = "/tmp/ivorela-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;

    ExpectSameSettings(Settings::Load(dir), Settings::Defaults());  // no file there
    ExpectSameSettings(Settings::Load(""), Settings::Defaults());
    // Neither a directory without the file nor an empty directory name is worth a log line; both
    // quietly give the built-in values.
    EXPECT_EQ(log.Count("settings:"), 0u);

    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load reads it. The whole number 1 is accepted as seconds and compares equal to
    // 1.0.
    std::ofstream(dir + "/settings.json") << R"({"ads": {"testAdSeconds": 1}})";
    const Settings s = Settings::Load(dir);
    Settings want = Settings::Defaults();
    want.testAdSeconds = 1.0;
    ExpectSameSettings(s, want);
    EXPECT_EQ(log.Count("settings: read " + dir + "/settings.json"), 1u);

    // A folder in its place is said to be one, not taken for a bad document.
    std::filesystem::remove(dir + "/settings.json");
    std::filesystem::create_directory(dir + "/settings.json");
    ExpectSameSettings(Settings::Load(dir), Settings::Defaults());
    EXPECT_EQ(log.Count("settings.json is a folder, not a file"), 1u);
    // The capture has run since the start of the test, so this zero covers the earlier loads as
    // well as the folder.
    EXPECT_EQ(log.Count("not a JSON object"), 0u);

    std::filesystem::remove_all(dir);
}

// A pipe, an endless device or a runaway file in its place never holds the start up or fills
// the memory: it is not read, and the built-in values stand.
TEST(Settings, SpecialOrHugeFileIsRefusedUnread) {
    char pattern[] = "/tmp/ivorela-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern, path = dir + "/settings.json";
    struct Case {
        const char* what;
        // Puts the unusual thing at path. The function returns void because ASSERT_EQ, used in the
        // pipe case, needs that.
        std::function<void()> make;
        const char* said;
    };
    // Opening a pipe for reading can wait for a writer, and /dev/zero has no end, so a plain read
    // of either would hang the test. For the large file the comma expression first creates it,
    // then passes its path on; 300u << 20 is 314572800 bytes, set by resizing without writing the
    // data.
    const std::vector<Case> cases = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "is a pipe, not a file"},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); },
         "is a device, not a file"},
        {"300 MB", [&] { std::filesystem::resize_file((std::ofstream(path), path), 300u << 20); },
         "is 314572800 bytes, over the limit of 1048576"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // A new capture for each case keeps the count of one from including lines of the case
        // before.
        LogCapture log;
        ExpectSameSettings(Settings::Load(dir), Settings::Defaults());
        EXPECT_EQ(log.Count(path + " " + c.said + "; the built-in values stand"), 1u);
        // The name has to be free before the next case can create its own entry there. For the
        // link this removes the link itself, not the device it points to.
        std::filesystem::remove(path);
    }
    std::filesystem::remove_all(dir);
}

// --- Push ------------------------------------------------------------------------------------

TEST(Push, StartUpSequenceIsLoggedAndSetsItsState) {
    LogCapture log;
    Push push;
    std::vector<std::string> opened;
    push.StartInit("ivorela-push", "12345");
    EXPECT_FALSE(push.Initialized()) << "not until the start-up ends";
    // The handler is set between StartInit and EndInit and holds opened by reference, so that
    // vector must still exist when Open runs below.
    push.SetNotificationOpenedHandler(
        [&](const engine::NotificationOpened& n) { opened.push_back(n.notificationId); });
    push.EndInit();
    push.SetInFocusDisplay(InFocusDisplay::Notification);
    push.SetLogLevel(PushLogLevel::Debug, PushLogLevel::Error);

    EXPECT_TRUE(push.Initialized());
    EXPECT_EQ(push.StartCount(), 1);
    EXPECT_EQ(push.AppId(), "ivorela-push");
    EXPECT_EQ(push.Display(), InFocusDisplay::Notification);
    EXPECT_EQ(push.LogLevel(), PushLogLevel::Debug);
    EXPECT_EQ(push.VisualLevel(), PushLogLevel::Error);
    // Comparing the full list checks the order and that nothing else is logged. It comes before
    // Open, so lines Open may log play no part.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "push: start-up with application ivorela-push, sender 12345",
                               "push: notification-opened handler set", "push: started",
                               "push: in-focus display notification",
                               "push: log level debug, alert level error"}));

    // Open passes the notification to the handler during the call, so its identifier can be
    // checked on the next line.
    push.Open({"n1", "open"});
    EXPECT_EQ(opened, (std::vector<std::string>{"n1"}));
}

TEST(Push, EndWithoutAStartIsIgnored) {
    LogCapture log;
    Push push;
    push.EndInit();
    EXPECT_FALSE(push.Initialized());
    EXPECT_EQ(log.Count("start-up ended without a beginning; ignored"), 1u);

    // The sender is left out here, and the log says so instead of printing an empty number.
    push.StartInit("app");
    EXPECT_EQ(log.Count("application app, no sender number"), 1u);
    push.EndInit();
    push.EndInit();  // the start-up has ended already
    EXPECT_TRUE(push.Initialized());
    // One ignored call came before the start and one after the end. The second leaves Initialized
    // true, so a surplus EndInit does not undo a finished start-up.
    EXPECT_EQ(log.Count("ignored"), 2u);
    push.Open({"n2", ""});  // no handler: nobody hears it, nothing breaks
}

}  // namespace
