// The mobile-services package as the game sees it: package start-up, rewarded advertisements
// on two networks, game services (sign-in, achievements, leaderboards), toasts, two-button
// alerts, screen capture, image share and the store-review prompt.
//
// The provider built in is a local one, so the game is whole on any machine without accounts:
// a test advertisement covers the screen for a set time (closing it early is a skip, watching
// it to the end a completion); leaderboards and achievements are kept in a record of their own
// (never in the preference store) and shown on local screens; share hands the picture and
// its message to the backend's share target (desktop: files in <data dir>/shared/). Every event
// reaches the game in the frame's package- callback step. While an advertisement, an alert or a
// game-services screen covers the screen, the game sees no pointer and no back key; they go to that
// screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/settings.h"
#include "platform/visual.h"

namespace engine {

class Engine;

// Network and placement names, as the advertisement events carry them.
inline constexpr std::string_view kAudienceNetwork = "Audience Network";
inline constexpr std::string_view kAdMob = "AdMob";
inline constexpr std::string_view kStartupPlacement = "Startup";
inline constexpr std::string_view kDefaultPlacement = "Default";

using AdHandler = std::function<void(const std::string& network, const std::string& placement)>;
// A subscription to an event; 0 is none.
using Subscription = uint64_t;

enum class ToastLength : uint8_t { Short, Long };

struct Toast {
    std::string text;
    ToastLength length = ToastLength::Short;
    uint64_t frame = 0;
    double shownAt = 0.0;  // real time
    // How long it stays on screen.
    double Seconds() const { return length == ToastLength::Short ? 2.0 : 3.5; }
};

struct Alert {
    std::string title;
    std::string message;
    std::string buttons[2];
    std::function<void(int)> onButton;  // receives the pressed button's index
};

// A test advertisement on screen, or one that was shown.
struct ShownAd {
    std::string network;
    std::string placement;
    uint64_t frame = 0;    // when it opened
    double elapsed = 0.0;  // real seconds on screen
    double length = 0.0;   // how long it must be watched
    std::string outcome;   // "" while on screen, then "completed" or "skipped"
};

// A reported score or an unlocked achievement, in the order they reached the services.
struct GameServiceReport {
    std::string kind;  // "score" or "achievement"
    std::string name;
    std::string id;
    int64_t score = 0;
    uint64_t frame = 0;
};

// What an image share handed over.
struct SharedItem {
    std::string fileName;
    std::string message;
    std::string subject;
    std::string where;  // as the share target reported it; empty when kept in memory only
};

// Contract of a backend's share: hands the picture and message to the system and says where
// they went (empty when they went nowhere). The file name is checked before it gets here.
class ShareTarget {
public:
    virtual ~ShareTarget() = default;
    virtual std::string Share(const Picture& picture, const std::string& fileName,
                              const std::string& message, const std::string& subject) = 0;
};

enum class ServiceScreen : uint8_t { None, Leaderboards, Achievements };

// Parses the readiness words of --ads and of scripts: ready|both, none, audience, admob.
struct AdReadiness {
    bool audience = true;
    bool admob = true;
    static std::optional<AdReadiness> Parse(std::string_view word);
};

class MobileServices : public InputCapture {
public:
    // `record` keeps the local leaderboards and achievements (in memory when null).
    MobileServices(Engine& engine, Settings settings,
                   std::unique_ptr<PrefBackend> record = nullptr);
    ~MobileServices() override;
    MobileServices(const MobileServices&) = delete;
    MobileServices& operator=(const MobileServices&) = delete;

    const Settings& GetSettings() const { return settings_; }
    // Without a target, shares are kept in memory only.
    void SetShareTarget(std::unique_ptr<ShareTarget> target) { shareTarget_ = std::move(target); }

    // Package start-up. Initialising also starts the game services' sign-in.
    bool IsInitialized() const { return initialized_; }
    void Initialize();

    // Rewarded advertisements. Without a network, the default network (AdMob) and placement.
    bool IsRewardedAdReady() const;
    bool IsRewardedAdReady(std::string_view network, std::string_view placement) const;
    void ShowRewardedAd();
    void ShowRewardedAd(std::string_view network, std::string_view placement);
    void LoadRewardedAd();
    Subscription SubscribeRewardedAdCompleted(AdHandler handler);
    Subscription SubscribeRewardedAdSkipped(AdHandler handler);

    // Game services.
    bool IsSignedIn() const { return signedIn_; }
    // Starts a sign-in; its event arrives after the provider's delay.
    void SignIn();
    Subscription SubscribeSignInSucceeded(std::function<void()> handler);
    Subscription SubscribeSignInFailed(std::function<void()> handler);
    void UnlockAchievement(std::string_view name);
    void ReportScore(int64_t score, std::string_view leaderboard, std::function<void(bool)> onDone);
    void ShowLeaderboardScreen();
    void ShowAchievementScreen();

    void Unsubscribe(Subscription subscription);

    // Native interface.
    void ShowToast(std::string text, ToastLength length = ToastLength::Short);
    void ShowAlert(std::string title, std::string message, std::string button0, std::string button1,
                   std::function<void(int)> onButton);
    // A picture of the whole screen (empty until a renderer exists).
    Picture CaptureScreen();
    void ShareImage(const Picture& picture, std::string_view fileName, std::string_view message,
                    std::string_view subject);
    void RequestStoreReview();

    // The local provider's controls (command line, scripts, tests).
    void SetAdReadiness(AdReadiness readiness);
    AdReadiness GetAdReadiness() const { return readiness_; }
    // The advertisement on screen ends now: watched to the end, or closed early.
    void CompleteAd();
    void SkipAd();
    // How the next sign-ins end; a sign-in in progress ends now with that result.
    void SetSignInSucceeds(bool succeeds);
    // Answers the open alert; false when none is open or the button is not 0 or 1.
    bool AnswerAlert(int button);
    void CloseScreen();

    // What is on screen and what happened, for renderers, scripts and tests.
    const ShownAd* CurrentAd() const { return ad_ ? &*ad_ : nullptr; }
    const Alert* CurrentAlert() const { return alert_ ? &*alert_ : nullptr; }
    ServiceScreen OpenScreen() const { return screen_; }
    // Toasts still on screen.
    std::vector<Toast> VisibleToasts() const;
    const std::vector<Toast>& Toasts() const { return toasts_; }
    const std::vector<ShownAd>& AdsShown() const { return adsShown_; }
    const std::vector<GameServiceReport>& Reports() const { return reports_; }
    const std::vector<SharedItem>& Shares() const { return shares_; }
    int ReviewRequests() const { return reviewRequests_; }
    // The local record: best score of a leaderboard, whether an achievement is unlocked.
    std::optional<int64_t> BestScore(std::string_view leaderboard) const;
    bool IsUnlocked(std::string_view achievement) const;
    // The close control of an advertisement or a game-services screen (the top-right corner),
    // and an alert's buttons (-1 for neither), in screen pixels.
    bool InCloseControl(Vec2 screen) const;
    int AlertButtonAt(Vec2 screen) const;

    // Engine side: the provider's clock runs on real time, in the package-callback step.
    void Advance(double realSeconds);
    bool Capturing() const override;
    void OnPointer(const PointerEvent& event) override;
    void OnBack() override;

private:
    struct Listener {
        Subscription id;
        AdHandler ad;
        std::function<void()> plain;
    };
    enum class Event : uint8_t { AdCompleted, AdSkipped, SignInSucceeded, SignInFailed };

    bool NetworkReady(std::string_view network) const;
    void ShowAd(std::string network, std::string placement);
    void EndAd(bool completed);
    void FinishSignIn(bool succeeded);
    void Raise(Event event, const std::string& network = {}, const std::string& placement = {});
    Subscription Add(Event event, AdHandler ad, std::function<void()> plain);
    std::vector<Listener>& ListenersOf(Event event);
    void AdvanceReloads(double realSeconds);
    void Record(std::string kind, std::string name, std::string id, int64_t score);
    void Release(Vec2 screen);

    Engine& engine_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // read by posted events
    Settings settings_;
    PrefStore record_;
    std::unique_ptr<ShareTarget> shareTarget_;
    bool initialized_ = false;

    AdReadiness readiness_;
    double audienceReload_ = 0.0;  // seconds until the network is ready again after a show
    double admobReload_ = 0.0;
    std::optional<ShownAd> ad_;
    // Where the press under a platform screen began: -1 nowhere, 0 or 1 an alert button,
    // 2 the close control.
    int pressedControl_ = -1;

    bool signedIn_ = false;
    bool signInSucceeds_ = true;
    double signInLeft_ = -1.0;  // < 0: no sign-in in progress

    std::vector<Listener> adCompleted_, adSkipped_, signInSucceeded_, signInFailed_;
    Subscription nextSubscription_ = 0;

    std::optional<Alert> alert_;
    ServiceScreen screen_ = ServiceScreen::None;
    std::vector<Toast> toasts_;
    std::vector<ShownAd> adsShown_;
    std::vector<GameServiceReport> reports_;
    std::vector<SharedItem> shares_;
    int reviewRequests_ = 0;
};

}  // namespace engine
