// Delivering what the world outside the game does: checked, told to the engine's tap, applied.
#include "platform/outside.h"

#include <variant>

#include "platform/engine.h"
#include "platform/local_services.h"

namespace engine {
namespace {

// Whether the event is one the game can take now: a store write always, the services' controls
// when the local provider is in use and has what they act on.
bool Applies(Engine& engine, const OutsideEvent& e) {
    // The store refuses an oversized write itself, with its log line.
    if (e.kind == OutsideKind::StoreValue) return true;
    const LocalServices* local = engine.services().Local();
    if (!local) return false;
    switch (e.kind) {
        case OutsideKind::AdReadiness:
            return e.value >= 0 && e.value <= 3;
        case OutsideKind::AdCompleted:
        case OutsideKind::AdSkipped:
            return local->CurrentAd() != nullptr;
        case OutsideKind::AlertAnswered:
            return local->CurrentAlert() && (e.value == 0 || e.value == 1);
        case OutsideKind::SignInOutcome:
            return e.value == 0 || e.value == 1;
        case OutsideKind::ScreenClosed:
            return local->OpenScreen() != ServiceScreen::None;
        case OutsideKind::StoreValue:
            break;
    }
    return false;
}

void Store(PrefStore& prefs, const std::string& key, const PrefValue& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) prefs.SetInt(key, *i);
    if (const auto* f = std::get_if<float>(&value)) prefs.SetFloat(key, *f);
    if (const auto* s = std::get_if<std::string>(&value)) prefs.SetString(key, *s);
    prefs.Save();
}

void Apply(Engine& engine, const OutsideEvent& e) {
    if (e.kind == OutsideKind::StoreValue) return Store(engine.prefs(), e.key, e.stored);
    LocalServices& local = *engine.services().Local();
    switch (e.kind) {
        case OutsideKind::AdReadiness:
            return local.SetAdReadiness({(e.value & 1) != 0, (e.value & 2) != 0});
        case OutsideKind::AdCompleted:
            return local.CompleteAd();
        case OutsideKind::AdSkipped:
            return local.SkipAd();
        case OutsideKind::AlertAnswered:
            local.AnswerAlert(e.value);
            return;
        case OutsideKind::SignInOutcome:
            return local.SetSignInSucceeds(e.value == 1);
        case OutsideKind::ScreenClosed:
            return local.CloseScreen();
        case OutsideKind::StoreValue:
            return;
    }
}

}  // namespace

bool DeliverOutside(Engine& engine, const OutsideEvent& event) {
    if (!Applies(engine, event)) return false;
    if (engine.Tap()) engine.Tap()->Outside(engine, event);
    Apply(engine, event);
    return true;
}

}  // namespace engine
