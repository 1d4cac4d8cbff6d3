// The online provider against the real server on loopback: a player made and signed in again,
// tickets in hand, a run posted and ranked, an edited one refused, and reports made while the
// server is down kept in the services' record and posted once when it is back, across a restart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/achievements_screen.h"
#include "backends/curl/curl_http.h"
#include "backends/desktop/file_prefs.h"
#include "backends/headless/headless.h"
#include "backends/online/online_services.h"
#include "get_json.h"
#include "platform/run_record.h"
#include "progress/levels.h"
#include "server_process.h"
#include "ticketed_run.h"

namespace {

using engine::OnlineLink;
using engine::OnlineServices;
using nlohmann::json;

class OnlineServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ivorela-online-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        online_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::string RecordPath(const std::string& player = "game_services") const {
        return dir_ + "/" + player + ".json";
    }

    // A provider on a player's record in the test's folder, as the game makes one at its start.
    void Open(const std::string& url, const std::string& player = "game_services") {
        online_.reset();
        auto local = std::make_unique<engine::LocalServices>(
            backend_.engine(), engine::Settings::Defaults(),
            std::make_unique<engine::FilePrefBackend>(RecordPath(player)));
        online_ = std::make_unique<OnlineServices>(std::move(local),
                                                   std::make_unique<engine::CurlHttpClient>(), url);
        online_->Attach(events_);
        online_->Start();
        online_->SignIn();
    }

    // The provider's clock runs until `done` holds, or 15 s of real time have gone.
    template <class F>
    bool RunUntil(F&& done, double seconds = 15.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            online_->Advance(0.02);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool Ready() {
        return RunUntil([this] {
            return online_->Link() == OnlineLink::Online && online_->TicketsInHand() == 3 &&
                   online_->Waiting() == 0;
        });
    }

    // A run of `level` played on a ticket in hand, ready to post.
    std::pair<std::string, engine::RunRecord> PlayOnATicket(int level, uint64_t hand) {
        const std::optional<engine::OnlineTicket> t = online_->TakeTicket();
        EXPECT_TRUE(t);
        if (!t) return {};
        return {t->id, servertest::TicketedRun(level, t->engineSeed, t->gameSeed, hand)};
    }

    json Board(const servertest::ServerProcess& server, int level) {
        return onlinetest::GetJson(server.Url() + "/v1/leaderboards/" + std::to_string(level));
    }

    struct Events : engine::ServicesEvents {
        void AdCompleted(const std::string&, const std::string&) override {}
        void AdSkipped(const std::string&, const std::string&) override {}
        void SignInSucceeded() override {}
        void SignInFailed() override {}
    };

    std::string dir_;
    engine::HeadlessBackend backend_;
    Events events_;
    std::unique_ptr<OnlineServices> online_;
};

TEST_F(OnlineServicesTest, APlayerIsMadeOnceHoldsTicketsAndARunPostsWithItsRank) {
    servertest::ServerProcess server;
    ASSERT_TRUE(server.Start());
    Open(server.Url());
    ASSERT_TRUE(Ready());
    const std::string id = online_->PlayerId();
    EXPECT_FALSE(id.empty());
    EXPECT_FALSE(online_->PlayerName().empty());
    struct stat info {};
    ASSERT_EQ(::stat(RecordPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // it holds the player's secret

    std::vector<engine::PostedRun> posted;
    online_->onPosted = [&](const engine::PostedRun& p) { posted.push_back(p); };
    auto [ticket, run] = PlayOnATicket(2, 5);
    online_->PostRun(ticket, 2, engine::EncodeRunRecord(run));
    ASSERT_TRUE(RunUntil([&] { return !posted.empty(); }));
    EXPECT_EQ(posted[0].level, 2);
    EXPECT_EQ(posted[0].score, run.claim.score);
    EXPECT_EQ(posted[0].rank, 1);
    const json board = Board(server, 2);
    ASSERT_EQ(board["entries"].size(), 1u);
    EXPECT_EQ(board["entries"][0]["name"], online_->PlayerName());

    // Opened again it is the same player, known to the server.
    Open(server.Url());
    ASSERT_TRUE(Ready());
    EXPECT_EQ(online_->PlayerId(), id);
}

TEST_F(OnlineServicesTest, AnEditedScoreIsRefusedAndTheBoardStaysAsItWas) {
    servertest::ServerProcess server;
    ASSERT_TRUE(server.Start());
    Open(server.Url());
    ASSERT_TRUE(Ready());
    std::vector<std::string> refused;
    online_->onRefused = [&](const std::string& what, const std::string& reason) {
        refused.push_back(what + ": " + reason);
    };
    auto [ticket, run] = PlayOnATicket(3, 7);
    run.claim.score += 100;
    online_->PostRun(ticket, 3, engine::EncodeRunRecord(run));
    ASSERT_TRUE(RunUntil([&] { return !refused.empty(); }));
    EXPECT_NE(refused[0].find("the run of level 3"), std::string::npos) << refused[0];
    EXPECT_EQ(online_->Waiting(), 0u);  // not sent again
    EXPECT_EQ(Board(server, 3)["players"], 0);
}

// The server goes down; a run and an unlock made meanwhile wait in the record through a restart
// of the game and post once when it is back.
TEST_F(OnlineServicesTest, ReportsMadeWhileTheServerIsDownPostOnceWhenItIsBack) {
    servertest::ServerProcess server;
    ASSERT_TRUE(server.Start());
    Open(server.Url());
    ASSERT_TRUE(Ready());
    EXPECT_EQ(server.Kill(), -SIGKILL);
    auto [ticket, run] = PlayOnATicket(4, 9);
    online_->PostRun(ticket, 4, engine::EncodeRunRecord(run));
    online_->UnlockAchievement("AchivementScore100", "achievement_score_100");
    ASSERT_TRUE(RunUntil([&] { return online_->Link() == OnlineLink::Offline; }));
    EXPECT_EQ(online_->Waiting(), 2u);

    Open(server.Url());  // the game closed and opened again, still offline
    RunUntil([] { return false; }, 1.0);
    EXPECT_EQ(online_->Link(), OnlineLink::Offline);
    EXPECT_EQ(online_->Waiting(), 2u);

    std::vector<engine::PostedRun> posted;
    online_->onPosted = [&](const engine::PostedRun& p) { posted.push_back(p); };
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(RunUntil([&] { return online_->Waiting() == 0; }));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].rank, 1);
    const json board = Board(server, 4);
    EXPECT_EQ(board["players"], 1);
    EXPECT_EQ(board["entries"][0]["score"], run.claim.score);
}

// The board screen a player opens: levels and periods turned with its controls, everyone's
// rows in order, a run watched from its row, and the player's own score alone while offline.
TEST_F(OnlineServicesTest, TheBoardsScreenShowsEveryonesRunsAndSaysWhenItIsOffline) {
    servertest::ServerProcess server;
    ASSERT_TRUE(server.Start());
    std::vector<int32_t> scores;
    for (const char* player : {"ada", "bo", "cy"}) {  // three players post on level 3
        Open(server.Url(), player);
        ASSERT_TRUE(Ready());
        auto [ticket, run] = PlayOnATicket(3, 20 + scores.size());
        scores.push_back(run.claim.score);
        online_->PostRun(ticket, 3, engine::EncodeRunRecord(run));
        ASSERT_TRUE(RunUntil([this] { return online_->Waiting() == 0; }));
    }
    std::sort(scores.rbegin(), scores.rend());
    Open(server.Url(), "dee");  // a fourth, who has not played level 3
    ASSERT_TRUE(Ready());
    engine::OnlineBoards& boards = *online_->Boards();
    std::optional<engine::RunRecord> watched;
    boards.watchRun = [&](const engine::RunRecord& r) {
        watched = r;
        return true;
    };
    engine::LocalServices& local = *online_->LocalPart();
    const engine::BoardLayout layout(backend_.engine().screen());
    auto tap = [&](engine::Rect r) {
        online_->OnPointer({engine::PointerEventKind::Press, r.Center()});
        online_->OnPointer({engine::PointerEventKind::Release, r.Center()});
    };
    auto settled = [&] {
        return RunUntil([&] { return boards.View().state != engine::BoardScreenState::Loading; });
    };
    online_->ShowLeaderboardScreen();
    ASSERT_EQ(local.ShownBoards(), &boards);
    ASSERT_TRUE(settled());
    EXPECT_EQ(boards.View().level, 1);
    EXPECT_EQ(boards.View().state, engine::BoardScreenState::Empty);
    tap(layout.Arrow(-1));  // round to the last level, then back and on to the third
    EXPECT_EQ(boards.View().level, Marvolt::Skelda::kLevelCount);
    for (int i = 0; i < 3; ++i) tap(layout.Arrow(+1));
    ASSERT_TRUE(settled());
    const engine::BoardScreenView& view = boards.View();
    EXPECT_EQ(view.level, 3);
    EXPECT_EQ(view.title, "Helloween");
    ASSERT_EQ(view.state, engine::BoardScreenState::Filled);
    ASSERT_EQ(view.rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(view.rows[i].rank, static_cast<int64_t>(i + 1));
        EXPECT_EQ(view.rows[i].score, scores[i]);
        EXPECT_FALSE(view.rows[i].mine);
        EXPECT_TRUE(view.rows[i].watchable);
    }
    EXPECT_EQ(view.note, "3 players. Play this level to join the board.");
    tap(layout.Tab(true));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(boards.View().week);
    EXPECT_EQ(boards.View().rows.size(), 3u);  // all of this week

    tap(layout.WatchOf(0));  // the best run: the screen closes and the run plays
    EXPECT_EQ(local.ShownBoards(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return watched.has_value(); }));
    EXPECT_EQ(watched->claim.score, scores[0]);
    EXPECT_EQ(watched->start.level, 3);

    EXPECT_EQ(server.Kill(), -SIGKILL);
    online_->ShowLeaderboardScreen();
    ASSERT_TRUE(settled());
    EXPECT_EQ(boards.View().state, engine::BoardScreenState::Offline);
    EXPECT_TRUE(boards.View().rows.empty());  // this player has no score of their own here
    EXPECT_NE(boards.View().note.find("Offline"), std::string::npos);
}

// The achievements screen: its pages turn round, the stored counters give the steps, and what
// the server knows (the day of an unlock, the share of players) comes in when it opens.
TEST_F(OnlineServicesTest, TheAchievementsScreenShowsStepsUnlocksAndShares) {
    servertest::ServerProcess server;
    ASSERT_TRUE(server.Start());
    Open(server.Url());
    ASSERT_TRUE(Ready());
    online_->UnlockAchievement("AchivementScore250", "achievement_score_250");
    ASSERT_TRUE(RunUntil([this] { return online_->Waiting() == 0; }));
    backend_.engine().prefs().SetInt("ReliveCounter", 70);
    ivorela::GameAchievementsScreen screen(backend_.engine(), *online_->LocalPart(), online_.get());
    screen.Opened();
    ASSERT_TRUE(RunUntil([this] { return online_->Settled(); }));
    const engine::AchievementScreenView& scores = screen.View();
    EXPECT_EQ(scores.pages, 4);
    EXPECT_EQ(scores.group, "High scores");
    ASSERT_EQ(scores.rows.size(), 4u);
    const engine::AchievementRowView& got = scores.rows[1];
    EXPECT_EQ(got.identifier, "AchivementScore250");
    EXPECT_TRUE(got.unlocked);
    EXPECT_FALSE(got.when.empty());
    EXPECT_DOUBLE_EQ(got.share, 1.0);  // the one player there is has it
    EXPECT_FALSE(scores.rows[0].unlocked);
    EXPECT_DOUBLE_EQ(scores.rows[0].share, 0.0);
    EXPECT_EQ(scores.note, "");
    screen.StepPage(+1);
    const engine::AchievementScreenView& relives = screen.View();
    ASSERT_EQ(relives.rows.size(), 3u);
    EXPECT_EQ(relives.rows[0].progress, 10);  // counted to its own end, no further
    EXPECT_EQ(relives.rows[1].progress, 50);
    EXPECT_EQ(relives.rows[2].progress, 70);
    EXPECT_EQ(relives.rows[2].target, 100);
    screen.StepPage(-2);  // round to the last page
    EXPECT_EQ(screen.View().page, 3);

    EXPECT_EQ(server.Kill(), -SIGKILL);
    screen.Opened();
    ASSERT_TRUE(RunUntil([this] { return online_->Settled(); }));
    EXPECT_NE(screen.View().note.find("Offline"), std::string::npos);
}

// A burst of commits is one backup, sent a moment after the last; a backup goes out only once
// the one before it has been answered, and nothing unchanged is sent again.
TEST_F(OnlineServicesTest, TheProgressIsBackedUpOnceAfterABurstOfCommits) {
    servertest::ServerProcess server;
    ASSERT_TRUE(server.Start());
    Open(server.Url());
    engine::PrefStore& progress = backend_.engine().prefs();
    online_->BackUpProgress(progress);
    ASSERT_TRUE(Ready());
    ASSERT_TRUE(RunUntil([this] { return online_->Settled(); }));
    const std::string auth =
        online_->PlayerId() + ":" + online_->Record().GetString(online_->Key("secret"));
    const auto stored = [&] { return onlinetest::GetJson(server.Url() + "/v1/progress", auth); };
    EXPECT_EQ(stored()["version"], 1);  // the first look: this device's, as it is

    for (int diamonds = 1; diamonds <= 20; ++diamonds) {
        progress.SetInt("_DIAMOND", diamonds);
        progress.Save();
        online_->Advance(0.1);  // two seconds of commits, each within the wait of the last
    }
    EXPECT_EQ(stored()["version"], 1);
    ASSERT_TRUE(RunUntil([this] { return online_->Settled(); }));
    const json after = stored();
    EXPECT_EQ(after["version"], 2);
    EXPECT_EQ(after["document"]["_DIAMOND"], 20);

    progress.Save();  // the same values again
    ASSERT_TRUE(RunUntil([this] { return online_->Settled(); }));
    EXPECT_EQ(stored()["version"], 2);
}

}  // namespace
