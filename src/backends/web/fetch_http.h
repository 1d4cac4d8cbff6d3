// The page's HTTP client (platform/http_client.h) on the browser's fetch: each request runs in
// the page's own event loop, its answer waits there (as base64, so any bytes come through) until
// the game's Poll takes it.
#pragma once

#include <map>

#include "platform/http_client.h"

namespace engine {

class FetchHttpClient : public HttpClient {
public:
    FetchHttpClient() = default;
    ~FetchHttpClient() override;

    void Send(HttpRequest request, std::function<void(HttpResponse)> done) override;
    void Poll() override;
    size_t InFlight() const override { return waiting_.size(); }

private:
    int next_ = 1;
    std::map<int, std::function<void(HttpResponse)>> waiting_;
};

}  // namespace engine
