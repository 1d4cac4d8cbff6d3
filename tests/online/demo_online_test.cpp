// The whole path as a shell sees it: `ivorela --demo --online URL --data-dir DIR` plays as a
// player of a real server on loopback, posts its run and prints its rank; two players see each
// other on the board; a run played while the server is down, with the game killed before it
// could post, posts once when the game and the server are back.
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "game_process.h"
#include "get_json.h"
#include "server_process.h"

namespace {

using nlohmann::json;
using onlinetest::Game;

class DemoOnlineTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ivorela-demo-online-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(server_.Start());
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A player's data folder (made once).
    std::string Player(const std::string& name) {
        const std::string dir = dir_ + "/" + name;
        std::filesystem::create_directories(dir);
        return dir;
    }
    // The player's demo, as a shell starts it. A ticket's seeds, not --seed, decide the run;
    // --seed is the hand's.
    std::unique_ptr<Game> Demo(const std::string& player, int seed) {
        return std::make_unique<Game>(
            Player(player),
            std::vector<std::string>{"--demo", "--level", "2", "--seed", std::to_string(seed),
                                     "--frames", "25000", "--online", server_.Url(), "--data-dir",
                                     Player(player)});
    }
    // A demo whose run reaches its result screen within its frames (kept so that its record
    // stays well within the server's 64 KB): another hand is tried while one runs past them.
    // With `toTheEnd` the demo is waited for, else only until its summary line.
    std::unique_ptr<Game> Finished(const std::string& player, int& seed, bool toTheEnd = true) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::unique_ptr<Game> game = Demo(player, seed++);
            if (!toTheEnd) {
                EXPECT_TRUE(game->Says("demo level 2"));
                if (game->Out().find("ended: result screen") != std::string::npos) return game;
                game->Wait();
                continue;
            }
            if (game->Wait() != 5) return game;
        }
        ADD_FAILURE() << "no run reached its result screen";
        return nullptr;
    }
    json Board() { return onlinetest::GetJson(server_.Url() + "/v1/leaderboards/2"); }
    // How many posted runs the server has verified by replaying them.
    int RunsVerified() {
        const std::string metrics = onlinetest::GetText(server_.Url() + "/metrics");
        const std::string name = "\nivorela_runs_verified_total ";
        const size_t at = metrics.find(name);
        return at == std::string::npos ? -1 : std::atoi(metrics.c_str() + at + name.size());
    }

    std::string dir_;
    servertest::ServerProcess server_;
};

TEST_F(DemoOnlineTest, TwoPlayersPostAndSeeEachOtherWithTheirRanks) {
    int seed = 3;
    const std::unique_ptr<Game> first = Finished("ada", seed);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->Wait(), 0) << first->Out();
    EXPECT_NE(first->Out().find("ranks 1 on level 2"), std::string::npos) << first->Out();
    const std::unique_ptr<Game> second = Finished("bo", seed);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->Wait(), 0) << second->Out();
    const int a = first->Score(), b = second->Score();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(second->Out().find("posted, score " + std::to_string(b) + ";"), std::string::npos);
    // Of two equal scores the earlier run ranks higher.
    const std::string rank = b > a ? "ranks 1 on level 2" : "ranks 2 on level 2";
    EXPECT_NE(second->Out().find(rank), std::string::npos) << second->Out();
    const json board = Board();
    ASSERT_EQ(board["players"], 2);
    EXPECT_EQ(board["entries"][0]["score"], std::max(a, b));
    EXPECT_EQ(board["entries"][1]["score"], std::min(a, b));
    EXPECT_EQ(board["entries"][1]["rank"], 2);
}

TEST_F(DemoOnlineTest, ARunPlayedWhileTheServerIsDownPostsOnceAfterAKill) {
    int seed = 3;
    const std::unique_ptr<Game> online = Finished("ada", seed);  // the player, tickets in hand
    ASSERT_TRUE(online);
    ASSERT_EQ(online->Wait(), 0) << online->Out();
    ASSERT_EQ(server_.Kill(), -SIGKILL);
    // On a ticket in hand; it waits for the server, and is killed before it could post.
    const std::unique_ptr<Game> offline = Finished("ada", seed, false);
    ASSERT_TRUE(offline);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(offline->Kill(), -SIGKILL);
    EXPECT_TRUE(Board().is_discarded());  // nothing answers

    ASSERT_TRUE(server_.Start());
    const std::unique_ptr<Game> back = Finished("ada", seed);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->Wait(), 0) << back->Out();
    // The waiting run too, since the server came back (the demo's log while it plays is not
    // printed, so the server counts): each run verified once, a record sent again being the run
    // it made.
    EXPECT_EQ(RunsVerified(), 2);
    const json board = Board();
    ASSERT_EQ(board["players"], 1);
    EXPECT_EQ(board["entries"][0]["score"],
              std::max({online->Score(), offline->Score(), back->Score()}));
    const std::unique_ptr<Game> again = Finished("ada", seed);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->Wait(), 0) << again->Out();
    EXPECT_EQ(RunsVerified(), 3);  // its own alone
}

// The screens scripts that play online reach every state they name and draw it, on a server
// where a few players have posted (or, for the offline one, where nothing listens).
TEST_F(DemoOnlineTest, TheOnlineScreenScriptsDrawEveryStateTheyName) {
    int seed = 3;
    for (const char* player : {"ada", "bo", "cy"}) {
        const std::unique_ptr<Game> posted = Finished(player, seed);
        ASSERT_TRUE(posted);
        ASSERT_EQ(posted->Wait(), 0) << posted->Out();
    }
    const std::string shots = dir_ + "/shots";
    std::filesystem::create_directories(shots);
    // These games draw with the GL drivers, which leave a dynamic TLS block behind that the
    // sanitizers' leak check trips over as the game exits (a crash of its tracer, one run in a
    // few under load), as in the window suites; the game's own leaks are checked by every other
    // run. The games the test starts inherit this.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    // In order, each playing on from where the one before left the player, as one device would
    // (copies that both wrote would be two devices, and the game would ask which to keep).
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(IVORELA_SCREENS_DIR) + "/online")) {
        if (entry.path().extension() == ".scn") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::string me = Player("ada");
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        const bool unreachable = text.str().find("# screens: unreachable") != std::string::npos;
        const std::string next = dir_ + "/as-" + file.stem().string();
        std::filesystem::copy(me, next, std::filesystem::copy_options::recursive);
        me = next;
        const std::string url = unreachable
                                    ? "http://127.0.0.1:" + std::to_string(servertest::FreePort())
                                    : server_.Url();
        Game script(shots + "/" + file.stem().string(),
                    {"--headless", "--script", file.string(), "--seed", "1", "--online", url,
                     "--data-dir", me},
                    shots);
        ASSERT_EQ(script.Wait(), 0) << file << "\n" << script.Err();
        for (size_t at = 0; (at = text.str().find("screenshot ", at)) != std::string::npos;) {
            const size_t end = text.str().find('\n', at);
            const std::string shot = text.str().substr(at + 11, end - at - 11);
            EXPECT_TRUE(std::filesystem::exists(shots + "/" + shot)) << shot;
            at = end;
        }
    }
    EXPECT_GE(files.size(), 2u);
}

}  // namespace
