// The desktop's HTTP client against the real server on loopback: answers come back only in
// Poll, on the polling thread, each once; no answer (nothing listening, a server that never
// answers, an answer too large) is status 0 with a reason.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "backends/curl/curl_http.h"
#include "server_process.h"

namespace {

using engine::HttpRequest;
using engine::HttpResponse;
using nlohmann::json;

// Polls until `ended` or 10 s have gone.
template <class F>
bool PollUntil(engine::HttpClient& client, F&& ended) {
    // A steady clock, so that setting the system time can neither stretch nor cut the 10 s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        // Callbacks run inside Poll, so the condition is tested right after it: an answer handed
        // over by this call ends the wait without another sleep.
        client.Poll();
        if (ended()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Only the method and URL are set here; headers, body and timeout keep the request's defaults
// unless the test changes them.
HttpRequest Req(std::string method, std::string url) {
    HttpRequest r;
    r.method = std::move(method);
    r.url = std::move(url);
    return r;
}

// Turns the callback into a plain return value by polling until this request has ended. Running
// out of time marks the test failed but does not stop it, and what comes back is then the
// untouched `got`.
HttpResponse Ask(engine::HttpClient& client, HttpRequest request) {
    HttpResponse got;
    bool ended = false;
    client.Send(std::move(request), [&](HttpResponse r) {
        got = std::move(r);
        ended = true;
    });
    EXPECT_TRUE(PollUntil(client, [&] { return ended; }));
    return got;
}

TEST(CurlHttpClient, AnswersComeInPollOnThePollingThreadEachOnce) {
    servertest::ServerProcess server;
    ASSERT_TRUE(server.Start());
    engine::CurlHttpClient client;
    int calls = 0;
    std::thread::id where;
    HttpResponse health;
    client.Send(Req("GET", server.Url() + "/healthz"), [&](HttpResponse r) {
        ++calls;
        where = std::this_thread::get_id();
        health = std::move(r);
    });
    // A request counts as in flight from Send until its answer is handed over, so 1 here and 0
    // after the callback below.
    EXPECT_EQ(client.InFlight(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // answered by now, not handed
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(PollUntil(client, [&] { return calls > 0; }));
    // One poll more than needed: an answer handed over twice would make `calls` 2.
    client.Poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(json::parse(health.body)["ok"], true);
    EXPECT_EQ(client.InFlight(), 0u);

    // A body, a header and the verbs the services use.
    const HttpResponse made = Ask(client, Req("POST", server.Url() + "/v1/players"));
    ASSERT_EQ(made.status, 201) << made.body;
    const json player = json::parse(made.body);
    const std::string auth =
        "Bearer " + player["id"].get<std::string>() + ":" + player["secret"].get<std::string>();
    HttpRequest rename = Req("PUT", server.Url() + "/v1/players/me/name");
    rename.headers = {{"Authorization", auth}, {"Content-Type", "application/json"}};
    rename.body = R"({"name":"Ada Lane"})";
    const HttpResponse renamed = Ask(client, rename);
    EXPECT_EQ(renamed.status, 200) << renamed.body;
    EXPECT_EQ(json::parse(renamed.body)["name"], "Ada Lane");
    // The same client sends no Authorization header this time, so the credentials of the request
    // before must not carry over.
    const HttpResponse refused = Ask(client, Req("GET", server.Url() + "/v1/players/me"));
    EXPECT_EQ(refused.status, 401);  // an answer, not a failure: the server said no
}

TEST(CurlHttpClient, ManyAtOnceAreAllAnsweredOnce) {
    servertest::ServerProcess server;
    ASSERT_TRUE(server.Start());
    engine::CurlHttpClient client;
    std::vector<int> answers(40, 0);
    // Each request has its own slot, and the sum tells what went wrong: 1 is a single 200, 0 no
    // callback, 2 a repeated one, and 100 or more an answer with another status.
    for (size_t i = 0; i < answers.size(); ++i)
        client.Send(Req("GET", server.Url() + "/healthz"),
                    [&answers, i](HttpResponse r) { answers[i] += r.status == 200 ? 1 : 100; });
    ASSERT_TRUE(PollUntil(client, [&] { return client.InFlight() == 0; }));
    for (int a : answers) EXPECT_EQ(a, 1);
}

// A listener that takes connections and then says nothing, or an answer far too long.
class Silent {
public:
    // Port 0 lets the kernel choose a free port, which getsockname then reads back for Url.
    // Without `flood` no thread calls accept: the kernel still completes the connection from the
    // listen backlog, so the client connects and waits for an answer that never comes.
    explicit Silent(bool flood) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 4);
        if (flood) thread_ = std::thread([this] { Flood(); });
    }
    // On Linux the shutdown wakes a thread still blocked in accept, so the join cannot wait for a
    // client that never came. A joinable thread left unjoined would terminate the process.
    ~Silent() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable()) thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    // Serves one connection and ends.
    void Flood() {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        char ask[1024];
        (void)::read(c, ask, sizeof ask);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 3000000\r\n\r\n";
        (void)::send(c, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string chunk(64 * 1024, 'x');
        // 46 chunks of 65,536 bytes are 3,014,656, just enough to cover the 3,000,000 announced;
        // 45 would give 2,949,120. The client may hang up long before that: MSG_NOSIGNAL makes
        // send return an error, which ends the loop, where SIGPIPE would kill the test.
        for (int i = 0; i < 46; ++i) {
            if (::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) break;
        }
        ::close(c);
    }
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

TEST(CurlHttpClient, NoAnswerIsStatusZeroWithAReason) {
    engine::CurlHttpClient client;
    const HttpResponse nobody =
        Ask(client, Req("GET", "http://127.0.0.1:" + std::to_string(servertest::FreePort()) + "/"));
    EXPECT_EQ(nobody.status, 0);
    EXPECT_FALSE(nobody.error.empty());

    Silent silent(false);
    HttpRequest slow = Req("GET", silent.Url());
    // Far below the 10 s of PollUntil, so it is the client's own timeout that ends the request.
    slow.timeoutSeconds = 0.3;
    const HttpResponse late = Ask(client, slow);
    EXPECT_EQ(late.status, 0);
    // Without its first letter the word matches both "Timeout" and "timeout".
    EXPECT_NE(late.error.find("imeout"), std::string::npos) << late.error;

    Silent flood(true);
    const HttpResponse huge = Ask(client, Req("GET", flood.Url()));
    EXPECT_EQ(huge.status, 0);
    // The part received before the limit is not handed over either.
    EXPECT_TRUE(huge.body.empty());
    EXPECT_EQ(huge.error, "the answer is larger than the client takes");

    // This file exists on an ordinary Linux system, so a client that followed the scheme would
    // come back with a body.
    const HttpResponse elsewhere = Ask(client, Req("GET", "file:///etc/passwd"));
    EXPECT_EQ(elsewhere.status, 0);  // only http and https
    EXPECT_TRUE(elsewhere.body.empty());
}

}  // namespace
