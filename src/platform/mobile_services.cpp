// The game's side of the mobile services: names resolved to identifiers, calls forwarded to
// the provider, and its reports delivered to subscribers in the package-callback step.
#include "platform/mobile_services.h"

#include <algorithm>
#include <cctype>

#include "platform/engine.h"
#include "platform/local_services.h"
#include "platform/log.h"

namespace engine {
namespace {

// A shared picture is named by the game; only a plain file name may reach a file system.
bool PlainFileName(std::string_view name) {
    // The leading-dot test refuses "." and "..", which the character test below would let through.
    // Slashes, backslashes and colons fail that test, so "a/b.png" is refused while "run 1.png"
    // passes.
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The cast matters: std::isalnum is undefined for negative values, which a plain char can
        // hold for bytes above 127.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
               c == ' ';
    });
}

std::unique_ptr<ServicesProvider> OrLocal(std::unique_ptr<ServicesProvider> provider,
                                          Engine& engine, const Settings& settings) {
    if (provider) return provider;
    return std::make_unique<LocalServices>(engine, settings);
}

}  // namespace

// The settings are copied, not moved, into the delegated call: two of its arguments read them, and
// the order in which arguments are evaluated is not fixed.
MobileServices::MobileServices(Engine& engine, Settings settings,
                               std::unique_ptr<PrefBackend> record)
    : MobileServices(engine, settings,
                     std::make_unique<LocalServices>(engine, settings, std::move(record))) {}

// Members are built in the order the class declares them, and this relies on it: settings_ comes
// before provider_, so OrLocal reads the member rather than the moved-from parameter, and
// provider_ comes before local_, which is asked of it.
MobileServices::MobileServices(Engine& engine, Settings settings,
                               std::unique_ptr<ServicesProvider> provider)
    : engine_(engine),
      settings_(std::move(settings)),
      provider_(OrLocal(std::move(provider), engine, settings_)),
      local_(provider_->LocalPart()) {
    // Comes last, when the listener lists and the alive flag exist, because from here on the
    // provider holds a way to report into this object.
    provider_->Attach(*this);
}

// Events already posted hold their own share of this flag, so they can still read it after this
// object is gone and then do nothing.
MobileServices::~MobileServices() { *alive_ = false; }

void MobileServices::Initialize() {
    // A repeat call neither restarts the provider nor signs in again. The same holds after
    // SetInitialized(true), which sets the flag without starting anything.
    if (initialized_) {
        Log("mobile services: already initialised");
        return;
    }
    initialized_ = true;
    Log("mobile services: initialised");
    provider_->Start();
    provider_->SignIn();
}

// --- Rewarded advertisements -------------------------------------------------------------

bool MobileServices::IsRewardedAdReady() const {
    return IsRewardedAdReady(kAdMob, kDefaultPlacement);
}

bool MobileServices::IsRewardedAdReady(std::string_view network, std::string_view placement) const {
    return provider_->IsRewardedAdReady(network, placement);
}

void MobileServices::ShowRewardedAd() { ShowRewardedAd(kAdMob, kDefaultPlacement); }

void MobileServices::ShowRewardedAd(std::string_view network, std::string_view placement) {
    // When nothing is ready the call ends here without raising an event, so a caller waiting for
    // completed or skipped must check readiness itself.
    if (!IsRewardedAdReady(network, placement)) {
        Log("ads: no rewarded advertisement ready on " + std::string(network) + " / " +
            std::string(placement) + "; nothing shown");
        return;
    }
    provider_->ShowRewardedAd(network, placement);
}

void MobileServices::LoadRewardedAd() { provider_->LoadRewardedAd(); }

// --- Events --------------------------------------------------------------------------------

void MobileServices::AdCompleted(const std::string& network, const std::string& placement) {
    Raise(Event::AdCompleted, network, placement);
}

void MobileServices::AdSkipped(const std::string& network, const std::string& placement) {
    Raise(Event::AdSkipped, network, placement);
}

void MobileServices::SignInSucceeded() { Raise(Event::SignInSucceeded); }

void MobileServices::SignInFailed() { Raise(Event::SignInFailed); }

std::vector<MobileServices::Listener>& MobileServices::ListenersOf(Event event) {
    switch (event) {
        case Event::AdCompleted:
            return adCompleted_;
        case Event::AdSkipped:
            return adSkipped_;
        case Event::SignInSucceeded:
            return signInSucceeded_;
        case Event::SignInFailed:
            // Leaves the switch so that the closing return serves this case and every path yields
            // a list. With no default label, a compiler can warn when a new event is not handled.
            break;
    }
    return signInFailed_;
}

Subscription MobileServices::Add(Event event, AdHandler ad, std::function<void()> plain) {
    // Incremented before use, so the first identifier is 1 and 0 stays free to mean none. One
    // counter serves all four lists, which lets Unsubscribe work from the number alone.
    ListenersOf(event).push_back({++nextSubscription_, std::move(ad), std::move(plain)});
    return nextSubscription_;
}

Subscription MobileServices::SubscribeRewardedAdCompleted(AdHandler handler) {
    return Add(Event::AdCompleted, std::move(handler), nullptr);
}

Subscription MobileServices::SubscribeRewardedAdSkipped(AdHandler handler) {
    return Add(Event::AdSkipped, std::move(handler), nullptr);
}

Subscription MobileServices::SubscribeSignInSucceeded(std::function<void()> handler) {
    return Add(Event::SignInSucceeded, nullptr, std::move(handler));
}

Subscription MobileServices::SubscribeSignInFailed(std::function<void()> handler) {
    return Add(Event::SignInFailed, nullptr, std::move(handler));
}

void MobileServices::Unsubscribe(Subscription subscription) {
    // Identifiers are unique across the lists, so at most one entry goes; 0 or an identifier
    // already removed changes nothing.
    for (auto* list : {&adCompleted_, &adSkipped_, &signInSucceeded_, &signInFailed_}) {
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const Listener& l) { return l.id == subscription; }),
                    list->end());
    }
}

// The listeners are looked up when the event is delivered, so one that unsubscribed in the
// meantime (its scene unloaded) hears nothing.
void MobileServices::Raise(Event event, const std::string& network, const std::string& placement) {
    // The names are captured by value because the provider's strings may be gone by the time the
    // callback runs. The flag is copied too, as reading it through this would touch a destroyed
    // object.
    engine_.PostCallback([this, alive = alive_, event, network, placement] {
        if (!*alive) return;  // these services were replaced before the event arrived
        // A copy, because a handler may subscribe or unsubscribe, which would invalidate iteration
        // over the live list. A handler added during delivery first hears the next event.
        const std::vector<Listener> listeners = ListenersOf(event);
        for (const Listener& l : listeners) {
            const auto& now = ListenersOf(event);
            // Looks in the live list again before each call: if listener 1 unsubscribes listener
            // 2, the copy still holds 2, but it is skipped.
            const bool still = std::any_of(now.begin(), now.end(),
                                           [&](const Listener& n) { return n.id == l.id; });
            if (!still) continue;
            if (l.ad) l.ad(network, placement);
            if (l.plain) l.plain();
        }
    });
}

// A provider answers when it can; the game hears the answer in the next package step.
template <class... Args>
std::function<void(Args...)> MobileServices::InCallbackStep(std::function<void(Args...)> answer) {
    // An empty answer stays empty, so a later test such as the one in ReportScore still works;
    // wrapped, it would look callable and throw when run.
    if (!answer) return nullptr;
    // Holds the engine rather than this, so an answer does not depend on these services still
    // existing, unlike an event from Raise; the engine must outlive the wrapper. The arguments are
    // copied into the posted call, which runs after the provider's own call has returned.
    return [&engine = engine_, answer = std::move(answer)](Args... args) {
        engine.PostCallback([answer, args...] { answer(args...); });
    };
}

// --- Game services -------------------------------------------------------------------------

bool MobileServices::IsSignedIn() const { return provider_->IsSignedIn(); }

void MobileServices::SignIn() { provider_->SignIn(); }

void MobileServices::UnlockAchievement(std::string_view name) {
    const std::string id = settings_.AchievementId(name);
    if (id.empty()) {
        Log("game services: achievement " + std::string(name) + " is not configured");
        return;
    }
    provider_->UnlockAchievement(std::string(name), id);
}

void MobileServices::ReportScore(int64_t score, std::string_view leaderboard,
                                 std::function<void(bool)> onDone) {
    // Wrapped before the lookup so that both outcomes, the provider's answer and the refusal
    // below, reach the game by the same route and not from inside this call.
    std::function<void(bool)> done = InCallbackStep(std::move(onDone));
    const std::string id = settings_.LeaderboardId(leaderboard);
    if (!id.empty()) {
        provider_->ReportScore(score, std::string(leaderboard), id, std::move(done));
        return;
    }
    Log("game services: score for " + std::string(leaderboard) + " not sent: no such leaderboard");
    if (done) done(false);
}

void MobileServices::ShowLeaderboardScreen() { provider_->ShowLeaderboardScreen(); }

void MobileServices::ShowAchievementScreen() { provider_->ShowAchievementScreen(); }

// --- Native interface ----------------------------------------------------------------------

void MobileServices::ShowToast(std::string text, ToastLength length) {
    provider_->ShowToast(std::move(text), length);
}

void MobileServices::ShowAlert(std::string title, std::string message, std::string button0,
                               std::string button1, std::function<void(int)> onButton) {
    // The button's answer is posted as well, so the game's handler does not run in the middle of
    // the provider's input handling.
    provider_->ShowAlert(std::move(title), std::move(message), std::move(button0),
                         std::move(button1), InCallbackStep(std::move(onButton)));
}

Picture MobileServices::CaptureScreen() { return provider_->CaptureScreen(); }

void MobileServices::ShareImage(const Picture& picture, std::string_view fileName,
                                std::string_view message, std::string_view subject) {
    if (!PlainFileName(fileName)) {
        // Only the first 64 characters are logged, since a refused name can be of any length.
        Log("share: refused the file name \"" + std::string(fileName.substr(0, 64)) + "\"");
        return;
    }
    provider_->ShareImage(picture, std::string(fileName), std::string(message),
                          std::string(subject));
}

void MobileServices::RequestStoreReview() { provider_->RequestStoreReview(); }

void MobileServices::ShowPrivacyPolicy() {
    // With a provider that has no local part, this does nothing.
    if (local_) local_->ShowPrivacyPolicy();
}

// --- Engine side ---------------------------------------------------------------------------

void MobileServices::Advance(double realSeconds) { provider_->Advance(realSeconds); }

bool MobileServices::Capturing() const { return provider_->Capturing(); }

// Capturing is not checked here or in OnBack; whoever routes the input decides when it belongs to
// the provider.
void MobileServices::OnPointer(const PointerEvent& event) { provider_->OnPointer(event); }

void MobileServices::OnBack() { provider_->OnBack(); }

}  // namespace engine
