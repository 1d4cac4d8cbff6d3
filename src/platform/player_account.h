// The player's account on a game server, for the settings: the name everyone sees on the
// boards, a code that moves the player to another device, and the progress the server keeps for
// them. A provider with a server offers it (ServicesProvider::Account); every answer comes in
// the frame's package-callback step, on the game's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/prefs.h"

namespace engine {

enum class AccountLink : uint8_t {
    Offline,     // the server cannot be reached now
    Connecting,  // no answer yet
    Online,
};

// How a request ended: `text` is the new name or the code when it went through, else what went
// wrong in words a player reads.
struct AccountAnswer {
    bool ok = false;
    std::string text;
};

// Progress that another device wrote to the server after this one last saw it, while this one
// changed its own: the player keeps one, and the other stays on the server, set aside.
struct ProgressChoice {
    PrefSnapshot here;   // this device's
    PrefSnapshot there;  // the server's
};

class PlayerAccount {
public:
    virtual ~PlayerAccount() = default;
    virtual AccountLink Link() const = 0;
    // The name on the server; empty before the server has made the player.
    virtual std::string Name() const = 0;
    virtual void Rename(const std::string& name,
                        std::function<void(const AccountAnswer&)> done) = 0;
    // A code that lets another device play as this player, good for a few minutes and once.
    virtual void MakeTransferCode(std::function<void(const AccountAnswer&)> done) = 0;
    // This device becomes the code's player, and the progress the server keeps for them takes
    // the place of this device's (ok: the store holds it now).
    virtual void ClaimTransferCode(const std::string& code,
                                   std::function<void(const AccountAnswer&)> done) = 0;
    // A choice the player has to make, or null.
    virtual const ProgressChoice* PendingChoice() const = 0;
    // Keeps this device's progress (`here`) or the server's; the store holds the kept one.
    virtual void Choose(bool here) = 0;
    // Goes up each time the store's progress is replaced from the server, so that screens
    // showing it know to show it again.
    virtual uint64_t ProgressReplaced() const = 0;
};

}  // namespace engine
