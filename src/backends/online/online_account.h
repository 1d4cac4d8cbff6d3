// The player's account on the server, for the settings: a new name, a code that moves the
// player to another device and the claim of one, and the progress backed up after the store's
// commits (a few seconds after the last, one request at a time), with the player's choice when
// another device wrote in between.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/http_client.h"
#include "platform/player_account.h"
#include "platform/prefs.h"

namespace engine {

class OnlineServices;

class OnlineAccount : public PlayerAccount {
public:
    explicit OnlineAccount(OnlineServices& services);

    // The store the progress is kept in; none is backed up before it is set.
    void BackUp(PrefStore& progress) { progress_ = &progress; }
    // The provider's step: the backup's wait runs down, and a backup goes out when it is due.
    void Step(double realSeconds);
    // Nothing of the progress is on its way or waiting to go.
    bool Settled() const;

    AccountLink Link() const override;
    std::string Name() const override;
    void Rename(const std::string& name, std::function<void(const AccountAnswer&)> done) override;
    void MakeTransferCode(std::function<void(const AccountAnswer&)> done) override;
    void ClaimTransferCode(const std::string& code,
                           std::function<void(const AccountAnswer&)> done) override;
    const ProgressChoice* PendingChoice() const override { return choice_ ? &*choice_ : nullptr; }
    void Choose(bool here) override;
    uint64_t ProgressReplaced() const override { return replaced_; }

private:
    bool Waiting(const std::function<void(const AccountAnswer&)>& done) const;
    void Restore(const std::string& name, std::function<void(const AccountAnswer&)> done);
    void Replace(const PrefSnapshot& values, int64_t version);
    void Due(double seconds);
    void SendBackup();
    void BackupAnswered(const HttpResponse& r, const std::string& sent);
    void Agree(int64_t version, const std::string& document);
    // Keys of the services' record for this server's progress.
    std::string Key(const char* name) const;

    OnlineServices& services_;
    PrefStore* progress_ = nullptr;
    uint64_t seenSaves_ = UINT64_MAX;  // the store's commits when last looked at
    bool due_ = false;                 // a backup is to go
    double dueIn_ = 0.0;               // seconds until it goes
    bool sending_ = false;
    std::optional<ProgressChoice> choice_;
    int64_t choiceVersion_ = 0;
    uint64_t replaced_ = 0;
};

}  // namespace engine
