// The contract of an HTTP client, what the online services talk to the game's server through:
// the frame never waits on the network, every answer comes back on the game's thread.
//
// Contract a client fills (a new client copies this list):
//   Send     - starts a request and returns at once; `done` is called exactly once, later, from
//              Poll on the thread that polls: with the answer's status and body, or with status
//              0 and a one-line `error` when no answer came (no connection, the time ran out,
//              an answer larger than kMostAnswerBytes). Never follows a redirect;
//   Poll     - calls `done` of every request that has ended since the last Poll;
//   InFlight - requests sent whose `done` has not been called yet.
// A client that goes calls no `done` left: its owner goes first or waits for InFlight() == 0.
// Nothing of a request (its headers carry a player's secret) is ever logged.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpRequest {
    std::string method = "GET";
    std::string url;  // http:// or https://
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeoutSeconds = 15.0;  // for the whole request, connecting included
};

struct HttpResponse {
    int status = 0;  // 0: no answer came (see `error`)
    std::string body;
    std::string error;
};

// Answers larger than this are not taken whole: the request ends with status 0.
inline constexpr size_t kMostAnswerBytes = 1 << 20;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void Send(HttpRequest request, std::function<void(HttpResponse)> done) = 0;
    virtual void Poll() = 0;
    virtual size_t InFlight() const = 0;
};

}  // namespace engine
