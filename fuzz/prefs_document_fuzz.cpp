// The store's document on arbitrary text: what decodes (all of it, or what came before a fault)
// encodes within the size limit and decodes again to the same snapshot, floats bit for bit (the
// encoder leaves out NaN and the infinities, so they are dropped from what is expected).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/prefs_document.h"
#include "quiet_log.h"

namespace {

bool SameValue(const engine::PrefValue& a, const engine::PrefValue& b) {
    const float* fa = std::get_if<float>(&a);
    const float* fb = std::get_if<float>(&b);
    if (!fa || !fb) return a == b;
    return std::memcmp(fa, fb, sizeof(float)) == 0;  // -0.0 is not 0.0 to the player's store
}

engine::PrefSnapshot Storable(engine::PrefSnapshot snapshot) {
    std::erase_if(snapshot, [](const auto& entry) {
        const float* f = std::get_if<float>(&entry.second);
        return f && !std::isfinite(*f);
    });
    return snapshot;
}

bool SameSnapshot(const engine::PrefSnapshot& a, const engine::PrefSnapshot& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        if (i->first != j->first || !SameValue(i->second, j->second)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const engine::DecodedPrefs decoded = engine::DecodePrefs(text);
    if (decoded.values.empty()) return 0;
    const std::string encoded = engine::EncodePrefs(decoded.values);
    if (encoded.size() > engine::kMaxPrefDocumentBytes) {
        std::fprintf(stderr, "loaded, but %zu bytes to write back\n", encoded.size());
        std::abort();
    }
    const engine::DecodedPrefs again = engine::DecodePrefs(encoded);
    if (again.Damaged() || !SameSnapshot(Storable(decoded.values), again.values)) {
        std::fprintf(stderr, "round trip changed the snapshot; encoded as:\n%s", encoded.c_str());
        std::abort();
    }
    return 0;
}
