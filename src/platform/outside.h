// What the world outside the game does to it between frames, besides the player's pointer and
// keys: the advertisement networks' readiness and the end of an advertisement, an alert's
// answer, how a sign-in ends, the player's settings changed from outside (a test's store
// write). Whoever brings such a thing in (a script, the monkey, a platform's package) delivers it
// here, so that a run's record keeps it and its replay can deliver it again.
#pragma once

#include <cstdint>
#include <string>

#include "platform/prefs.h"

namespace engine {

class Engine;

enum class OutsideKind : uint8_t {
    AdReadiness,    // value: bit 0 Audience Network ready, bit 1 AdMob ready
    AdCompleted,    // the advertisement on screen was watched to its end
    AdSkipped,      // it was closed early
    AlertAnswered,  // value: the button, 0 or 1
    SignInOutcome,  // value: 1 when sign-ins succeed, 0 when they fail
    ScreenClosed,   // the game-services screen over the game was closed
    StoreValue,     // key and stored: a value written to the store, and committed
};
inline constexpr int kOutsideKinds = 7;

struct OutsideEvent {
    OutsideKind kind = OutsideKind::AdReadiness;
    int value = 0;
    std::string key;
    PrefValue stored;

    static OutsideEvent Of(OutsideKind kind, int value = 0) { return {kind, value, {}, {}}; }
    static OutsideEvent StoreWrite(std::string key, PrefValue value) {
        return {OutsideKind::StoreValue, 0, std::move(key), std::move(value)};
    }

    friend bool operator==(const OutsideEvent& a, const OutsideEvent& b) {
        return a.kind == b.kind && a.value == b.value && a.key == b.key && a.stored == b.stored;
    }
};

// Applies the event to the engine's services or store, telling the engine's tap first. False,
// with nothing changed, when it does not apply: no advertisement or alert open, no local
// services to take it, a button other than 0 or 1.
bool DeliverOutside(Engine& engine, const OutsideEvent& event);

}  // namespace engine
