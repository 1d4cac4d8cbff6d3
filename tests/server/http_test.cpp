// The HTTP front on loopback: answers with their status and JSON, connections kept alive, a body
// over the limit refused before it is read whole and a progress write with its set-aside copy
// let through, a client too slow cut off, and a stop that answers the request in flight before
// it returns.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "server/api/secrets.h"
#include "server/api/service.h"
#include "server/http/http_server.h"
#include "server/store/store.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server::StartSecrets());
        char pattern[] = "/tmp/ivorela-http-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::string error;
        store_ = server::OpenSqliteStore(dir_ + "/test.db", error);
        ASSERT_TRUE(store_) << error;
        server::ServiceConfig config;
        config.keyHex = server::RandomHex(32);
        config.secretCost = server::HashCost::Least;
        service_ = std::make_unique<server::Service>(*store_, config);
        server::HttpOptions options;
        options.readSeconds = 0.5;
        http_ = std::make_unique<server::HttpServer>(*service_, options);
        ASSERT_TRUE(http_->Listen("127.0.0.1", 0, error)) << error;
        running_ = std::thread([this] { http_->Run(2, false); });
    }
    void TearDown() override {
        if (http_) http_->Stop();
        if (running_.joinable()) running_.join();
        http_.reset();
        service_.reset();
        store_.reset();
        std::filesystem::remove_all(dir_);
    }

    tcp::socket Connect() {
        tcp::socket socket(ioc_);
        socket.connect({asio::ip::make_address("127.0.0.1"), http_->Port()});
        return socket;
    }
    static http::response<http::string_body> Send(tcp::socket& socket, http::verb verb,
                                                  const std::string& target,
                                                  const std::string& body = {},
                                                  const std::string& auth = {}) {
        http::request<http::string_body> req{verb, target, 11};
        req.set(http::field::host, "127.0.0.1");
        if (!auth.empty()) req.set(http::field::authorization, auth);
        req.body() = body;
        req.prepare_payload();
        http::write(socket, req);
        beast::flat_buffer buffer;
        http::response<http::string_body> res;
        http::read(socket, buffer, res);
        return res;
    }

    asio::io_context ioc_;
    std::string dir_;
    std::unique_ptr<server::Store> store_;
    std::unique_ptr<server::Service> service_;
    std::unique_ptr<server::HttpServer> http_;
    std::thread running_;
};

TEST_F(HttpTest, AnswersKeepTheConnectionAliveWithTheirStatusAndJson) {
    tcp::socket socket = Connect();
    const auto health = Send(socket, http::verb::get, "/healthz");
    EXPECT_EQ(health.result_int(), 200);
    EXPECT_EQ(health.body(), "{\"ok\":true}");
    EXPECT_EQ(health[http::field::content_type], "application/json");
    const auto created = Send(socket, http::verb::post, "/v1/players");  // the same connection
    EXPECT_EQ(created.result_int(), 201);
    EXPECT_NE(created.body().find("\"secret\""), std::string::npos);
    const auto missing = Send(socket, http::verb::get, "/v1/nothing");
    EXPECT_EQ(missing.result_int(), 404);
    EXPECT_NE(missing.body().find("\"error\""), std::string::npos);
    EXPECT_EQ(Send(socket, http::verb::get, "/v1/players/me").result_int(), 401);
}

TEST_F(HttpTest, ABodyOverTheLimitIsRefused) {
    tcp::socket socket = Connect();
    const auto big = Send(socket, http::verb::post, "/v1/runs", std::string(200 * 1024, 'x'));
    EXPECT_EQ(big.result_int(), 413);
}

// A document and the copy set aside beside it, each near its 64 KB, fit in one body.
TEST_F(HttpTest, AProgressWriteWithItsSetAsideCopyFitsInABody) {
    tcp::socket socket = Connect();
    const auto created =
        nlohmann::json::parse(Send(socket, http::verb::post, "/v1/players").body());
    const std::string auth =
        "Bearer " + created["id"].get<std::string>() + ":" + created["secret"].get<std::string>();
    const nlohmann::json body = {{"version", 0},
                                 {"document", {{"_KEY", std::string(63 * 1024, 'a')}}},
                                 {"setAside", {{"_KEY", std::string(63 * 1024, 'b')}}}};
    EXPECT_EQ(Send(socket, http::verb::put, "/v1/progress", body.dump(), auth).result_int(), 200);
    const auto aside = Send(socket, http::verb::get, "/v1/progress/aside", "", auth);
    EXPECT_EQ(aside.result_int(), 200);
    EXPECT_EQ(nlohmann::json::parse(aside.body())["document"], body["setAside"]);
}

TEST_F(HttpTest, AClientTooSlowIsCutOff) {
    tcp::socket socket = Connect();
    asio::write(socket, asio::buffer(std::string("GET /healthz HTTP/1.1\r\nHost: x\r\n")));
    std::this_thread::sleep_for(std::chrono::milliseconds(900));  // past the half second
    char byte = 0;
    beast::error_code ec;
    socket.read_some(asio::buffer(&byte, 1), ec);
    EXPECT_TRUE(ec) << "the connection should have been closed";
}

TEST_F(HttpTest, AStopLetsTheConnectionsGoAndRunReturns) {
    tcp::socket idle = Connect();
    EXPECT_EQ(Send(idle, http::verb::get, "/healthz").result_int(), 200);
    http_->Stop();
    running_.join();
    char byte = 0;
    beast::error_code ec;
    idle.read_some(asio::buffer(&byte, 1), ec);
    EXPECT_TRUE(ec);
}

TEST(ServerAddress, LoopbackIsKnownFromEverythingElse) {
    for (const char* a : {"127.0.0.1", "127.1.2.3", "::1", "localhost"}) {
        EXPECT_TRUE(server::IsLoopback(a)) << a;
    }
    for (const char* a : {"0.0.0.0", "192.168.1.5", "::", "example.com", ""}) {
        EXPECT_FALSE(server::IsLoopback(a)) << a;
    }
}

}  // namespace
