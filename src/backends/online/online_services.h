// The online provider: the game's services on Ivorela's own server. The game sees the local
// provider's behaviour exactly (its sign-in, its reports, its screens' record), so a run plays
// the same whether the network is there or not; beside it, the player's account, the tickets
// in hand and every report for the server wait in the services' record and go out one request
// at a time when the server can be reached, retried with backoff until it answers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/online/online_account.h"
#include "backends/online/online_boards.h"
#include "backends/online/online_queue.h"
#include "platform/http_client.h"
#include "platform/local_services.h"

namespace engine {

enum class OnlineLink : uint8_t {
    Offline,     // no address, or the server cannot be reached now
    Connecting,  // a first answer is awaited
    Online,
};

// A one-use ticket: its id and the seeds the run it is used for starts from.
struct OnlineTicket {
    std::string id;
    uint64_t engineSeed = 0;
    uint64_t gameSeed = 0;
    int64_t expiresMs = 0;  // Unix time
};

// What the server said of a posted run.
struct PostedRun {
    std::string run;  // the server's id of it
    int level = 0;
    int64_t score = 0;
    std::optional<int64_t> rank;
    std::optional<int64_t> weekRank;
};

class OnlineServices : public ServicesProvider {
public:
    // `serverUrl` as "http://host:port" (no path); `nowMs` the Unix clock in milliseconds (the
    // system's when empty).
    OnlineServices(std::unique_ptr<LocalServices> local, std::unique_ptr<HttpClient> http,
                   std::string serverUrl, std::function<int64_t()> nowMs = {});
    ~OnlineServices() override;

    // The provider contract: the local provider's, with the online side beside it.
    void Attach(ServicesEvents& events) override;
    void Start() override;
    bool IsRewardedAdReady(std::string_view network, std::string_view placement) const override;
    void ShowRewardedAd(std::string_view network, std::string_view placement) override;
    void LoadRewardedAd() override;
    bool IsSignedIn() const override;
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
    void Advance(double realSeconds) override;
    bool Capturing() const override;
    void OnPointer(const PointerEvent& event) override;
    void OnBack() override;
    LocalServices* LocalPart() override { return local_.get(); }
    PlayerAccount* Account() override { return account_.get(); }

    // The online side. Its requests go out from the start, whether the game's services have
    // started or not; Network alone (no local timer) moves them on, for a caller that waits.
    void Network(double realSeconds);
    OnlineLink Link() const { return link_; }
    const std::string& ServerUrl() const { return url_; }
    // The player on the server; empty before the first sign-in there.
    std::string PlayerId() const;
    std::string PlayerName() const;
    // A ticket in hand for the next run, taken out of the record (none while there is none).
    std::optional<OnlineTicket> TakeTicket();
    size_t TicketsInHand() const;
    // A finished run played on `ticket`, queued for the server.
    void PostRun(const std::string& ticket, int level, const std::string& recordBytes);
    // Reports queued and not yet answered.
    size_t Waiting() const { return queue_.Size(); }
    // Nothing is on its way or about to go: no request out, none asked for, and the player,
    // tickets and reports are as the server has them (or wait for a retry).
    bool Settled() const;
    // Everyone's boards, shown on the leaderboards screen; null without a server.
    OnlineBoards* Boards() { return boards_.get(); }
    // A request of the player's own (signed in as them when they are known), sent after the
    // queue's next answer; `done` comes in Advance. One `asPlayer` waits until the server has
    // made or known the player.
    void Ask(std::string method, std::string path, std::string body,
             std::function<void(const HttpResponse&)> done, bool asPlayer = false);

    // The store of the player's progress, backed up to the server after its commits.
    void BackUpProgress(PrefStore& progress);
    // The account's side: the server knows the player and has said so since the start; this
    // device plays as a player moved from another device now; the player's new name.
    bool Ready() const { return KnowsPlayer() && checked_; }
    void BecomePlayer(const std::string& id, const std::string& secret, const std::string& name);
    void Renamed(const std::string& name);
    PrefStore& Record() { return record_; }
    // A key of the services' record that belongs to this server: each server its own player,
    // tickets, queue and progress.
    std::string Key(const std::string& name) const;

    // The answers to posted runs and to refused reports, as they come.
    std::function<void(const PostedRun&)> onPosted;
    std::function<void(const std::string& what, const std::string& reason)> onRefused;

private:
    struct Errand;
    void Pump();
    void Send(HttpRequest request, std::function<void(const HttpResponse&)> done);
    void Failed(const HttpResponse& r);
    void Answered();
    bool KnowsPlayer() const;
    void CreatePlayer();
    void CheckPlayer();
    void FetchTicket();
    void SendHead();
    void HeadAnswered(const QueuedReport& head, const HttpResponse& r);
    void SendAsked(size_t errand);
    // The first errand that can go now, or none.
    std::optional<size_t> NextAsked() const;
    void Forget();
    std::vector<OnlineTicket> Tickets() const;
    void KeepTickets(const std::vector<OnlineTicket>& tickets);
    int64_t Now() const;
    std::string Auth() const;

    std::unique_ptr<LocalServices> local_;
    std::unique_ptr<HttpClient> http_;
    std::string url_;
    std::function<int64_t()> nowMs_;
    PrefStore& record_;
    OnlineQueue queue_;
    OnlineLink link_ = OnlineLink::Connecting;
    bool busy_ = false;     // one request of ours is on its way
    bool checked_ = false;  // the server has known the player since the start
    double retryIn_ = 0.0;  // seconds until the next try after a failure
    double backoff_ = 0.0;
    std::vector<std::unique_ptr<Errand>> asked_;
    std::unique_ptr<OnlineBoards> boards_;
    std::unique_ptr<OnlineAccount> account_;
};

}  // namespace engine
