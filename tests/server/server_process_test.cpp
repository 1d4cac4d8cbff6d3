// ivorela-server as a process: it will not serve beyond this machine without --public, SIGTERM
// ends it cleanly, a kill -9 in the middle of posts loses nothing it acknowledged (on both
// engines), and three processes on one PostgreSQL show the same boards.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engines.h"
#include "platform/run_shelf.h"
#include "server_process.h"
#include "ticketed_run.h"

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using nlohmann::json;
using tcp = asio::ip::tcp;

using servertest::FreePort;

class ServerProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ivorela-server-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        port_ = FreePort();
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }
    // The server's arguments: its data folder and port, and the store's when not SQLite.
    std::vector<std::string> Args(uint16_t port) const {
        std::vector<std::string> args = {
            "--data-dir", dir_, "--listen", "127.0.0.1:" + std::to_string(port), "--workers", "2"};
        if (!postgres_.empty()) {
            args.push_back("--postgres");
            args.push_back(postgres_);
        }
        return args;
    }
    void Start(std::vector<std::string> args = {}) {
        pid_ = servertest::SpawnServer(args.empty() ? Args(port_) : std::move(args));
        ASSERT_GT(pid_, 0);
    }
    // The exit status, -signal, or -999 after 20 s.
    int Wait() {
        const int status = servertest::WaitForExit(pid_);
        if (status != -999) pid_ = -1;
        return status;
    }
    // An answer, or status 0 when nothing answers.
    std::pair<int, std::string> Call(http::verb verb, const std::string& target,
                                     const std::string& body = {}, const std::string& auth = {},
                                     uint16_t port = 0) {
        try {
            asio::io_context ioc;
            tcp::socket s(ioc);
            s.connect({asio::ip::make_address("127.0.0.1"), port ? port : port_});
            http::request<http::string_body> req{verb, target, 11};
            req.set(http::field::host, "127.0.0.1");
            if (!auth.empty()) req.set(http::field::authorization, auth);
            req.body() = body;
            req.prepare_payload();
            http::write(s, req);
            boost::beast::flat_buffer buffer;
            http::response<http::string_body> res;
            http::read(s, buffer, res);
            return {res.result_int(), res.body()};
        } catch (const std::exception&) {
            return {0, {}};
        }
    }
    bool WaitUntilServing(uint16_t port = 0) {
        for (int i = 0; i < 200; ++i) {
            if (Call(http::verb::get, "/healthz", "", "", port).first == 200) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // A player with a ticket and the record of a run on it, ready to post.
    struct Poster {
        std::string auth;
        json body;
    };
    Poster MakePoster(int level, uint64_t hand, uint16_t port = 0) {
        const json player = json::parse(Call(http::verb::post, "/v1/players", "", "", port).second);
        Poster p;
        p.auth =
            "Bearer " + player["id"].get<std::string>() + ":" + player["secret"].get<std::string>();
        const json ticket =
            json::parse(Call(http::verb::post, "/v1/runs/tickets", "", p.auth, port).second);
        const engine::RunRecord run =
            servertest::TicketedRun(level, std::stoull(ticket["seeds"][0].get<std::string>()),
                                    std::stoull(ticket["seeds"][1].get<std::string>()), hand);
        p.body = {{"ticket", ticket["ticket"]},
                  {"record", engine::ToBase64(engine::EncodeRunRecord(run))}};
        return p;
    }

    std::string dir_;
    std::string postgres_;  // the database's connection string, when on PostgreSQL
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

// The same process tests on each engine.
class EngineProcessTest : public ServerProcessTest,
                          public ::testing::WithParamInterface<servertest::EngineCase> {
protected:
    void SetUp() override {
        ServerProcessTest::SetUp();
        if (std::string(GetParam().name) == "postgres") {
            database_ = GetParam().make();
            postgres_ = servertest::PostgresServer() + " dbname=" + database_;
        }
    }
    void TearDown() override {
        ServerProcessTest::TearDown();
        if (!database_.empty()) GetParam().drop(database_);
    }
    std::string database_;
};

TEST_F(ServerProcessTest, AnAddressBeyondThisMachineNeedsPublic) {
    Start({"--data-dir", dir_, "--listen", "0.0.0.0:" + std::to_string(port_)});
    EXPECT_EQ(Wait(), 2);
}

TEST_F(ServerProcessTest, SigtermEndsItCleanly) {
    Start();
    ASSERT_TRUE(WaitUntilServing());
    kill(pid_, SIGTERM);
    EXPECT_EQ(Wait(), 0);
}

// Clients post while the server is killed: every run it answered 201 for is there afterwards.
TEST_P(EngineProcessTest, AKillInTheMiddleOfPostsLosesNothingAcknowledged) {
    Start();
    ASSERT_TRUE(WaitUntilServing());
    std::vector<Poster> posters;
    // Nine new players: as many as one address may make at once.
    for (int i = 0; i < 9; ++i) posters.push_back(MakePoster(4, static_cast<uint64_t>(i)));
    std::mutex mutex;
    std::vector<std::string> acknowledged;
    std::atomic<size_t> next{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < 3; ++t) {
        clients.emplace_back([&] {
            for (size_t i; (i = next++) < posters.size();) {
                const auto r =
                    Call(http::verb::post, "/v1/runs", posters[i].body.dump(), posters[i].auth);
                if (r.first != 201) continue;
                std::lock_guard<std::mutex> lock(mutex);
                acknowledged.push_back(json::parse(r.second)["run"]);
            }
        });
    }
    while (true) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (acknowledged.size() >= 3) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid_, SIGKILL);
    EXPECT_EQ(Wait(), -SIGKILL);
    for (std::thread& c : clients) c.join();
    Start();
    ASSERT_TRUE(WaitUntilServing());
    for (const std::string& run : acknowledged) {
        EXPECT_EQ(Call(http::verb::get, "/v1/runs/" + run + "/record").first, 200) << run;
    }
    EXPECT_EQ(Call(http::verb::get, "/v1/players/me", "", posters[0].auth).first, 200);
    const json board = json::parse(Call(http::verb::get, "/v1/leaderboards/4").second);
    EXPECT_GE(board["players"].get<size_t>(), acknowledged.size());
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineProcessTest,
                         ::testing::ValuesIn(servertest::StoreEngines()), servertest::EngineName);

// Several processes share one PostgreSQL: a run posted to any of them shows on every board.
TEST_F(ServerProcessTest, ThreeProcessesOnOnePostgresShowTheSameBoards) {
    const std::vector<servertest::EngineCase> engines = servertest::StoreEngines();
    if (engines.size() < 2) GTEST_SKIP() << "no PostgreSQL to share (IVORELA_TEST_POSTGRES)";
    const std::string database = engines[1].make();
    postgres_ = servertest::PostgresServer() + " dbname=" + database;
    std::vector<uint16_t> ports = {port_, FreePort(), FreePort()};
    std::vector<pid_t> pids;
    for (uint16_t port : ports) {
        Start(Args(port));
        pids.push_back(pid_);
        ASSERT_TRUE(WaitUntilServing(port));
    }
    // Each reads the board first, so each holds it in memory before the posts.
    for (uint16_t port : ports) Call(http::verb::get, "/v1/leaderboards/6", "", "", port);
    for (size_t i = 0; i < 6; ++i) {  // two new players an address a process: within its limit
        const uint16_t port = ports[i % ports.size()];
        const Poster p = MakePoster(6, 40 + i, port);
        ASSERT_EQ(Call(http::verb::post, "/v1/runs", p.body.dump(), p.auth, port).first, 201);
    }
    std::vector<std::string> boards;
    for (int attempt = 0; attempt < 100; ++attempt) {
        boards.clear();
        for (uint16_t port : ports)
            boards.push_back(
                Call(http::verb::get, "/v1/leaderboards/6?limit=20", "", "", port).second);
        if (boards[0] == boards[1] && boards[1] == boards[2] &&
            json::parse(boards[0])["players"] == 6) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(json::parse(boards[0])["players"], 6);
    EXPECT_EQ(boards[0], boards[1]);
    EXPECT_EQ(boards[1], boards[2]);
    for (pid_t pid : pids) {
        kill(pid, SIGTERM);
        pid_ = pid;
        EXPECT_EQ(Wait(), 0);
    }
    engines[1].drop(database);
}

}  // namespace
