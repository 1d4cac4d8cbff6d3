// The local mobile-services provider, the default one: it fills the provider contract
// (platform/services_provider.h) so the game is whole on any machine without accounts.
//
// A test advertisement covers the screen for a set time (closing it early is a skip, watching
// it to the end a completion); leaderboards and achievements are kept in a record of their own
// (never in the preference store) and shown on local screens; share hands the picture and its
// message to the backend's share target (desktop: files in <data dir>/shared/). Its controls
// and views serve the command line, scripts, the renderer and tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/achievement_screen.h"
#include "platform/board_screen.h"
#include "platform/mobile_services.h"
#include "platform/prefs.h"
#include "platform/services_provider.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "platform/visual.h"

namespace engine {

class Engine;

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

enum class ServiceScreen : uint8_t { None, Leaderboards, Achievements };

// Parses the readiness words of --ads and of scripts: ready|both, none, audience, admob.
struct AdReadiness {
    bool audience = true;
    bool admob = true;
    static std::optional<AdReadiness> Parse(std::string_view word);
    // As an outside event carries it: bit 0 Audience Network, bit 1 AdMob.
    int Bits() const { return (audience ? 1 : 0) | (admob ? 2 : 0); }
};

// What of the provider a run depends on as it starts (readiness, reloads, sign-in, and the
// lengths of its timers): a run's record keeps it and a replay starts from it.
struct LocalServicesState {
    AdReadiness readiness;
    double audienceReload = 0.0;
    double admobReload = 0.0;
    bool signedIn = false;
    bool signInSucceeds = true;
    double signInLeft = -1.0;  // < 0: no sign-in in progress
    double testAdSeconds = 5.0;
    double adReloadSeconds = 1.0;
    double signInSeconds = 0.5;
};

class LocalServices : public ServicesProvider {
public:
    // `record` keeps the leaderboards and achievements (in memory when null).
    LocalServices(Engine& engine, Settings settings, std::unique_ptr<PrefBackend> record = nullptr);
    ~LocalServices() override;

    // Without a target, shares are kept in memory only.
    void SetShareTarget(std::unique_ptr<ShareTarget> target) { shareTarget_ = std::move(target); }

    // The provider contract.
    void Start() override;
    bool IsRewardedAdReady(std::string_view network, std::string_view placement) const override;
    void ShowRewardedAd(std::string_view network, std::string_view placement) override;
    void LoadRewardedAd() override;
    bool IsSignedIn() const override { return signedIn_; }
    void SignIn() override;
    void UnlockAchievement(const std::string& name, const std::string& id) override;
    void ReportScore(int64_t score, const std::string& leaderboard, const std::string& id,
                     std::function<void(bool)> done) override;
    void ShowLeaderboardScreen() override;
    void ShowAchievementScreen() override;
    void ShowToast(std::string text, ToastLength length) override;
    void ShowAlert(std::string title, std::string message, std::string button0, std::string button1,
                   std::function<void(int)> onButton) override;
    Picture CaptureScreen() override;
    void ShareImage(const Picture& picture, const std::string& fileName, const std::string& message,
                    const std::string& subject) override;
    void RequestStoreReview() override;
    // The game's privacy policy, where the share target has a page of it; else a toast says so.
    void ShowPrivacyPolicy();
    void Advance(double realSeconds) override;
    bool Capturing() const override;
    void OnPointer(const PointerEvent& event) override;
    void OnBack() override;
    LocalServices* LocalPart() override { return this; }

    // The record of the leaderboards and achievements, where a provider built around this one
    // keeps its own values too (under keys of its own).
    PrefStore& Record() { return record_; }
    const Settings& GetSettings() const { return settings_; }

    LocalServicesState State() const;
    void SetState(const LocalServicesState& state);

    // Controls (command line, scripts, tests).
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
    // The leaderboards screen offers "Watch" on each board that `watchable` says has a run to
    // watch; a tap on it closes the screen and hands the board's name to `watch`.
    void SetWatch(std::function<bool(const std::string&)> watchable,
                  std::function<void(const std::string&)> watch);
    bool Watchable(const std::string& leaderboard) const;
    // Everyone's boards in place of this provider's own leaderboards screen (null: its own); the
    // screen must outlive its time here.
    void SetBoardScreen(BoardScreen* screen) { boards_ = screen; }
    // The game's own achievements screen in place of this provider's list (null: its own).
    void SetAchievementScreen(std::unique_ptr<AchievementScreen> screen) {
        achievements_ = std::move(screen);
    }
    const AchievementScreen* ShownAchievements() const {
        return screen_ == ServiceScreen::Achievements ? achievements_.get() : nullptr;
    }
    // The board screen on show, or null.
    const BoardScreen* ShownBoards() const {
        return screen_ == ServiceScreen::Leaderboards ? boards_ : nullptr;
    }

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
    // The record: best score of a leaderboard, whether an achievement is unlocked.
    std::optional<int64_t> BestScore(std::string_view leaderboard) const;
    bool IsUnlocked(std::string_view achievement) const;
    // The close control of an advertisement or a game-services screen (the top-right corner),
    // and an alert's buttons (-1 for neither), in screen pixels.
    bool InCloseControl(Vec2 screen) const;
    int AlertButtonAt(Vec2 screen) const;
    // A row of the leaderboards and achievements screens, and the Watch control on a board's
    // row; the board whose Watch control is under a point (-1 for none).
    Rect RecordRow(size_t row) const;
    Rect WatchControl(size_t row) const;
    int WatchControlAt(Vec2 screen) const;

private:
    bool NetworkReady(std::string_view network) const;
    void EndAd(bool completed);
    void FinishSignIn(bool succeeded);
    void AdvanceReloads(double realSeconds);
    void Record(std::string kind, std::string name, std::string id, int64_t score);
    std::optional<int64_t> BestOf(const std::string& id) const;
    void OpenRecordScreen(ServiceScreen screen, const char* needs);
    void Release(Vec2 screen);
    void PressedWatch(int row, Vec2 screen);
    void PressedBoard(Vec2 screen);
    BoardControl ScreenControlAt(Vec2 at, size_t& row) const;

    Engine& engine_;
    Settings settings_;
    PrefStore record_;
    std::unique_ptr<ShareTarget> shareTarget_;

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

    std::optional<Alert> alert_;
    ServiceScreen screen_ = ServiceScreen::None;
    std::function<bool(const std::string&)> watchable_;
    std::function<void(const std::string&)> watch_;
    BoardScreen* boards_ = nullptr;
    std::unique_ptr<AchievementScreen> achievements_;
    BoardControl pressedBoard_ = BoardControl::None;
    size_t pressedBoardRow_ = 0;
    std::vector<Toast> toasts_;
    std::vector<ShownAd> adsShown_;
    std::vector<GameServiceReport> reports_;
    std::vector<SharedItem> shares_;
    int reviewRequests_ = 0;
};

}  // namespace engine
