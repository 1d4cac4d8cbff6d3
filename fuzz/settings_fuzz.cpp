// The settings overlay on arbitrary text: it never crashes, and whatever the text holds, every
// length of time stays a finite number of seconds, never negative.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/settings.h"
#include "quiet_log.h"

namespace {

bool Seconds(double s) { return std::isfinite(s) && s >= 0.0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const engine::Settings s = engine::Settings::Overlay(engine::Settings::Defaults(), text);
    if (!Seconds(s.testAdSeconds) || !Seconds(s.adReloadSeconds) || !Seconds(s.signInSeconds)) {
        std::fprintf(stderr, "a length of time is not a number of seconds: %g %g %g\n",
                     s.testAdSeconds, s.adReloadSeconds, s.signInSeconds);
        std::abort();
    }
    return 0;
}
