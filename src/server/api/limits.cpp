// Token buckets, with the full ones swept out now and then so the table stays small.
#include "server/api/limits.h"

#include <algorithm>

namespace server {

namespace {

// Letters of an IPv4 or IPv6 address, and no more than the longest one's.
bool LooksLikeAddress(const std::string& a) {
    return !a.empty() && a.size() <= 45 &&
           a.find_first_not_of("0123456789abcdefABCDEF.:") == std::string::npos;
}

}  // namespace

std::string ClientAddress(const Request& request, const std::vector<std::string>& proxies) {
    if (std::find(proxies.begin(), proxies.end(), request.peer) == proxies.end())
        return request.peer;
    const std::string forwarded = request.Header("x-forwarded-for");
    const size_t comma = forwarded.rfind(',');
    std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    last.erase(0, last.find_first_not_of(' '));
    last.erase(last.find_last_not_of(' ') + 1);
    return LooksLikeAddress(last) ? last : request.peer;
}

bool RateLimit::Take(const std::string& key, int64_t nowMs) {
    if (perSecond_ <= 0.0) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (nowMs - lastSweep_ > 60'000) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            const double refill = (nowMs - it->second.at) / 1000.0 * perSecond_;
            it = it->second.tokens + refill >= burst_ ? buckets_.erase(it) : std::next(it);
        }
        lastSweep_ = nowMs;
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, nowMs});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens =
            std::min(burst_, b.tokens + std::max<int64_t>(0, nowMs - b.at) / 1000.0 * perSecond_);
        b.at = nowMs;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace server
