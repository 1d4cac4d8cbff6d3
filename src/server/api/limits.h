// Rate limits: a bucket of tokens for each key (a player, an address), refilled at a steady rate
// up to its burst; a request takes a token or is turned away.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimit {
public:
    // `perSecond` tokens a second, at most `burst` kept.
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
