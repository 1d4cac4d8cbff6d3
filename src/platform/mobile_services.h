// The mobile-services package as the game sees it: package start-up, rewarded advertisements
// on two networks, game services (sign-in, achievements, leaderboards), toasts, two-button
// alerts, screen capture, image share and the store-review prompt.
//
// Each call goes to a provider (the contract is platform/services_provider.h): the local one
// (platform/local_services.h) unless another is handed in, so the game is whole on any machine
// without accounts and an SDK-backed provider replaces it without a change to the game. Every
// event reaches the game in the frame's package-callback step. While an advertisement, an alert
// or a game-services screen covers the screen, the game sees no pointer and no back key; they go
// to that screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/services_provider.h"
#include "platform/settings.h"
#include "platform/visual.h"

namespace engine {

class Engine;
class LocalServices;

using AdHandler = std::function<void(const std::string& network, const std::string& placement)>;
// A subscription to an event; 0 is none.
using Subscription = uint64_t;

// Contract of a backend's share: hands the picture and message to the system and says where
// they went (empty when they went nowhere). The file name is checked before it gets here.
// OpenAddress shows a web address to the player (the store page, in a new tab on the web);
// false where the system has no way to (only http and https addresses get here, and never a
// placeholder's). OpenPrivacyPage shows the game's own privacy policy where the backend ships
// one (the page's privacy.html); false where it has none.
class ShareTarget {
public:
    virtual ~ShareTarget() = default;
    virtual std::string Share(const Picture& picture, const std::string& fileName,
                              const std::string& message, const std::string& subject) = 0;
    virtual bool OpenAddress(const std::string& url) {
        (void)url;
        return false;
    }
    virtual bool OpenPrivacyPage() { return false; }
};

class MobileServices : public InputCapture, private ServicesEvents {
public:
    // The local provider; `record` keeps its leaderboards and achievements (in memory when null).
    MobileServices(Engine& engine, Settings settings,
                   std::unique_ptr<PrefBackend> record = nullptr);
    // Another provider in its place (the local one when null).
    MobileServices(Engine& engine, Settings settings, std::unique_ptr<ServicesProvider> provider);
    ~MobileServices() override;
    MobileServices(const MobileServices&) = delete;
    MobileServices& operator=(const MobileServices&) = delete;

    const Settings& GetSettings() const { return settings_; }
    // The local provider's controls and views (command line, scripts, renderer, tests): the
    // provider's local part (null when it has none).
    LocalServices* Local() { return local_; }
    const LocalServices* Local() const { return local_; }
    ServicesProvider& Provider() { return *provider_; }
    // The player's account on the game's server, or null when the services are this device's
    // alone; its answers come in the package-callback step.
    PlayerAccount* Account() { return provider_->Account(); }

    // Package start-up. Initialising also starts the game services' sign-in.
    bool IsInitialized() const { return initialized_; }
    void Initialize();
    // A replay starts where its run started: with the package already up, or not.
    void SetInitialized(bool initialized) { initialized_ = initialized; }

    // Rewarded advertisements. Without a network, the default network (AdMob) and placement.
    bool IsRewardedAdReady() const;
    bool IsRewardedAdReady(std::string_view network, std::string_view placement) const;
    void ShowRewardedAd();
    void ShowRewardedAd(std::string_view network, std::string_view placement);
    void LoadRewardedAd();
    Subscription SubscribeRewardedAdCompleted(AdHandler handler);
    Subscription SubscribeRewardedAdSkipped(AdHandler handler);

    // Game services.
    bool IsSignedIn() const;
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
    // The settings' "Privacy policy": the local part's ShowPrivacyPolicy.
    void ShowPrivacyPolicy();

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

    // What the provider reports.
    void AdCompleted(const std::string& network, const std::string& placement) override;
    void AdSkipped(const std::string& network, const std::string& placement) override;
    void SignInSucceeded() override;
    void SignInFailed() override;

    void Raise(Event event, const std::string& network = {}, const std::string& placement = {});
    Subscription Add(Event event, AdHandler ad, std::function<void()> plain);
    std::vector<Listener>& ListenersOf(Event event);
    template <class... Args>
    std::function<void(Args...)> InCallbackStep(std::function<void(Args...)> answer);

    Engine& engine_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // read by posted events
    Settings settings_;
    std::unique_ptr<ServicesProvider> provider_;
    LocalServices* local_ = nullptr;  // provider_'s local part
    bool initialized_ = false;

    std::vector<Listener> adCompleted_, adSkipped_, signInSucceeded_, signInFailed_;
    Subscription nextSubscription_ = 0;
};

}  // namespace engine
