// The push-notification package's start-up. The local provider delivers no notifications; it
// logs each call so a run shows that the game started the service as it should.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

struct NotificationOpened {
    std::string notificationId;
    std::string action;
};

enum class InFocusDisplay { None, InAppAlert, Notification };
enum class PushLogLevel { None, Fatal, Error, Warn, Info, Debug, Verbose };

class Push {
public:
    using OpenedHandler = std::function<void(const NotificationOpened&)>;

    // Begins start-up with the application identifier; an empty sender number means none.
    void StartInit(std::string_view appId, std::string_view senderNumber = {});
    void SetNotificationOpenedHandler(OpenedHandler handler);
    void EndInit();
    void SetInFocusDisplay(InFocusDisplay display);
    void SetLogLevel(PushLogLevel logLevel, PushLogLevel visualLevel);

    // What the calls have set, for tests.
    bool Initialized() const { return initialized_; }
    int StartCount() const { return starts_; }
    InFocusDisplay Display() const { return display_; }
    PushLogLevel LogLevel() const { return logLevel_; }
    PushLogLevel VisualLevel() const { return visualLevel_; }
    const std::string& AppId() const { return appId_; }
    // A notification the player opened: the handler hears it (local runs only simulate one).
    void Open(const NotificationOpened& notification);

private:
    std::string appId_;
    OpenedHandler opened_;
    bool starting_ = false;
    bool initialized_ = false;
    int starts_ = 0;
    InFocusDisplay display_ = InFocusDisplay::InAppAlert;
    PushLogLevel logLevel_ = PushLogLevel::Warn;
    PushLogLevel visualLevel_ = PushLogLevel::None;
};

}  // namespace engine
