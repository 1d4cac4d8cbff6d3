// A test's own look at the server: one GET through the desktop's HTTP client, waited for.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "backends/curl/curl_http.h"

namespace onlinetest {

// The answer's body; empty when nothing answered within 10 s. `auth` is a player's
// "ID:SECRET", or empty for anyone.
inline std::string GetText(const std::string& url, const std::string& auth = "") {
    engine::CurlHttpClient client;
    engine::HttpRequest r;
    r.url = url;
    if (!auth.empty()) r.headers.push_back({"Authorization", "Bearer " + auth});
    std::string body;
    bool ended = false;
    client.Send(r, [&](engine::HttpResponse a) {
        body = a.body;
        ended = true;
    });
    for (int i = 0; i < 2000 && !ended; ++i) {
        client.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return body;
}

// The answer's JSON; a discarded value when nothing or no JSON answered within 10 s.
inline nlohmann::json GetJson(const std::string& url, const std::string& auth = "") {
    return nlohmann::json::parse(GetText(url, auth), nullptr, false);
}

}  // namespace onlinetest
