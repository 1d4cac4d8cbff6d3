// The game services' handlers: every route of /v1 (docs/online.md), /healthz and /metrics, on a
// store, the boards in memory and the verification workers. Each request is answered through
// `done`, at once on the calling thread, or later from a worker for a run to verify.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/api/boards.h"
#include "server/api/http_types.h"
#include "server/api/limits.h"
#include "server/api/metrics.h"
#include "server/api/secrets.h"
#include "server/api/worker_pool.h"
#include "server/store/store.h"

namespace server {

struct ServiceConfig {
    std::vector<std::string> corsOrigins;  // "https://ivorela.example.com"; none by default
    int renamesPerDay = 3;
    Millis ticketLifetime = 7LL * 24 * 60 * 60 * 1000;
    size_t ticketsInHand = 10;  // unused tickets a player may hold at once
    Millis transferCodeLifetime = 15LL * 60 * 1000;
    size_t verifyThreads = 2;
    std::string keyHex;  // the server's own key (32 bytes as hex): digests of secrets and codes
    HashCost secretCost = HashCost::Interactive;
    // The proxies in front, whose X-Forwarded-For names the client.
    std::vector<std::string> proxies;
    // Requests a second from one address (bursts of twice as many), and new players a second;
    // 0 for no limit.
    double addressLimit = 50.0;
    double newPlayersLimit = 1.0;
    std::function<Millis()> now;  // the clock; the system's when empty
};

inline constexpr size_t kMaxRecordBytes = 64 * 1024;
// A progress document, and a copy set aside, each as stored.
inline constexpr size_t kMaxProgressBytes = 64 * 1024;
inline constexpr size_t kMaxBodyBytes = 128 * 1024;

class Service {
public:
    Service(Store& store, ServiceConfig config);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    using Reply = std::function<void(Response)>;
    void Handle(const Request& request, Reply done);
    // The same, waiting for the answer (tests, the fuzz target).
    Response HandleNow(const Request& request);

    Metrics& GetMetrics() { return metrics_; }
    size_t QueuedRuns() const { return workers_.Queued(); }

private:
    struct Call;  // one request on its way: its route, player, timing

    void Route(Call& call);
    void Answer(Call& call, Response response);
    bool Authenticate(Call& call);
    bool Allowed(Call& call, RateLimit& limit, const std::string& key);
    Millis Now() const;
    void Cors(const Request& request, Response& response) const;

    // Players.
    void CreatePlayer(Call& call);
    void Me(Call& call);
    void RenameMe(Call& call);
    // Runs.
    void IssueTicket(Call& call);
    void PostRun(Call& call);
    void VerifyAndPost(Call& call, std::string bytes, Ticket ticket);
    void RunRecordBytes(Call& call, int64_t run);
    // Boards, achievements, progress, transfer codes.
    void Leaderboard(Call& call, int level);
    void ListAchievements(Call& call);
    void UnlockAchievement(Call& call, const std::string& name);
    void ReadProgress(Call& call);
    void WriteProgress(Call& call);
    void ReadSetAside(Call& call);
    void IssueTransferCode(Call& call);
    void ClaimTransferCode(Call& call);

    std::optional<int64_t> CheckedSecret(int64_t player, const std::string& secret);
    Response RunPosted(const PostOutcome& outcome, int status);

    Store& store_;
    ServiceConfig config_;
    Digester digester_;
    Boards boards_;
    Metrics metrics_;
    RateLimit perAddress_;
    RateLimit newPlayers_;
    RateLimit perPlayer_{10.0, 40.0};
    RateLimit runs_{2.0, 10.0};
    RateLimit claims_{0.1, 5.0};  // transfer-code guesses, per address
    // Secrets already checked against their slow hash, by their keyed digest: a player's next
    // calls cost a digest, not an Argon2 round.
    std::mutex checkedMutex_;
    std::unordered_map<int64_t, std::vector<std::string>> checked_;
    WorkerPool workers_;
};

}  // namespace server
