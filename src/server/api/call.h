// One request on its way through the services, and the small helpers every handler uses: JSON
// answers and errors, numbers from paths and queries.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/api/service.h"

namespace server {

struct Service::Call {
    Call(Request r, Reply d) : request(std::move(r)), done(std::move(d)) {}
    Request request;
    Reply done;
    std::string route;  // the route's pattern, for the metrics
    int64_t player = 0;
    std::chrono::steady_clock::time_point started;
    std::shared_ptr<Call> self;  // keeps the call alive until it is answered
};

// Text that is not UTF-8 (a request's path, say) is written with U+FFFD in its place, never
// refused: an answer is always written.
inline Response Json(int status, const nlohmann::json& body) {
    Response r;
    r.status = status;
    r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return r;
}

inline Response Error(int status, const std::string& message) {
    return Json(status, {{"error", message}});
}

// A whole decimal number from 1 to 2^53, or nothing.
std::optional<int64_t> PositiveNumber(const std::string& text);

// The path's segments ("/v1/runs/7/record" gives v1, runs, 7, record) and its query.
std::vector<std::string> PathParts(const std::string& target);
std::map<std::string, std::string> QueryOf(const std::string& target);

}  // namespace server
