// ivorela-server as a process: it will not serve beyond this machine without --public, SIGTERM
// ends it cleanly, and a kill -9 right after an answered post loses nothing it acknowledged.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/run_shelf.h"
#include "ticketed_run.h"

extern char** environ;

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using nlohmann::json;
using tcp = asio::ip::tcp;

// A port no one listens on now.
uint16_t FreePort() {
    asio::io_context ioc;
    tcp::acceptor a(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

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
    void Start(std::vector<std::string> args = {}) {
        if (args.empty())
            args = {"--data-dir", dir_, "--listen", "127.0.0.1:" + std::to_string(port_)};
        args.insert(args.begin(), IVORELA_SERVER_EXECUTABLE);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    }
    // The exit status, -signal, or -999 after 20 s.
    int Wait() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -999;
    }
    // An answer, or status 0 when nothing answers.
    std::pair<int, std::string> Call(http::verb verb, const std::string& target,
                                     const std::string& body = {}, const std::string& auth = {}) {
        try {
            asio::io_context ioc;
            tcp::socket s(ioc);
            s.connect({asio::ip::make_address("127.0.0.1"), port_});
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
    bool WaitUntilServing() {
        for (int i = 0; i < 200; ++i) {
            if (Call(http::verb::get, "/healthz").first == 200) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string dir_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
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

TEST_F(ServerProcessTest, AKillRightAfterAnAnsweredPostLosesNothing) {
    Start();
    ASSERT_TRUE(WaitUntilServing());
    const json player = json::parse(Call(http::verb::post, "/v1/players").second);
    const std::string auth =
        "Bearer " + player["id"].get<std::string>() + ":" + player["secret"].get<std::string>();
    const json ticket = json::parse(Call(http::verb::post, "/v1/runs/tickets", "", auth).second);
    const engine::RunRecord run =
        servertest::TicketedRun(4, std::stoull(ticket["seeds"][0].get<std::string>()),
                                std::stoull(ticket["seeds"][1].get<std::string>()), 3);
    const std::string bytes = engine::EncodeRunRecord(run);
    const json body = {{"ticket", ticket["ticket"]}, {"record", engine::ToBase64(bytes)}};
    const auto posted = Call(http::verb::post, "/v1/runs", body.dump(), auth);
    ASSERT_EQ(posted.first, 201) << posted.second;
    kill(pid_, SIGKILL);
    EXPECT_EQ(Wait(), -SIGKILL);
    Start();
    ASSERT_TRUE(WaitUntilServing());
    const json board = json::parse(Call(http::verb::get, "/v1/leaderboards/4").second);
    ASSERT_EQ(board["entries"].size(), 1u);
    EXPECT_EQ(board["entries"][0]["score"], run.claim.score);
    const std::string id = json::parse(posted.second)["run"];
    EXPECT_EQ(Call(http::verb::get, "/v1/runs/" + id + "/record").second, bytes);
    EXPECT_EQ(Call(http::verb::get, "/v1/players/me", "", auth).first, 200);
}

}  // namespace
