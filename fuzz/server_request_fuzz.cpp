// The game services' handlers on arbitrary requests (a method, a target, an authorization and a
// body from the input's lines), on a store in memory: never a crash, every answer a status from
// 200 to 599 whose JSON body reads, and no request answered with a server error but a 503.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "quiet_log.h"
#include "server/api/secrets.h"
#include "server/api/service.h"
#include "server/store/store.h"

namespace {

server::ServiceConfig Config() {
    server::ServiceConfig config;
    config.keyHex = std::string(64, 'a');
    config.secretCost = server::HashCost::Least;
    config.verifyThreads = 1;
    config.now = [] { return server::Millis{1798761600000}; };
    return config;
}

// One store in memory and its services for the whole run.
server::Service& Services() {
    static std::unique_ptr<server::Store> store = [] {
        std::string error;
        server::StartSecrets();
        return server::OpenSqliteStore(":memory:", error);
    }();
    static server::Service service(*store, Config());
    return service;
}

// The next line of the input (up to a newline), or the rest of it for the last part.
std::string_view Line(std::string_view& in, bool last = false) {
    const size_t end = last ? in.size() : std::min(in.find('\n'), in.size());
    const std::string_view line = in.substr(0, end);
    in.remove_prefix(std::min(end + 1, in.size()));
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    std::string_view in(reinterpret_cast<const char*>(data), size);
    server::Request r;
    r.method = std::string(Line(in));
    r.target = std::string(Line(in));
    const std::string_view auth = Line(in);
    if (!auth.empty()) r.headers["authorization"] = std::string(auth);
    r.body = std::string(Line(in, true));
    r.peer = "127.0.0.1";
    const server::Response answer = Services().HandleNow(r);
    if (answer.status < 200 || answer.status > 599 ||
        (answer.status >= 500 && answer.status != 503)) {
        std::fprintf(stderr, "status %d for %s %s\n", answer.status, r.method.c_str(),
                     r.target.c_str());
        std::abort();
    }
    if (answer.contentType == "application/json" &&
        nlohmann::json::parse(answer.body, nullptr, false).is_discarded()) {
        std::fprintf(stderr, "an answer that is not JSON: %s\n", answer.body.c_str());
        std::abort();
    }
    return 0;
}
