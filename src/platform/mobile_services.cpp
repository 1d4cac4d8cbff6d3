// The local mobile-services provider: test advertisements, local game services, toasts,
// alerts, capture, share and the review prompt.
#include "platform/mobile_services.h"

#include <algorithm>
#include <cctype>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/time.h"

namespace engine {
namespace {

constexpr int kCloseControl = 2;

std::string BestKey(const std::string& id) { return "best:" + id; }
std::string UnlockedKey(const std::string& id) { return "unlocked:" + id; }

// A shared picture is named by the game; only a plain file name may reach a file system.
bool PlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
               c == ' ';
    });
}

}  // namespace

std::optional<AdReadiness> AdReadiness::Parse(std::string_view word) {
    if (word == "ready" || word == "both") return AdReadiness{true, true};
    if (word == "none") return AdReadiness{false, false};
    if (word == "audience") return AdReadiness{true, false};
    if (word == "admob") return AdReadiness{false, true};
    return std::nullopt;
}

MobileServices::MobileServices(Engine& engine, Settings settings,
                               std::unique_ptr<PrefBackend> record)
    : engine_(engine),
      settings_(std::move(settings)),
      record_(record ? std::move(record) : std::make_unique<MemoryPrefBackend>()) {}

MobileServices::~MobileServices() {
    *alive_ = false;
    record_.Flush();
}

void MobileServices::Initialize() {
    if (initialized_) {
        Log("mobile services: already initialised");
        return;
    }
    initialized_ = true;
    Log("mobile services: initialised");
    SignIn();
}

// --- Rewarded advertisements -------------------------------------------------------------

bool MobileServices::NetworkReady(std::string_view network) const {
    if (ad_) return false;  // one advertisement at a time
    // Within the margin of the other timers, so a reload ends on the frame that completes it.
    if (network == kAudienceNetwork) return readiness_.audience && audienceReload_ <= kTimeEpsilon;
    if (network == kAdMob) return readiness_.admob && admobReload_ <= kTimeEpsilon;
    return false;
}

bool MobileServices::IsRewardedAdReady() const { return NetworkReady(kAdMob); }

bool MobileServices::IsRewardedAdReady(std::string_view network, std::string_view placement) const {
    const bool known = (network == kAudienceNetwork && placement == kStartupPlacement) ||
                       (network == kAdMob && placement == kDefaultPlacement);
    return known && NetworkReady(network);
}

void MobileServices::ShowRewardedAd() { ShowRewardedAd(kAdMob, kDefaultPlacement); }

void MobileServices::ShowRewardedAd(std::string_view network, std::string_view placement) {
    if (!IsRewardedAdReady(network, placement)) {
        Log("ads: no rewarded advertisement ready on " + std::string(network) + " / " +
            std::string(placement) + "; nothing shown");
        return;
    }
    ShowAd(std::string(network), std::string(placement));
}

void MobileServices::ShowAd(std::string network, std::string placement) {
    ShownAd ad;
    ad.network = std::move(network);
    ad.placement = std::move(placement);
    ad.frame = engine_.time().FrameCount();
    ad.length = settings_.testAdSeconds;
    Log("ads: showing a test advertisement on " + ad.network + " / " + ad.placement);
    ad_ = ad;
    adsShown_.push_back(std::move(ad));
    pressedControl_ = -1;
}

void MobileServices::LoadRewardedAd() {
    Log(admobReload_ > 0.0 ? "ads: loading a rewarded advertisement on AdMob"
                           : "ads: a rewarded advertisement is already loaded on AdMob");
}

void MobileServices::CompleteAd() {
    if (ad_) EndAd(true);
}

void MobileServices::SkipAd() {
    if (ad_) EndAd(false);
}

void MobileServices::EndAd(bool completed) {
    ShownAd ad = std::move(*ad_);
    ad_.reset();
    ad.outcome = completed ? "completed" : "skipped";
    adsShown_.back().outcome = ad.outcome;
    adsShown_.back().elapsed = ad.elapsed;
    // A shown advertisement is used up; the network has the next one after a short reload.
    (ad.network == kAudienceNetwork ? audienceReload_ : admobReload_) = settings_.adReloadSeconds;
    Log("ads: test advertisement " + ad.outcome + " after " +
        std::to_string(static_cast<int>(ad.elapsed)) + " s");
    Raise(completed ? Event::AdCompleted : Event::AdSkipped, ad.network, ad.placement);
}

void MobileServices::SetAdReadiness(AdReadiness readiness) {
    readiness_ = readiness;
    Log(std::string("ads: Audience Network ") + (readiness.audience ? "ready" : "not ready") +
        ", AdMob " + (readiness.admob ? "ready" : "not ready"));
}

void MobileServices::AdvanceReloads(double realSeconds) {
    audienceReload_ = std::max(0.0, audienceReload_ - realSeconds);
    admobReload_ = std::max(0.0, admobReload_ - realSeconds);
}

// --- Events --------------------------------------------------------------------------------

std::vector<MobileServices::Listener>& MobileServices::ListenersOf(Event event) {
    switch (event) {
        case Event::AdCompleted:
            return adCompleted_;
        case Event::AdSkipped:
            return adSkipped_;
        case Event::SignInSucceeded:
            return signInSucceeded_;
        case Event::SignInFailed:
            break;
    }
    return signInFailed_;
}

Subscription MobileServices::Add(Event event, AdHandler ad, std::function<void()> plain) {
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
    for (auto* list : {&adCompleted_, &adSkipped_, &signInSucceeded_, &signInFailed_}) {
        list->erase(std::remove_if(list->begin(), list->end(),
                                   [&](const Listener& l) { return l.id == subscription; }),
                    list->end());
    }
}

// The listeners are looked up when the event is delivered, so one that unsubscribed in the
// meantime (its scene unloaded) hears nothing.
void MobileServices::Raise(Event event, const std::string& network, const std::string& placement) {
    engine_.PostCallback([this, alive = alive_, event, network, placement] {
        if (!*alive) return;  // these services were replaced before the event arrived
        const std::vector<Listener> listeners = ListenersOf(event);
        for (const Listener& l : listeners) {
            const auto& now = ListenersOf(event);
            const bool still = std::any_of(now.begin(), now.end(),
                                           [&](const Listener& n) { return n.id == l.id; });
            if (!still) continue;
            if (l.ad) l.ad(network, placement);
            if (l.plain) l.plain();
        }
    });
}

// --- Game services -------------------------------------------------------------------------

void MobileServices::SignIn() {
    if (signedIn_ || signInLeft_ >= 0.0) return;
    Log("game services: signing in");
    signInLeft_ = settings_.signInSeconds;
}

void MobileServices::SetSignInSucceeds(bool succeeds) {
    signInSucceeds_ = succeeds;
    if (signInLeft_ >= 0.0) FinishSignIn(succeeds);
}

void MobileServices::FinishSignIn(bool succeeded) {
    signInLeft_ = -1.0;
    signedIn_ = succeeded;
    Log(succeeded ? "game services: signed in" : "game services: sign-in failed");
    Raise(succeeded ? Event::SignInSucceeded : Event::SignInFailed);
}

void MobileServices::Record(std::string kind, std::string name, std::string id, int64_t score) {
    reports_.push_back(
        {std::move(kind), std::move(name), std::move(id), score, engine_.time().FrameCount()});
    record_.Save();
}

void MobileServices::UnlockAchievement(std::string_view name) {
    const std::string id = settings_.AchievementId(name);
    if (id.empty() || !signedIn_) {
        Log("game services: achievement " + std::string(name) +
            (id.empty() ? " is not configured" : " not sent: not signed in"));
        return;
    }
    Log("game services: achievement " + std::string(name) + " unlocked");
    record_.SetInt(UnlockedKey(id), 1);
    Record("achievement", std::string(name), id, 0);
}

void MobileServices::ReportScore(int64_t score, std::string_view leaderboard,
                                 std::function<void(bool)> onDone) {
    const std::string id = settings_.LeaderboardId(leaderboard);
    const bool ok = !id.empty() && signedIn_;
    if (!ok) {
        Log("game services: score for " + std::string(leaderboard) +
            (id.empty() ? " not sent: no such leaderboard" : " not sent: not signed in"));
    } else {
        const std::optional<int64_t> best = BestScore(leaderboard);
        if (!best || score > *best) record_.SetString(BestKey(id), std::to_string(score));
        Record("score", std::string(leaderboard), id, score);
    }
    if (onDone) engine_.PostCallback([onDone = std::move(onDone), ok] { onDone(ok); });
}

std::optional<int64_t> MobileServices::BestScore(std::string_view leaderboard) const {
    const std::string id = settings_.LeaderboardId(leaderboard);
    if (id.empty() || !record_.HasKey(BestKey(id))) return std::nullopt;
    const std::string text = record_.GetString(BestKey(id));
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') return std::nullopt;
    return value;
}

bool MobileServices::IsUnlocked(std::string_view achievement) const {
    const std::string id = settings_.AchievementId(achievement);
    return !id.empty() && record_.GetInt(UnlockedKey(id)) == 1;
}

void MobileServices::ShowLeaderboardScreen() {
    if (!signedIn_) {
        Log("game services: leaderboards need a sign-in");
        return;
    }
    screen_ = ServiceScreen::Leaderboards;
    pressedControl_ = -1;
}

void MobileServices::ShowAchievementScreen() {
    if (!signedIn_) {
        Log("game services: achievements need a sign-in");
        return;
    }
    screen_ = ServiceScreen::Achievements;
    pressedControl_ = -1;
}

void MobileServices::CloseScreen() { screen_ = ServiceScreen::None; }

// --- Native interface ----------------------------------------------------------------------

void MobileServices::ShowToast(std::string text, ToastLength length) {
    Log("toast: " + text);
    toasts_.push_back(
        {std::move(text), length, engine_.time().FrameCount(), engine_.time().RealTime()});
}

std::vector<Toast> MobileServices::VisibleToasts() const {
    std::vector<Toast> visible;
    const double now = engine_.time().RealTime();
    for (const Toast& t : toasts_) {
        if (now - t.shownAt < t.Seconds()) visible.push_back(t);
    }
    return visible;
}

void MobileServices::ShowAlert(std::string title, std::string message, std::string button0,
                               std::string button1, std::function<void(int)> onButton) {
    if (alert_) {
        Log("alert: one is already open; \"" + title + "\" not shown");
        return;
    }
    Log("alert: " + title + " [" + button0 + " | " + button1 + "]");
    alert_ = Alert{std::move(title),
                   std::move(message),
                   {std::move(button0), std::move(button1)},
                   std::move(onButton)};
    pressedControl_ = -1;
}

bool MobileServices::AnswerAlert(int button) {
    if (!alert_ || (button != 0 && button != 1)) return false;
    std::function<void(int)> onButton = std::move(alert_->onButton);
    Log("alert: answered " + alert_->buttons[button]);
    alert_.reset();
    if (onButton)
        engine_.PostCallback([onButton = std::move(onButton), button] { onButton(button); });
    return true;
}

Picture MobileServices::CaptureScreen() {
    Renderer* renderer = engine_.GetRenderer();
    return renderer ? renderer->ReadFrame() : Picture{};
}

void MobileServices::ShareImage(const Picture& picture, std::string_view fileName,
                                std::string_view message, std::string_view subject) {
    if (!PlainFileName(fileName)) {
        Log("share: refused the file name \"" + std::string(fileName.substr(0, 64)) + "\"");
        return;
    }
    SharedItem item{std::string(fileName), std::string(message), std::string(subject), {}};
    if (shareTarget_)
        item.where = shareTarget_->Share(picture, item.fileName, item.message, item.subject);
    Log("share: " + item.fileName + (item.where.empty() ? " kept in memory" : " to " + item.where));
    if (!item.where.empty()) ShowToast("Shared to " + item.where, ToastLength::Long);
    shares_.push_back(std::move(item));
}

void MobileServices::RequestStoreReview() {
    ++reviewRequests_;
    Log("store review: prompt shown");
}

// --- Screens over the game -----------------------------------------------------------------

void MobileServices::Advance(double realSeconds) {
    AdvanceReloads(realSeconds);
    if (ad_) {
        // The frame it opened in had already passed when game code showed it.
        if (ad_->frame != engine_.time().FrameCount()) ad_->elapsed += realSeconds;
        if (ad_->elapsed + kTimeEpsilon >= ad_->length) EndAd(true);
    }
    if (signInLeft_ >= 0.0) {
        signInLeft_ -= realSeconds;
        if (signInLeft_ <= kTimeEpsilon) FinishSignIn(signInSucceeds_);
    }
}

bool MobileServices::Capturing() const {
    return ad_.has_value() || alert_.has_value() || screen_ != ServiceScreen::None;
}

bool MobileServices::InCloseControl(Vec2 screen) const {
    const Screen& s = engine_.screen();
    const float size = 0.12f * static_cast<float>(s.width);
    return screen.x >= static_cast<float>(s.width) - size &&
           screen.y >= static_cast<float>(s.height) - size;
}

// The alert is a box across the middle of the screen; its two buttons share its bottom strip,
// button 0 on the left.
int MobileServices::AlertButtonAt(Vec2 screen) const {
    const Screen& s = engine_.screen();
    const float w = static_cast<float>(s.width);
    const float h = static_cast<float>(s.height);
    if (screen.x < 0.1f * w || screen.x > 0.9f * w) return -1;
    if (screen.y < 0.40f * h || screen.y > 0.46f * h) return -1;
    return screen.x < 0.5f * w ? 0 : 1;
}

void MobileServices::OnPointer(const PointerEvent& event) {
    if (event.kind == PointerEventKind::Press) {
        pressedControl_ = alert_ ? AlertButtonAt(event.position)
                                 : (InCloseControl(event.position) ? kCloseControl : -1);
    } else if (event.kind == PointerEventKind::Release) {
        Release(event.position);
    }
}

// A control acts when the press that began on it ends on it.
void MobileServices::Release(Vec2 screen) {
    const int pressed = pressedControl_;
    pressedControl_ = -1;
    if (pressed < 0) return;
    if (alert_) {
        if (AlertButtonAt(screen) == pressed) AnswerAlert(pressed);
        return;
    }
    if (pressed != kCloseControl || !InCloseControl(screen)) return;
    if (ad_) {
        SkipAd();
    } else {
        CloseScreen();
    }
}

void MobileServices::OnBack() {
    // A two-button alert must be answered; the back key closes the other screens.
    if (ad_) {
        SkipAd();
    } else if (!alert_) {
        CloseScreen();
    }
}

}  // namespace engine
