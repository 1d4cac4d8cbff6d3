// What /metrics tells, in Prometheus's text format: requests by route and status, their latency
// as histograms by route, runs verified and refused (by reason), and the verification queue.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace server {

class Metrics {
public:
    // `route` is the route's pattern ("/v1/leaderboards/{level}"), never a path with values.
    void Request(const std::string& method, const std::string& route, int status, double seconds);
    void Verified() { ++verified_; }
    void Refused(const std::string& reason);
    // The verification queue's length, asked as the metrics are written.
    void SetQueue(std::function<size_t()> length) { queue_ = std::move(length); }
    std::string Text() const;

private:
    static constexpr std::array<double, 11> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1.0};
    struct Histogram {
        std::array<uint64_t, kBuckets.size()> counts{};
        uint64_t count = 0;
        double sum = 0.0;
    };
    mutable std::mutex mutex_;
    std::map<std::string, uint64_t> requests_;  // "method route status"
    std::map<std::string, Histogram> latency_;  // by route
    std::map<std::string, uint64_t> refused_;   // by reason
    std::atomic<uint64_t> verified_{0};
    std::function<size_t()> queue_;
};

}  // namespace server
