// Token buckets, with the full ones swept out now and then so the table stays small.
#include "server/api/limits.h"

#include <algorithm>

namespace server {

bool RateLimit::Take(const std::string& key, int64_t nowMs) {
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
