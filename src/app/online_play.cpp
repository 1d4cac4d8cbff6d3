// Carrying a run's ticket from the provider to the recorder, and its record back.
#include "app/online_play.h"

#include <chrono>
#include <thread>

#include "platform/log.h"
#include "platform/run_record.h"

namespace ivorela {

namespace {

// The function-local static is built on the first call, so a client can be registered however
// early. Returning a reference lets UseHttpClients assign the same object that MakeHttpClient
// reads.
std::function<std::unique_ptr<engine::HttpClient>()>& Maker() {
    static std::function<std::unique_ptr<engine::HttpClient>()> make;
    return make;
}

}  // namespace

std::unique_ptr<engine::HttpClient> MakeHttpClient() {
    return Maker() ? Maker()() : BuiltInHttpClient();
}

void UseHttpClients(std::function<std::unique_ptr<engine::HttpClient>()> make) {
    Maker() = std::move(make);
}

// The test is whether the option was given, not what it says, so an empty --online still overrides
// the setting.
std::string ServerUrlFor(const Options& options, const engine::Settings& settings) {
    return options.online ? *options.online : settings.serverUrl;
}

OnlinePlay::OnlinePlay(engine::RunRecorder& recorder, engine::OnlineServices& online)
    : recorder_(recorder), online_(online) {
    recorder_.beforeRun = [this] { Begins(); };
    // The capture moves out the handler already installed before the assignment replaces it, so
    // that handler still sees each record, ahead of Ended.
    recorder_.onRecord = [this,
                          kept = std::move(recorder_.onRecord)](const engine::RunRecord& record) {
        if (kept) kept(record);
        Ended(record);
    };
}

OnlinePlay::~OnlinePlay() { recorder_.beforeRun = nullptr; }

void OnlinePlay::Begins() {
    // With no ticket in hand the recorder's seeds are left alone, and the empty ticket_ later
    // makes Ended return without posting.
    ticket_ = online_.TakeTicket();
    if (ticket_) recorder_.SeedNextRun(ticket_->engineSeed, ticket_->gameSeed);
}

void OnlinePlay::Ended(const engine::RunRecord& record) {
    // The boards open on the level the player has just played.
    if (engine::OnlineBoards* boards = online_.Boards()) boards->ShowLevel(record.start.level);
    std::optional<engine::OnlineTicket> ticket = std::move(ticket_);
    // Moving from an optional leaves it holding a value; without the reset Ticketed() would stay
    // true after the run.
    ticket_.reset();
    if (!ticket) return;
    if (!record.finished) {
        engine::Log("online: the run was cut short; its ticket goes unused");
        ++cutShort_;
        return;
    }
    online_.PostRun(ticket->id, record.start.level, engine::EncodeRunRecord(record));
    ++queued_;
}

OnlineDemo::OnlineDemo(engine::OnlineServices& online) : online_(online) {
    // Each answer overwrites the last of its kind, so WaitForAnswer reports the latest one.
    online_.onPosted = [this](const engine::PostedRun& p) { posted_ = p; };
    online_.onRefused = [this](const std::string& what, const std::string& reason) {
        refused_ = what + ": " + reason;
    };
}

// Tests `done` before the deadline, so a condition that already holds succeeds even with zero
// seconds. Each pass hands Network the real time since the previous pass, about 0.005 after a 5 ms
// sleep, which keeps its clock in step with the wait.
template <class F>
bool OnlineDemo::WaitUntil(F&& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto last = std::chrono::steady_clock::now();
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return false;
        online_.Network(std::chrono::duration<double>(now - last).count());
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool OnlineDemo::WaitForTicket(double seconds) {
    return WaitUntil([this] { return online_.TicketsInHand() > 0; }, seconds);
}

std::pair<std::string, int> OnlineDemo::WaitForAnswer(const OnlinePlay& play, double seconds) {
    // Nothing queued means no answer can come, so it returns at once; a cut-short run is reported
    // only in this case.
    if (play.Queued() == 0) {
        if (play.CutShort() > 0)
            return {"online: not posted: the run did not reach its result screen", 5};
        return {"online: not posted: the run was played without a ticket", 4};
    }
    if (!WaitUntil([this] { return online_.Waiting() == 0; }, seconds)) {
        return {
            "online: not posted yet: the server cannot be reached; the run waits in the "
            "services' record",
            4};
    }
    // An empty queue doesn't tell how the run fared. A refusal is looked at first and wins over a
    // posted run.
    if (!refused_.empty()) return {"online: refused " + refused_, 3};
    if (!posted_) return {"online: not posted", 3};
    auto number = [](const std::optional<int64_t>& n) {
        return n ? std::to_string(*n) : std::string("none");
    };
    // The rank is the player's place on the board, which their best run holds.
    return {"online: posted, score " + std::to_string(posted_->score) + "; " +
                online_.PlayerName() + " ranks " + number(posted_->rank) + " on level " +
                std::to_string(posted_->level) + " (" + number(posted_->weekRank) + " this week)",
            0};
}

}  // namespace ivorela
