// The local push provider: start-up calls, each logged.
#include "platform/push.h"

#include "platform/log.h"

namespace engine {
namespace {

// Holds the push service's start-up state and writes the settings to the log in readable words.
// StartInit marks a start-up as begun, and EndInit completes it only if one was begun. The handler
// and the display and log levels can be set before or after that. Open passes a notification
// straight to the stored handler, whether or not start-up has completed.
const char* Name(PushLogLevel level) {
    // The enum value is the index, so the order must match PushLogLevel: Warn is 3 and gives
    // "warn".
    static const char* const names[] = {"none", "fatal", "error",  "warn",
                                        "info", "debug", "verbose"};
    return names[static_cast<int>(level)];
}

const char* Name(InFocusDisplay display) {
    static const char* const names[] = {"none", "in-app alert", "notification"};
    return names[static_cast<int>(display)];
}

}  // namespace

void Push::StartInit(std::string_view appId, std::string_view senderNumber) {
    appId_ = std::string(appId);
    starting_ = true;
    ++starts_;
    Log("push: start-up with application " + appId_ +
        (senderNumber.empty() ? std::string(", no sender number")
                              : ", sender " + std::string(senderNumber)));
}

void Push::SetNotificationOpenedHandler(OpenedHandler handler) {
    opened_ = std::move(handler);
    Log(opened_ ? "push: notification-opened handler set"
                : "push: notification-opened handler cleared");
}

void Push::EndInit() {
    // A second EndInit after one StartInit also ends here, because the first cleared starting_.
    if (!starting_) {
        Log("push: start-up ended without a beginning; ignored");
        return;
    }
    starting_ = false;
    initialized_ = true;
    Log("push: started");
}

void Push::SetInFocusDisplay(InFocusDisplay display) {
    display_ = display;
    Log(std::string("push: in-focus display ") + Name(display));
}

void Push::SetLogLevel(PushLogLevel logLevel, PushLogLevel visualLevel) {
    logLevel_ = logLevel;
    visualLevel_ = visualLevel;
    Log(std::string("push: log level ") + Name(logLevel) + ", alert level " + Name(visualLevel));
}

void Push::Open(const NotificationOpened& notification) {
    // Calling an empty std::function throws, so without a handler the notification is dropped.
    if (opened_) opened_(notification);
}

}  // namespace engine
