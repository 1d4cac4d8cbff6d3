// The player's account on the server: names, transfer codes and the progress backup.
#include "backends/online/online_account.h"

#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "backends/online/online_services.h"
#include "platform/log.h"
#include "platform/prefs_document.h"
#include "platform/run_record.h"

namespace engine {
namespace {

using nlohmann::json;

// Keeps this device's progress and the server's copy in step, and carries out the player's account
// requests. Step notices new commits in the progress store by their count, waits, then calls
// SendBackup, and BackupAnswered settles the result. The services' record holds the version and
// digest last agreed, plus a copy to set aside, if there is one. When the server holds other
// progress, choice_ is filled and backups stop until Choose clears it. A claimed code first
// switches the player, then Restore brings in that player's progress.
constexpr double kBackupAfter = 3.0;   // seconds after the last commit: a burst is one backup
constexpr double kBackupRetry = 15.0;  // after a backup that did not get through

constexpr const char* kOffline =
    "Offline: this needs the game's server. Try again when you are online.";

// A document's text as the store writes it, so two copies with the same values compare equal.
std::string Canonical(const PrefSnapshot& values) { return EncodePrefs(values); }

// The record keeps a digest of the progress last agreed on, not a copy.
std::string Digest(const std::string& text) {
    // Eight hex digits and the terminator. The padding keeps leading zeros, so a checksum of 0x1f
    // is stored as 0000001f.
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", Crc32(text));
    return hex;
}

std::string ServerError(const HttpResponse& r) {
    // With exceptions off, a body that is not JSON parses to a discarded value. The is_object test
    // must come first, because value() throws on anything but an object.
    const json body = json::parse(r.body, nullptr, false);
    if (body.is_object() && body.value("error", json()).is_string())
        return body["error"].get<std::string>();
    return {};
}

bool Unreachable(const HttpResponse& r) {
    // Status 0 and the gateway errors 502 to 504 count as offline. A 500 does not: it gets the
    // message that shows its number.
    return r.status == 0 || (r.status >= 502 && r.status <= 504);
}

// The server's text as the start of a sentence.
std::string Sentence(std::string text) {
    // Only an ASCII lower-case letter is raised: "too short" becomes "Too short.", and an empty
    // text stays empty.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 32);
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// Also reached for a 200 whose body has no name, which falls through to the last message with 200
// in it.
std::string RenameRefusal(const HttpResponse& r) {
    if (Unreachable(r)) return kOffline;
    if (r.status == 400) return "That name cannot be used. " + Sentence(ServerError(r));
    if (r.status == 429) return "A name can be changed only three times a day. Try again tomorrow.";
    return "The server did not take the name (" + std::to_string(r.status) + ").";
}

std::string ClaimRefusal(const HttpResponse& r) {
    if (Unreachable(r)) return kOffline;
    if (r.status == 404)
        return "That code is not known, or it has been used or has run out. Make a new one on "
               "your other device.";
    if (r.status == 429) return "Too many tries. Wait a minute, then try again.";
    if (r.status == 400) return "Type the eight letters and digits of the code.";
    return "The server did not take the code (" + std::to_string(r.status) + ").";
}

// "ABCD2345" as "ABCD-2345", the way a player reads it out.
std::string Spaced(const std::string& code) {
    // A code of another length is shown as the server sent it.
    return code.size() == 8 ? code.substr(0, 4) + "-" + code.substr(4) : code;
}

// Never throws: text that is not a number, or is too large for 64 bits, gives 0, the version that
// stands for nothing agreed yet.
int64_t VersionOf(const std::string& text) {
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The document goes back to text so that the store's own decoder judges it. Anything but an
// object, or a decoding error, gives no value.
std::optional<PrefSnapshot> DocumentOf(const json& document) {
    if (!document.is_object()) return std::nullopt;
    DecodedPrefs decoded = DecodePrefs(document.dump());
    if (!decoded.error.empty()) return std::nullopt;
    return std::move(decoded.values);
}

}  // namespace

OnlineAccount::OnlineAccount(OnlineServices& services) : services_(services) {}

std::string OnlineAccount::Key(const char* name) const {
    return services_.Key(std::string("progress.") + name);
}

AccountLink OnlineAccount::Link() const {
    switch (services_.Link()) {
        case OnlineLink::Online:
            return AccountLink::Online;
        case OnlineLink::Connecting:
            return AccountLink::Connecting;
        case OnlineLink::Offline:
            break;
    }
    return AccountLink::Offline;
}

std::string OnlineAccount::Name() const { return services_.PlayerName(); }

// A request that needs the player waits for the server to know them, unless the server cannot
// be reached now: that is said at once.
bool OnlineAccount::Waiting(const std::function<void(const AccountAnswer&)>& done) const {
    // True means done has already been called with the offline answer, so the caller must return
    // at once. While the link is still connecting this is false and the request goes to Ask.
    if (services_.Ready() || Link() != AccountLink::Offline) return false;
    done({false, kOffline});
    return true;
}

void OnlineAccount::Rename(const std::string& name,
                           std::function<void(const AccountAnswer&)> done) {
    // Must run before done is moved into the callback below.
    if (Waiting(done)) return;
    services_.Ask(
        "PUT", "/v1/players/me/name", json{{"name", name}}.dump(),
        [this, done = std::move(done)](const HttpResponse& r) {
            const json body = json::parse(r.body, nullptr, false);
            if (r.status != 200 || !body.is_object() || !body.value("name", json()).is_string())
                return done({false, RenameRefusal(r)});
            // The name in the server's answer is passed on, not the text that was typed.
            services_.Renamed(body["name"].get<std::string>());
            done({true, Name()});
        },
        true);
}

void OnlineAccount::MakeTransferCode(std::function<void(const AccountAnswer&)> done) {
    if (Waiting(done)) return;
    services_.Ask(
        "POST", "/v1/transfer-codes", "",
        [done = std::move(done)](const HttpResponse& r) {
            const json body = json::parse(r.body, nullptr, false);
            if (r.status != 201 || !body.is_object() || !body.value("code", json()).is_string())
                return done({false, Unreachable(r) ? kOffline
                                                   : "The server made no code now. Try "
                                                     "again in a moment."});
            done({true, Spaced(body["code"].get<std::string>())});
        },
        true);
}

void OnlineAccount::ClaimTransferCode(const std::string& code,
                                      std::function<void(const AccountAnswer&)> done) {
    // There is no Waiting check here: a server that cannot be reached shows in the answer's
    // status, and ClaimRefusal words it.
    services_.Ask("POST", "/v1/transfer-codes/claim", json{{"code", code}}.dump(),
                  [this, done = std::move(done)](const HttpResponse& r) {
                      const json body = json::parse(r.body, nullptr, false);
                      // A 200 without both id and secret is refused, so the present player is
                      // never replaced by half an identity.
                      const bool good = r.status == 200 && body.is_object() &&
                                        body.value("id", json()).is_string() &&
                                        body.value("secret", json()).is_string();
                      if (!good) return done({false, ClaimRefusal(r)});
                      // Must come before Restore, whose request for the progress does not name a
                      // player.
                      services_.BecomePlayer(body["id"], body["secret"], body.value("name", ""));
                      // Nothing of this player's progress is agreed yet: a backup before it comes
                      // meets theirs on the server and asks, never writes over it.
                      choice_.reset();
                      // The empty digest never equals the eight digits of a real one, so the next
                      // backup is not skipped as unchanged.
                      Agree(0, "");
                      Restore(body.value("name", ""), done);
                  });
}

// The claimed player's progress takes this device's place; with none on the server yet, this
// device's becomes theirs.
void OnlineAccount::Restore(const std::string& name,
                            std::function<void(const AccountAnswer&)> done) {
    services_.Ask(
        "GET", "/v1/progress", "",
        [this, name, done](const HttpResponse& r) {
            const json body = json::parse(r.body, nullptr, false);
            const bool good = r.status == 200 && body.is_object() &&
                              body.value("version", json()).is_number_integer();
            const int64_t version = good ? body["version"].get<int64_t>() : 0;
            const std::optional<PrefSnapshot> values =
                good ? DocumentOf(body.value("document", json())) : std::nullopt;
            // The answer is false, yet the switch of player stands: BecomePlayer has already run,
            // and this device's progress is left as it was.
            if (!values)
                return done(
                    {false, "You play as " + name +
                                " now. Their progress did not come yet: when it does, the game "
                                "asks which to keep."});
            choice_.reset();
            // Version 0 means the server has no progress for this player, so nothing is replaced
            // here and this device's copy is due at once.
            if (version > 0) {
                Replace(*values, version);
            } else {
                Agree(0, "");
                Due(0.0);
            }
            done({true, name});
        },
        true);
}

// The commit count is read after ReplaceAll, so a commit made by the replacement counts as seen
// and Step does not send the same progress back. The raised replaced_ tells callers of
// ProgressReplaced that values they read earlier are out of date.
void OnlineAccount::Replace(const PrefSnapshot& values, int64_t version) {
    if (progress_) progress_->ReplaceAll(values);
    seenSaves_ = progress_ ? progress_->Saves() : seenSaves_;
    Agree(version, Canonical(values));
    ++replaced_;
    Log("online: the progress on the server (version " + std::to_string(version) +
        ") is this device's now");
}

// An empty document is stored as an empty digest, meaning nothing is agreed. The version is 64
// bits wide and kept as text, which VersionOf reads back.
void OnlineAccount::Agree(int64_t version, const std::string& document) {
    PrefStore& record = services_.Record();
    record.SetString(Key("version"), std::to_string(version));
    record.SetString(Key("digest"), document.empty() ? "" : Digest(document));
    record.Save();
}

void OnlineAccount::Choose(bool here) {
    if (!choice_) return;
    const ProgressChoice choice = std::move(*choice_);
    // Cleared before the rest, so Step may send again and a second call does nothing.
    choice_.reset();
    PrefStore& record = services_.Record();
    // The copy not kept goes to the server beside the kept one, with the next backup.
    record.SetString(Key("aside"), Canonical(here ? choice.there : choice.here));
    if (here) {
        // Taking over the server's version makes the next backup build on the copy the player has
        // just turned down. With version 7 there, the backup is sent with 7, not with the older
        // number that met the conflict.
        record.SetString(Key("version"), std::to_string(choiceVersion_));
        record.Save();
    } else {
        Replace(choice.there, choiceVersion_);
    }
    Log(std::string("online: the player kept ") + (here ? "this device's" : "the server's") +
        " progress; the other is set aside on the server");
    // Due even when the server's copy was kept: its digest then matches, but the copy set aside
    // still has to go.
    Due(0.0);
}

void OnlineAccount::Step(double realSeconds) {
    // Returning before the count is read leaves seenSaves_ alone, so commits made in the meantime
    // are noticed later.
    if (!progress_ || progress_->StandingIn()) return;
    if (progress_->Saves() != seenSaves_) {
        // UINT64_MAX means the store was never looked at. The first look makes a backup due
        // without a wait, and SendBackup drops it if the digest shows no change.
        const bool first = seenSaves_ == UINT64_MAX;
        seenSaves_ = progress_->Saves();
        // Each new commit restarts the wait: commits at 0, 2 and 4 seconds give one backup at
        // about 7. It also replaces a longer retry wait.
        Due(first ? 0.0 : kBackupAfter);
    }
    if (!due_) return;
    dueIn_ -= realSeconds;
    // The wait has run out but due_ stays set, so the backup goes at the first step where nothing
    // blocks it.
    if (dueIn_ > 0.0 || sending_ || choice_ || !services_.Ready()) return;
    // Cleared before sending, so that a retry set by the answer is kept even if the answer comes
    // within the call.
    due_ = false;
    SendBackup();
}

void OnlineAccount::Due(double seconds) {
    due_ = true;
    dueIn_ = seconds;
}

// A due backup that cannot go now, for want of a store, a choice or a ready server, also counts as
// settled. True therefore does not prove that the server has the latest progress.
bool OnlineAccount::Settled() const {
    return !sending_ && (!due_ || !progress_ || choice_ || !services_.Ready());
}

void OnlineAccount::SendBackup() {
    PrefStore& record = services_.Record();
    const std::string document = Canonical(progress_->Values());
    const std::string aside = record.GetString(Key("aside"));
    // A value changed and changed back within the wait gives the same text and needs no request. A
    // copy to set aside is sent regardless of the digest.
    if (aside.empty() && record.GetString(Key("digest")) == Digest(document)) return;
    json body = {{"version", VersionOf(record.GetString(Key("version"), "0"))},
                 {"document", json::parse(document, nullptr, false)}};
    if (!aside.empty()) body["setAside"] = json::parse(aside, nullptr, false);
    // Set before Ask, so an answer that comes within the call can clear it.
    sending_ = true;
    services_.Ask(
        "PUT", "/v1/progress", body.dump(),
        [this, document](const HttpResponse& r) { BackupAnswered(r, document); }, true);
}

void OnlineAccount::BackupAnswered(const HttpResponse& r, const std::string& sent) {
    // Cleared for every outcome, or no later backup could go.
    sending_ = false;
    const json body = json::parse(r.body, nullptr, false);
    const bool versioned = body.is_object() && body.value("version", json()).is_number_integer();
    if (r.status == 200 && versioned) {
        // Deleted before Agree, whose Save then commits both changes. If the copy stayed, each
        // later backup would send it again.
        services_.Record().DeleteKey(Key("aside"));
        Agree(body["version"].get<int64_t>(), sent);
        return;
    }
    if (r.status == 409 && versioned) {
        // If the server's document cannot be read, there is nothing to choose between and the code
        // falls through to the retry.
        const std::optional<PrefSnapshot> there = DocumentOf(body.value("document", json()));
        if (there) {
            choiceVersion_ = body["version"].get<int64_t>();
            // Both devices may have reached the same values; then only the version is taken over
            // and the player is not asked.
            if (Canonical(*there) == Canonical(progress_->Values()))
                return Agree(choiceVersion_, Canonical(*there));
            Log("online: another device wrote the progress on the server; the player chooses");
            choice_ = ProgressChoice{progress_->Values(), *there};
            return;
        }
    }
    // No retry, since the same document would be refused again. The next commit makes a backup due
    // as usual.
    if (r.status == 413) {
        Log("online: the progress is over the server's limit and is not backed up");
        return;
    }
    // Being offline is not logged, as the retry would repeat the line every 15 seconds.
    if (!Unreachable(r)) Log("online: the progress was not backed up: " + ServerError(r));
    Due(kBackupRetry);
}

}  // namespace engine
