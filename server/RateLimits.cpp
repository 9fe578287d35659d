/*
 * Counts calls per key in fixed windows that start at the key's first call. Returns 0 to allow a
 * call; otherwise it returns the whole seconds left in the window, at least 1 (0.2 s left gives
 * 1). A limit of 0 or below allows every call.
 */
#include "server/RateLimits.h"

int RateLimit::take(const std::string& key, Clock::time_point now)
{
    if (limit_ <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (windows_.size() >= SWEEP_AT) {
        for (auto it = windows_.begin(); it != windows_.end();)
            it = now - it->second.start >= window_ ? windows_.erase(it) : std::next(it);
    }
    Window& w = windows_[key];
    if (w.count == 0 || now - w.start >= window_) {
        w.start = now;
        w.count = 0;
    }
    if (w.count >= limit_) {
        const auto left = std::chrono::ceil<std::chrono::seconds>(w.start + window_ - now).count();
        return static_cast<int>(std::max<long long>(1, left));
    }
    ++w.count;
    return 0;
}
