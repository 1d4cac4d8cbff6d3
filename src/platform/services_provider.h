// The contract of a mobile-services provider: what MobileServices (the game's side, see
// platform/mobile_services.h) forwards to, and how the provider tells it what happened.
//
// Contract a provider fills (a new provider copies this list):
//   start-up         - Start brings the package up; MobileServices::Initialize calls it once,
//                      then SignIn;
//   advertisements   - IsRewardedAdReady per network and placement (kAudienceNetwork with
//                      kStartupPlacement, kAdMob with kDefaultPlacement; any other pair is never
//                      ready); ShowRewardedAd, called only when that pair is ready; LoadRewardedAd
//                      asks the default network for its next one; the end of each shown one is
//                      reported as AdCompleted or AdSkipped with its network and placement;
//   game services    - SignIn (nothing while signed in or signing in) and IsSignedIn; the end of
//                      a sign-in is reported as SignInSucceeded or SignInFailed;
//                      UnlockAchievement and ReportScore receive the game's name and the
//                      configured identifier (names without one never get here); ReportScore
//                      calls `done` exactly once, with whether the score was taken;
//                      ShowLeaderboardScreen, ShowAchievementScreen;
//   native interface - ShowToast; ShowAlert, calling `onButton` (when given) once with the
//                      pressed button, 0 or 1; CaptureScreen (empty when there is no picture);
//                      ShareImage (the file name is a plain one, checked before);
//                      RequestStoreReview;
//   time             - Advance by real seconds, once a frame in the package-callback step;
//   input            - Capturing while its screens cover the game; OnPointer and OnBack then get
//                      the pointer and the back key instead of the game (InputCapture).
// Reports, `done` and `onButton` may come at any moment on the game's thread (an SDK that
// answers on a thread of its own hands its answers over in Advance). MobileServices delivers
// each to the game in the next package-callback step, so a provider never runs game code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/input.h"
#include "platform/visual.h"

namespace engine {

// Network and placement names, as the advertisement events carry them.
inline constexpr std::string_view kAudienceNetwork = "Audience Network";
inline constexpr std::string_view kAdMob = "AdMob";
inline constexpr std::string_view kStartupPlacement = "Startup";
inline constexpr std::string_view kDefaultPlacement = "Default";

enum class ToastLength : uint8_t { Short, Long };

class LocalServices;
class PlayerAccount;

// What a provider reports; MobileServices is the one that listens.
class ServicesEvents {
public:
    virtual void AdCompleted(const std::string& network, const std::string& placement) = 0;
    virtual void AdSkipped(const std::string& network, const std::string& placement) = 0;
    virtual void SignInSucceeded() = 0;
    virtual void SignInFailed() = 0;

protected:
    ~ServicesEvents() = default;
};

class ServicesProvider : public InputCapture {
public:
    ServicesProvider() = default;
    ServicesProvider(const ServicesProvider&) = delete;
    ServicesProvider& operator=(const ServicesProvider&) = delete;

    // MobileServices hands over where reports go before it makes any other call.
    virtual void Attach(ServicesEvents& events) { events_ = &events; }

    virtual void Start() = 0;

    virtual bool IsRewardedAdReady(std::string_view network, std::string_view placement) const = 0;
    virtual void ShowRewardedAd(std::string_view network, std::string_view placement) = 0;
    virtual void LoadRewardedAd() = 0;

    virtual bool IsSignedIn() const = 0;
    virtual void SignIn() = 0;
    virtual void UnlockAchievement(const std::string& name, const std::string& id) = 0;
    virtual void ReportScore(int64_t score, const std::string& leaderboard, const std::string& id,
                             std::function<void(bool)> done) = 0;
    virtual void ShowLeaderboardScreen() = 0;
    virtual void ShowAchievementScreen() = 0;

    virtual void ShowToast(std::string text, ToastLength length) = 0;
    virtual void ShowAlert(std::string title, std::string message, std::string button0,
                           std::string button1, std::function<void(int)> onButton) = 0;
    virtual Picture CaptureScreen() = 0;
    virtual void ShareImage(const Picture& picture, const std::string& fileName,
                            const std::string& message, const std::string& subject) = 0;
    virtual void RequestStoreReview() = 0;

    virtual void Advance(double realSeconds) = 0;

    // The local provider at the heart of this one (itself, or the one an online provider keeps
    // the game's own behaviour in), for its controls and views; null when there is none.
    virtual LocalServices* LocalPart() { return nullptr; }
    // The player's account on a game server (platform/player_account.h); null where the game
    // services are this device's alone.
    virtual PlayerAccount* Account() { return nullptr; }

protected:
    ServicesEvents& Events() const { return *events_; }

private:
    ServicesEvents* events_ = nullptr;
};

}  // namespace engine
