// Rate limits: a bucket of tokens for each key (a player, an address), refilled at a steady rate
// up to its burst; a request takes a token or is turned away.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/api/http_types.h"

namespace server {

// The address a request's limits count: its peer's, or, when the peer is one of `proxies`, the
// one that proxy put last in X-Forwarded-For (the address it saw; a client can write the others).
std::string ClientAddress(const Request& request, const std::vector<std::string>& proxies);

class RateLimit {
public:
    // `perSecond` tokens a second, at most `burst` kept; no limit at all when `perSecond` is 0.
    RateLimit(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}
    // Takes a token from `key`'s bucket at time `nowMs`; false when there is none.
    bool Take(const std::string& key, int64_t nowMs);

private:
    struct Bucket {
        double tokens = 0.0;
        int64_t at = 0;
    };
    double perSecond_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    int64_t lastSweep_ = 0;
};

}  // namespace server
