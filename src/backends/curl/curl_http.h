// The desktop's HTTP client (platform/http_client.h) on libcurl: the requests run on a worker
// thread of their own, side by side, and their answers wait there for the game's Poll.
#pragma once

#include <memory>

#include "platform/http_client.h"

namespace engine {

class CurlHttpClient : public HttpClient {
public:
    CurlHttpClient();
    ~CurlHttpClient() override;

    void Send(HttpRequest request, std::function<void(HttpResponse)> done) override;
    void Poll() override;
    size_t InFlight() const override;

private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace engine
