// The game online: the server's address, the online provider built around the local one when
// there is a server to talk to, and each run's ticket and record carried between the run's
// recorder and that provider.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/options.h"
#include "backends/online/online_services.h"
#include "platform/http_client.h"
#include "platform/run_tape.h"
#include "platform/settings.h"

namespace ivorela {

// --online, else the build's setting; empty for none.
std::string ServerUrlFor(const Options& options, const engine::Settings& settings);

// This platform's HTTP client; null where the build has none. A program with a client of its
// own (the page's fetch) says so before the game is set up.
std::unique_ptr<engine::HttpClient> MakeHttpClient();
void UseHttpClients(std::function<std::unique_ptr<engine::HttpClient>()> make);
// The build's own client (http_client_desktop.cpp, or none: http_client_none.cpp).
std::unique_ptr<engine::HttpClient> BuiltInHttpClient();

// Each run the recorder records starts from a ticket in hand when there is one, and is posted
// with it when it finishes; a run without a ticket stands on the player's own best alone.
class OnlinePlay {
public:
    OnlinePlay(engine::RunRecorder& recorder, engine::OnlineServices& online);
    ~OnlinePlay();
    OnlinePlay(const OnlinePlay&) = delete;
    OnlinePlay& operator=(const OnlinePlay&) = delete;

    // The run in progress was started from a ticket.
    bool Ticketed() const { return ticket_.has_value(); }
    // Runs queued for the server, and ticketed runs that ended before their result screen.
    int Queued() const { return queued_; }
    int CutShort() const { return cutShort_; }

private:
    void Begins();
    void Ended(const engine::RunRecord& record);

    engine::RunRecorder& recorder_;
    engine::OnlineServices& online_;
    std::optional<engine::OnlineTicket> ticket_;
    int queued_ = 0;
    int cutShort_ = 0;
};

// The demo as a player of the server: a ticket before the run, and the run's answer after it.
class OnlineDemo {
public:
    explicit OnlineDemo(engine::OnlineServices& online);
    // Waits (up to `seconds` of real time) for a ticket in hand; false when none came.
    bool WaitForTicket(double seconds);
    // Waits for the queue to empty; the line to print of the run's answer, and the status the
    // demo ends with: 0 posted, 3 refused, 4 the server could not be reached in time (or gave
    // no ticket), 5 the run did not finish within its frames.
    std::pair<std::string, int> WaitForAnswer(const OnlinePlay& play, double seconds);

private:
    template <class F>
    bool WaitUntil(F&& done, double seconds);

    engine::OnlineServices& online_;
    std::optional<engine::PostedRun> posted_;
    std::string refused_;
};

}  // namespace ivorela
