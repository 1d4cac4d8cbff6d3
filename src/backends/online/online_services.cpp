// The online provider's side of things: the game's calls go to the local provider as they are;
// the account, the tickets and the queued reports go to the server one request at a time.
#include "backends/online/online_services.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/datetime.h"
#include "platform/log.h"
#include "platform/run_shelf.h"

namespace engine {
namespace {

using nlohmann::json;

// Key() puts the server's address in front of these names before they reach the record. A changed
// string here makes stored players unreadable, and KnowsPlayer would then have Pump create a new
// one.
constexpr const char* kIdKey = "id";
constexpr const char* kSecretKey = "secret";
constexpr const char* kNameKey = "name";
constexpr const char* kTicketsKey = "tickets";
// Pump fetches one ticket per request until this many are stored, and Settled waits for the same
// count.
constexpr size_t kTicketsInHand = 3;
constexpr double kLongestBackoff = 60.0;
constexpr int64_t kTicketMarginMs = 60'000;  // a ticket this close to its end is not played

std::string TrimmedUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// "2027-01-08T09:00:00Z" as Unix milliseconds; none for anything else.
std::optional<int64_t> MillisOfIso(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char z = 0;
    // The length test turns away text that goes on after the "Z", which sscanf would not report.
    // The count of 7 makes sure that each field was filled.
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 ||
        z != 'Z')
        return std::nullopt;
    const std::optional<DateTime> at = DateTime::FromParts(y, mo, d, h, mi, s);
    if (!at) return std::nullopt;
    // Both times are counted from DateTime's own starting point, so taking 1970 away gives Unix
    // time whatever that point is. "1970-01-02T00:00:00Z" comes out as 86,400 s, so 86,400,000 ms.
    static const int64_t unixEpoch = DateTime::FromParts(1970, 1, 1)->SecondsSinceEpoch();
    return (at->SecondsSinceEpoch() - unixEpoch) * 1000;
}

// A path's segment with everything but letters, digits and "-._~" percent-encoded.
std::string Escaped(const std::string& segment) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned because std::isalnum must not get a negative value, and
    // because the shift below must give an index from 0 to 15. A "/" (0x2F) becomes "%2F" and so
    // cannot split the segment; a letter of several UTF-8 bytes is encoded byte by byte.
    for (unsigned char c : segment) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Takes the best text there is: the client's own error when no answer came, then the "error"
// string of a JSON body, then the bare status. With exceptions off, a body that does not parse
// gives a value that is no object, so it falls through to the status.
std::string ErrorOf(const HttpResponse& r) {
    if (r.status == 0) return r.error;
    const json body = json::parse(r.body, nullptr, false);
    if (body.is_object() && body.value("error", json()).is_string()) return body["error"];
    return "the server answered " + std::to_string(r.status);
}

// An answer that says the report itself is wrong, so sending it again cannot help.
bool Refusal(int status) {
    // 401 is about the player and leads to Forget; 408 and 429 may pass with time. So 404 and 422
    // are refusals, while 429 and 500 keep the report for another try.
    return status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
}

// A seed as the server writes it: a decimal number in a string.
std::optional<uint64_t> SeedOf(const json& j) {
    if (!j.is_string()) return std::nullopt;
    const std::string& text = j.get_ref<const std::string&>();
    uint64_t value = 0;
    // The number must fill the whole text: "12x" stops early and gives none, and a value above 64
    // bits comes back as an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::optional<int64_t> NumberOf(const json& j, const char* key) {
    // The key is looked for first, since reading a missing key of a const JSON object is
    // undefined. A null, a fraction or a string gives none.
    if (!j.contains(key) || !j[key].is_number_integer()) return std::nullopt;
    return j[key].get<int64_t>();
}

}  // namespace

// A request of the screens', waiting for its turn.
struct OnlineServices::Errand {
    HttpRequest request;
    std::function<void(const HttpResponse&)> done;
    // Held back by NextAsked until Ready(); the others may go before there is a player.
    bool asPlayer = false;
};

// The initialisers run in the order the header declares the members, and they need it: record_
// refers into local_, and queue_ uses record_ and url_. The queue's prefix has the form Key()
// builds, so its entries are kept per server too.
OnlineServices::OnlineServices(std::unique_ptr<LocalServices> local,
                               std::unique_ptr<HttpClient> http, std::string serverUrl,
                               std::function<int64_t()> nowMs)
    : local_(std::move(local)),
      http_(std::move(http)),
      url_(TrimmedUrl(std::move(serverUrl))),
      nowMs_(std::move(nowMs)),
      record_(local_->Record()),
      queue_(record_, "online." + url_ + ".") {
    // Without a server boards_ and account_ stay null, so whatever uses them tests for that or for
    // the server first. The local provider works on alone.
    if (url_.empty() || !http_) {
        link_ = OnlineLink::Offline;
        return;
    }
    boards_ = std::make_unique<OnlineBoards>(*this);
    local_->SetBoardScreen(boards_.get());
    account_ = std::make_unique<OnlineAccount>(*this);
}

OnlineServices::~OnlineServices() {
    // The screen points at boards_, which is destroyed before local_ is, so it is taken away
    // first.
    local_->SetBoardScreen(nullptr);
    // Answers call back into this object, and the members declared after http_ would otherwise be
    // destroyed while an answer could still come.
    http_.reset();  // no answer comes after this
    record_.Save();
}

// --- The contract, as the local provider has it ------------------------------------------

void OnlineServices::Attach(ServicesEvents& events) {
    ServicesProvider::Attach(events);
    local_->Attach(events);  // the game's events are the local provider's
}

void OnlineServices::Start() { local_->Start(); }

bool OnlineServices::IsRewardedAdReady(std::string_view network, std::string_view placement) const {
    return local_->IsRewardedAdReady(network, placement);
}

void OnlineServices::ShowRewardedAd(std::string_view network, std::string_view placement) {
    local_->ShowRewardedAd(network, placement);
}

void OnlineServices::LoadRewardedAd() { local_->LoadRewardedAd(); }

// This is the local sign-in and says nothing of the server's player; Ready() tells that.
bool OnlineServices::IsSignedIn() const { return local_->IsSignedIn(); }

void OnlineServices::SignIn() { local_->SignIn(); }

void OnlineServices::UnlockAchievement(const std::string& name, const std::string& id) {
    local_->UnlockAchievement(name, id);
    // Queued once: the "sent." mark is set when the server has accepted it, and until then Queues
    // finds it, even while its request is out, because a report leaves the queue only after its
    // answer.
    if (!local_->IsSignedIn() || record_.GetInt(Key("sent." + name)) == 1 ||
        queue_.Queues("achievement", name))
        return;
    QueuedReport r;
    r.kind = "achievement";
    r.name = name;
    queue_.Add(std::move(r));
}

void OnlineServices::ReportScore(int64_t score, const std::string& leaderboard,
                                 const std::string& id, std::function<void(bool)> done) {
    // The score goes to the server in its run's record (PostRun), which proves it.
    local_->ReportScore(score, leaderboard, id, std::move(done));
}

void OnlineServices::ShowLeaderboardScreen() { local_->ShowLeaderboardScreen(); }

void OnlineServices::ShowAchievementScreen() { local_->ShowAchievementScreen(); }

void OnlineServices::ShowToast(std::string text, ToastLength length) {
    local_->ShowToast(std::move(text), length);
}

void OnlineServices::ShowAlert(std::string title, std::string message, std::string button0,
                               std::string button1, std::function<void(int)> onButton) {
    local_->ShowAlert(std::move(title), std::move(message), std::move(button0), std::move(button1),
                      std::move(onButton));
}

Picture OnlineServices::CaptureScreen() { return local_->CaptureScreen(); }

void OnlineServices::ShareImage(const Picture& picture, const std::string& fileName,
                                const std::string& message, const std::string& subject) {
    local_->ShareImage(picture, fileName, message, subject);
}

void OnlineServices::RequestStoreReview() { local_->RequestStoreReview(); }

void OnlineServices::Advance(double realSeconds) {
    local_->Advance(realSeconds);
    Network(realSeconds);
}

void OnlineServices::Network(double realSeconds) {
    if (url_.empty() || !http_) return;
    // Polled before Pump, so that an answer delivered here clears busy_ and the next request can
    // go out in the same call.
    http_->Poll();
    if (retryIn_ > 0.0) retryIn_ -= realSeconds;
    account_->Step(realSeconds);
    Pump();
}

void OnlineServices::BackUpProgress(PrefStore& progress) {
    if (account_) account_->BackUp(progress);
}

void OnlineServices::BecomePlayer(const std::string& id, const std::string& secret,
                                  const std::string& name) {
    // The tickets were the other player's; the reports queued stay, to go out as this one's.
    record_.DeleteKey(Key(kTicketsKey));
    record_.SetString(Key(kIdKey), id);
    record_.SetString(Key(kSecretKey), secret);
    record_.SetString(Key(kNameKey), name);
    record_.Save();
    // The id and secret count as known to the server, so Pump skips CheckPlayer. Should the server
    // answer 401 later, Forget still follows.
    checked_ = true;
    Log("online: this device plays as " + name + " now");
}

void OnlineServices::Renamed(const std::string& name) {
    record_.SetString(Key(kNameKey), name);
    record_.Save();
    Log("online: the player is called " + name + " now");
}

bool OnlineServices::Capturing() const { return local_->Capturing(); }

void OnlineServices::OnPointer(const PointerEvent& event) { local_->OnPointer(event); }

void OnlineServices::OnBack() { local_->OnBack(); }

// --- The online side ---------------------------------------------------------------------

std::string OnlineServices::PlayerId() const { return record_.GetString(Key(kIdKey)); }

std::string OnlineServices::PlayerName() const { return record_.GetString(Key(kNameKey)); }

std::optional<OnlineTicket> OnlineServices::TakeTicket() {
    std::vector<OnlineTicket> tickets = Tickets();
    const int64_t now = Now();
    tickets.erase(std::remove_if(tickets.begin(), tickets.end(),
                                 [now](const OnlineTicket& t) {
                                     // With the margin of 60,000 ms, a ticket that ends at
                                     // 1,000,000 is dropped from 940,000 on.
                                     return t.expiresMs - kTicketMarginMs <= now;
                                 }),
                  tickets.end());
    std::optional<OnlineTicket> taken;
    if (!tickets.empty()) {
        taken = tickets.front();
        tickets.erase(tickets.begin());
    }
    // Saved before the ticket is handed out, so a kill during the run cannot bring the same
    // one-use ticket back. The shorter list also makes Pump fetch a replacement.
    KeepTickets(tickets);
    return taken;
}

size_t OnlineServices::TicketsInHand() const { return Tickets().size(); }

// Sends nothing itself: the run leaves when Pump reaches SendHead and the reports queued before it
// are answered.
void OnlineServices::PostRun(const std::string& ticket, int level, const std::string& recordBytes) {
    QueuedReport r;
    r.kind = "run";
    r.ticket = ticket;
    r.level = level;
    r.record = recordBytes;
    queue_.Add(std::move(r));
}

bool OnlineServices::Settled() const {
    if (url_.empty() || !http_) return true;
    if (busy_ || !asked_.empty() || !account_->Settled()) return false;
    // Mirrors the steps of Pump: whatever it would still do must make this false, so change the
    // two together. A pending retry counts as settled, or a caller that waits would hang while the
    // server is away.
    return retryIn_ > 0.0 || (checked_ && queue_.Size() == 0 && TicketsInHand() >= kTicketsInHand);
}

void OnlineServices::Ask(std::string method, std::string path, std::string body,
                         std::function<void(const HttpResponse&)> done, bool asPlayer) {
    auto errand = std::make_unique<Errand>();
    errand->asPlayer = asPlayer;
    errand->request.method = std::move(method);
    // The address has lost its closing slash, so the path must begin with one.
    errand->request.url = url_ + path;
    errand->request.body = std::move(body);
    errand->done = std::move(done);
    // Here `done` runs before Ask returns, so a caller must have its state ready by then.
    if (url_.empty() || !http_) {
        HttpResponse none;
        none.error = "there is no server to ask";
        errand->done(none);
        return;
    }
    asked_.push_back(std::move(errand));
}

// --- Talking to the server ---------------------------------------------------------------

void OnlineServices::Pump() {
    if (busy_) return;
    // What the player asks for goes first, and at once: the screen waits for it.
    if (const std::optional<size_t> errand = NextAsked()) return SendAsked(*errand);
    // Backoff holds only the steps below, which the player did not ask for.
    if (retryIn_ > 0.0) return;
    // Each step needs the ones before it: a check needs an id and secret, and reports and tickets
    // go out only as a player the server has confirmed. One request starts per call, and the next
    // step waits for its answer.
    if (!KnowsPlayer()) return CreatePlayer();
    if (!checked_) return CheckPlayer();
    if (queue_.Size() > 0) return SendHead();
    if (TicketsInHand() < kTicketsInHand) FetchTicket();
}

void OnlineServices::Send(HttpRequest request, std::function<void(const HttpResponse&)> done) {
    // All requests pass through here, so busy_ keeps them to one at a time. It is set before the
    // client gets the request and cleared before `done` runs, so `done` sees the link as free.
    busy_ = true;
    request.headers.push_back({"Accept", "application/json"});
    if (!request.body.empty()) request.headers.push_back({"Content-Type", "application/json"});
    http_->Send(std::move(request), [this, done = std::move(done)](HttpResponse r) {
        busy_ = false;
        done(r);
    });
}

// The next failure starts again from a wait of one second. A wait already running is left to run
// out, as when an errand is answered in the middle of it.
void OnlineServices::Answered() {
    link_ = OnlineLink::Online;
    backoff_ = 0.0;
}

void OnlineServices::Failed(const HttpResponse& r) {
    // A proxy in front that cannot reach the server says so with 502 to 504.
    if (r.status == 0 || (r.status >= 502 && r.status <= 504)) {
        // Logged only on the change to Offline, so a long outage gives one line and not one per
        // try.
        if (link_ != OnlineLink::Offline)
            Log("online: the server cannot be reached: " + ErrorOf(r));
        link_ = OnlineLink::Offline;
    } else {
        link_ = OnlineLink::Online;  // it answered, only not yet
    }
    // From 0 the waits are 1, 2, 4, 8, 16 and 32 seconds, then 60 for as long as it keeps failing,
    // since 64 is cut to the limit.
    backoff_ = std::clamp(backoff_ * 2.0, 1.0, kLongestBackoff);
    retryIn_ = backoff_;
}

bool OnlineServices::KnowsPlayer() const {
    // Both halves are needed, as Auth joins them into one credential.
    return !record_.GetString(Key(kIdKey)).empty() && !record_.GetString(Key(kSecretKey)).empty();
}

std::string OnlineServices::Auth() const {
    return "Bearer " + record_.GetString(Key(kIdKey)) + ":" + record_.GetString(Key(kSecretKey));
}

void OnlineServices::CreatePlayer() {
    HttpRequest r;
    r.method = "POST";
    r.url = url_ + "/v1/players";
    Send(std::move(r), [this](const HttpResponse& answer) {
        const json body = json::parse(answer.body, nullptr, false);
        // The object test must come before the lookups, because value() throws on anything else. A
        // missing key yields null, which is no string, and so counts as a failure to retry.
        if (answer.status != 201 || !body.is_object() || !body.value("id", json()).is_string() ||
            !body.value("secret", json()).is_string())
            return Failed(answer);
        record_.SetString(Key(kIdKey), body["id"].get<std::string>());
        record_.SetString(Key(kSecretKey), body["secret"].get<std::string>());
        record_.SetString(Key(kNameKey), body.value("name", ""));
        // Saved at once: the secret comes with this answer, and a kill before the save would make
        // the next start create another player.
        record_.Save();
        checked_ = true;
        Log("online: a new player on the server, " + PlayerName());
        Answered();
    });
}

// Runs once per start, since checked_ is not stored. Until it succeeds, no report or ticket
// request goes out.
void OnlineServices::CheckPlayer() {
    HttpRequest r;
    r.url = url_ + "/v1/players/me";
    r.headers.push_back({"Authorization", Auth()});
    Send(std::move(r), [this](const HttpResponse& answer) {
        if (answer.status == 401) return Forget();
        const json body = json::parse(answer.body, nullptr, false);
        if (answer.status != 200 || !body.is_object()) return Failed(answer);
        if (body.value("name", json()).is_string())
            record_.SetString(Key(kNameKey), body["name"].get<std::string>());
        checked_ = true;
        Log("online: signed in on the server as " + PlayerName());
        Answered();
    });
}

void OnlineServices::Forget() {
    Log("online: the server does not know this player; a new one is made");
    // With the id and secret gone, KnowsPlayer is false and a later Pump creates a player. The
    // tickets go with the player they were given to; the queued reports stay and go out under the
    // new one.
    for (const char* key : {kIdKey, kSecretKey, kNameKey, kTicketsKey}) record_.DeleteKey(Key(key));
    record_.Save();
    checked_ = false;
}

void OnlineServices::FetchTicket() {
    HttpRequest r;
    r.method = "POST";
    r.url = url_ + "/v1/runs/tickets";
    r.headers.push_back({"Authorization", Auth()});
    Send(std::move(r), [this](const HttpResponse& answer) {
        if (answer.status == 401) return Forget();
        const json body = json::parse(answer.body, nullptr, false);
        // The order of the tests matters: the size is read only once "seeds" is known to be an
        // array. The two seeds are told apart by position, the engine's first and the game's
        // second.
        const bool good = answer.status == 201 && body.is_object() &&
                          body.value("ticket", json()).is_string() &&
                          body.value("seeds", json()).is_array() && body["seeds"].size() == 2 &&
                          body.value("expires", json()).is_string();
        if (!good) return Failed(answer);
        OnlineTicket t;
        t.id = body["ticket"];
        const std::optional<uint64_t> engineSeed = SeedOf(body["seeds"][0]);
        const std::optional<uint64_t> gameSeed = SeedOf(body["seeds"][1]);
        if (!engineSeed || !gameSeed) return Failed(answer);
        t.engineSeed = *engineSeed;
        t.gameSeed = *gameSeed;
        // An end that cannot be read becomes 0, which TakeTicket treats as run out.
        t.expiresMs = MillisOfIso(body["expires"]).value_or(0);
        // Read again now and not before the request, since TakeTicket may have removed a ticket
        // while the answer was on its way.
        std::vector<OnlineTicket> tickets = Tickets();
        tickets.push_back(t);
        KeepTickets(tickets);
        Answered();
    });
}

void OnlineServices::SendHead() {
    const std::optional<QueuedReport> head = queue_.Head();
    // A damaged report has been dropped by Head, so the next Pump tries the one behind it.
    if (!head) return;
    HttpRequest r;
    r.headers.push_back({"Authorization", Auth()});
    if (head->kind == "run") {
        r.method = "POST";
        r.url = url_ + "/v1/runs";
        // The record is raw bytes, and dump() throws on a string that is not valid UTF-8, hence
        // Base64.
        r.body = json{{"ticket", head->ticket}, {"record", ToBase64(head->record)}}.dump();
    } else {
        r.method = "PUT";
        r.url = url_ + "/v1/achievements/" + Escaped(head->name);
    }
    // The report stays in the queue while its request is out, so a kill or a lost answer means it
    // is sent again. The callback keeps its own copy for the log and the events.
    Send(std::move(r),
         [this, head = *head](const HttpResponse& answer) { HeadAnswered(head, answer); });
}

void OnlineServices::HeadAnswered(const QueuedReport& head, const HttpResponse& r) {
    if (r.status == 401) return Forget();
    // A report has three ways to end: 200 or 201 accepts it, a refusal such as 422 drops it, and
    // anything else, such as 500 or no answer, leaves it at the head for a retry. After a 401 it
    // stays too, for the next player.
    if (r.status != 200 && r.status != 201 && !Refusal(r.status)) return Failed(r);
    Answered();
    // The head is still the report this answer is for, since busy_ keeps a second SendHead from
    // running meanwhile. It is dropped before the callbacks, so Waiting() no longer counts it
    // there.
    queue_.DropHead();
    const std::string what = head.kind == "run" ? "the run of level " + std::to_string(head.level)
                                                : "the achievement " + head.name;
    if (Refusal(r.status)) {
        Log("online: the server refused " + what + ": " + ErrorOf(r));
        if (onRefused) onRefused(what, ErrorOf(r));
        return;
    }
    if (head.kind != "run") {
        // UnlockAchievement reads this mark, so later unlocks of the same name are not queued
        // again.
        record_.SetInt(Key("sent." + head.name), 1);
        record_.Save();
        return;
    }
    const json body = json::parse(r.body, nullptr, false);
    PostedRun posted;
    posted.level = head.level;
    // The status alone makes the run posted. A body that is no object still reaches onPosted, with
    // score 0 and no ranks.
    if (body.is_object()) {
        posted.run = body.value("run", "");
        posted.score = NumberOf(body, "score").value_or(0);
        posted.rank = NumberOf(body, "rank");
        posted.weekRank = NumberOf(body, "weekRank");
    }
    Log("online: " + what + " is posted, score " + std::to_string(posted.score));
    if (onPosted) onPosted(posted);
}

// Errands that need the player are passed over, not waited for: with one of them first and a plain
// one second, this gives 1 until Ready(). When only such errands are left it gives none, which
// lets Pump go on to make or check the player they wait for.
std::optional<size_t> OnlineServices::NextAsked() const {
    for (size_t i = 0; i < asked_.size(); ++i) {
        if (!asked_[i]->asPlayer || Ready()) return i;
    }
    return std::nullopt;
}

void OnlineServices::SendAsked(size_t at) {
    // Taken out of the list before the erase, which destroys the slot. The index is good only
    // until asked_ changes, so it must come straight from NextAsked.
    std::unique_ptr<Errand> errand = std::move(asked_[at]);
    asked_.erase(asked_.begin() + static_cast<std::ptrdiff_t>(at));
    if (KnowsPlayer()) errand->request.headers.push_back({"Authorization", Auth()});
    auto done = std::move(errand->done);
    Send(std::move(errand->request), [this, done = std::move(done)](const HttpResponse& r) {
        // An errand is sent once and its answer goes to `done` whatever the status; there is no
        // retry. Status 0 also starts the backoff, which holds the reports and tickets back.
        if (r.status == 0) {
            Failed(r);
        } else {
            Answered();
        }
        done(r);
    });
}

std::vector<OnlineTicket> OnlineServices::Tickets() const {
    std::vector<OnlineTicket> tickets;
    // A missing key reads as "[]", and text that does not parse is no array, so both give an empty
    // list and Pump fetches new tickets.
    const json list = json::parse(record_.GetString(Key(kTicketsKey), "[]"), nullptr, false);
    if (!list.is_array()) return tickets;
    for (const json& t : list) {
        if (!t.is_object() || !t.value("id", json()).is_string()) continue;
        OnlineTicket ticket;
        ticket.id = t["id"];
        ticket.engineSeed = t.value("engine", uint64_t{0});
        ticket.gameSeed = t.value("game", uint64_t{0});
        ticket.expiresMs = t.value("expires", int64_t{0});
        tickets.push_back(ticket);
    }
    return tickets;
}

// Replaces the whole stored list, so a caller reads it with Tickets, changes it and hands all of
// it back. The seeds are stored as numbers here, which this JSON library keeps exact to 64 bits.
void OnlineServices::KeepTickets(const std::vector<OnlineTicket>& tickets) {
    json list = json::array();
    for (const OnlineTicket& t : tickets) {
        list.push_back({{"id", t.id},
                        {"engine", t.engineSeed},
                        {"game", t.gameSeed},
                        {"expires", t.expiresMs}});
    }
    record_.SetString(Key(kTicketsKey), list.dump());
    record_.Save();
}

std::string OnlineServices::Key(const std::string& name) const {
    return "online." + url_ + "." + name;
}

int64_t OnlineServices::Now() const {
    if (nowMs_) return nowMs_();
    // The wall clock and not a steady one, because tickets end at a Unix time and are kept from
    // one start to the next.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace engine
