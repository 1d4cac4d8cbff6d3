// The services' core: a request's route, its player, its limits, its answer; and the players'
// routes.
#include "server/api/service.h"

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>

#include "server/api/call.h"
#include "server/api/names.h"

namespace server {

using nlohmann::json;

// Members are built in the header's order, not this list's: config_ must precede digester_ and the
// limits that read it. workers_ is declared last and so destroyed first. Its destructor finishes
// the queued runs, which still use the store, the boards and the metrics.
Service::Service(Store& store, ServiceConfig config)
    : store_(store),
      config_(std::move(config)),
      digester_(config_.keyHex),
      boards_(store),
      perAddress_(config_.addressLimit, config_.addressLimit * 2.0),
      newPlayers_(config_.newPlayersLimit, config_.newPlayersLimit * 10.0),
      workers_(config_.verifyThreads) {
    metrics_.SetQueue([this] { return workers_.Queued(); });
    BestsWatch watch;
    watch.raised = [this](int level, const std::string& period, const BoardEntry& e) {
        boards_.Raised(level, period, e);
    };
    watch.resync = [this] { boards_.Forget(); };
    store_.WatchBests(std::move(watch));
}

// The store's listener calls into the boards: it stops before they go.
Service::~Service() { store_.StopWatching(); }

Millis Service::Now() const {
    // Ticket ages, weeks and rate limits all read this clock, so a test can move them together
    // through config_.now. Request timing uses the steady clock instead.
    if (config_.now) return config_.now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Blocks until the reply comes, which for a run may be from a worker. Calling it inside a worker's
// job could wait on a queue that this very job holds up.
Response Service::HandleNow(const Request& request) {
    std::promise<Response> answer;
    std::future<Response> got = answer.get_future();
    Handle(request, [&answer](Response r) { answer.set_value(std::move(r)); });
    return got.get();
}

void Service::Handle(const Request& request, Reply done) {
    auto call = std::make_shared<Call>(request, std::move(done));
    // The peer is settled before the limit below uses it as a key. Otherwise the clients behind
    // one proxy would share a single allowance.
    call->request.peer = ClientAddress(request, config_.proxies);
    call->started = std::chrono::steady_clock::now();
    // The call owns itself from here until Answer lets go, so it outlives this function when a
    // worker replies later. Each path must therefore end in Answer, or the call is never freed.
    call->self = call;
    if (!Allowed(*call, perAddress_, call->request.peer)) return;
    // Browsers send a preflight without credentials, so it is answered here and never reaches
    // Route. The origin header it also needs is added by Cors inside Answer.
    if (request.method == "OPTIONS") {
        call->route = "preflight";
        Response r;
        r.status = 204;
        // An empty type makes the HTTP layer leave Content-Type out, as a 204 has no body.
        r.contentType.clear();
        r.headers.push_back({"Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS"});
        r.headers.push_back({"Access-Control-Allow-Headers", "Authorization, Content-Type"});
        r.headers.push_back({"Access-Control-Max-Age", "600"});
        return Answer(*call, std::move(r));
    }
    Route(*call);
}

void Service::Answer(Call& call, Response response) {
    Cors(call.request, response);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - call.started).count();
    // A call turned away before its route was named, as by the address limit, is counted under
    // "unknown".
    metrics_.Request(call.request.method, call.route.empty() ? "unknown" : call.route,
                     response.status, seconds);
    // Moved out first, because the call may be destroyed on the next line. Nothing after that may
    // touch it.
    Reply done = std::move(call.done);
    call.self.reset();  // the call may go once it is answered
    if (done) done(std::move(response));
}

void Service::Cors(const Request& request, Response& response) const {
    const std::string origin = request.Header("origin");
    if (origin.empty()) return;
    for (const std::string& allowed : config_.corsOrigins) {
        if (allowed == origin) {
            response.headers.push_back({"Access-Control-Allow-Origin", origin});
            // The answer differs by origin, so a cache must not hand one origin's copy to another.
            response.headers.push_back({"Vary", "Origin"});
            return;
        }
    }
}

// On false the 429 has already been sent, and the caller must return without answering again.
bool Service::Allowed(Call& call, RateLimit& limit, const std::string& key) {
    if (limit.Take(key, Now())) return true;
    Response r = Error(429, "too many requests; try again in a moment");
    r.headers.push_back({"Retry-After", "1"});
    Answer(call, std::move(r));
    return false;
}

// --- Players ------------------------------------------------------------------------------

std::optional<int64_t> Service::CheckedSecret(int64_t player, const std::string& secret) {
    // The id is part of the digested text, so a digest remembered for one player cannot stand for
    // the same secret under another id.
    const std::string digest = digester_.Digest(std::to_string(player) + ":" + secret);
    {
        // The lock covers the lookup alone. Holding it through the slow hash below would make
        // other players' calls queue behind one Argon2 round.
        std::lock_guard<std::mutex> lock(checkedMutex_);
        auto it = checked_.find(player);
        if (it != checked_.end()) {
            for (const std::string& d : it->second) {
                if (d == digest) return player;
            }
        }
    }
    for (const std::string& hash : store_.SecretHashes(player)) {
        if (!SecretMatches(hash, secret)) continue;
        std::lock_guard<std::mutex> lock(checkedMutex_);
        // Forgetting costs the dropped players one slow check each on their next call. Failed
        // secrets are not remembered, so they pay the full cost each time.
        if (checked_.size() > 200'000) checked_.clear();  // a bound, not a policy
        checked_[player].push_back(digest);
        return player;
    }
    return std::nullopt;
}

bool Service::Authenticate(Call& call) {
    const std::string header = call.request.Header("authorization");
    const std::string prefix = "Bearer ";
    const size_t colon = header.find(':');
    std::optional<int64_t> player;
    // In "Bearer 42:abc" the prefix takes 7 characters and the colon is at 9, so the id is "42"
    // and the secret "abc". The prefix holds no colon, so once it has matched, the length colon -
    // 7 cannot go below zero.
    if (header.rfind(prefix, 0) == 0 && colon != std::string::npos) {
        const std::optional<int64_t> id =
            PositiveNumber(header.substr(prefix.size(), colon - prefix.size()));
        if (id) player = CheckedSecret(*id, header.substr(colon + 1));
    }
    if (!player) {
        Response r =
            Error(401, "a player's id and secret are needed: Authorization: Bearer ID:SECRET");
        r.headers.push_back({"WWW-Authenticate", "Bearer"});
        Answer(call, std::move(r));
        return false;
    }
    call.player = *player;
    // The player's allowance is spent only after the secret is proven, so calls with a wrong
    // secret cannot use it up.
    return Allowed(call, perPlayer_, "player:" + std::to_string(*player));
}

void Service::CreatePlayer(Call& call) {
    if (!Allowed(call, newPlayers_, call.request.peer)) return;
    const std::string secret = RandomHex(32);
    const std::string name = FriendlyName(RandomU64());
    // The store gets just the hash, so the secret in this answer cannot be read back later. A
    // failed hash skips the store and shares the 503 with a failed insert through id 0.
    const std::string hash = HashSecret(secret, config_.secretCost);
    const int64_t id = hash.empty() ? 0 : store_.CreatePlayer(name, hash, Now());
    if (id == 0) return Answer(call, Error(503, "the player could not be stored; try again"));
    Answer(call, Json(201, {{"id", std::to_string(id)}, {"secret", secret}, {"name", name}}));
}

void Service::Me(Call& call) {
    const std::optional<Player> p = store_.FindPlayer(call.player);
    if (!p) return Answer(call, Error(404, "no such player"));
    Answer(call, Json(200, {{"id", std::to_string(p->id)}, {"name", p->name}}));
}

void Service::RenameMe(Call& call) {
    const json body = json::parse(call.request.body, nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
        return Answer(call, Error(400, "the body is {\"name\": \"...\"}"));
    const std::string name = body["name"].get<std::string>();
    // The name is judged before Rename is called, so a refused name takes nothing from the day's
    // renames.
    if (const std::optional<std::string> refused = NameRefusal(name))
        return Answer(call, Error(400, *refused));
    if (store_.Rename(call.player, name, Now(), config_.renamesPerDay) == RenameStatus::TooMany) {
        return Answer(
            call, Error(429, "only " + std::to_string(config_.renamesPerDay) + " renames a day"));
    }
    Answer(call, Json(200, {{"name", name}}));
}

}  // namespace server
