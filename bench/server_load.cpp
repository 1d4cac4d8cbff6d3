// The game services under load on loopback: a million players seeded over the 13 boards, then
// board reads (the top ten and the entries around the asking player) from many connections at
// once, with their rate and their p50 and p99; and three-minute runs verified a second by a
// server with one worker. With one server on SQLite, and with three on one PostgreSQL.
//   server_load [--players N] [--seconds S] [--postgres CONNECTION] [--processes K] [--runs R]
// prints one line of JSON with the figures (bench/figures writes them into bench/README.md).
#include <fcntl.h>
#include <libpq-fe.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>  // the asio header below uses std::exchange without including it

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "platform/log.h"
#include "platform/run_record.h"
#include "platform/run_shelf.h"
#include "platform/run_tape.h"
#include "replay/level_witness.h"
#include "server/api/secrets.h"
#include "server/store/store.h"

// POSIX has a program declare this itself. StartServer passes it on, so the servers get the
// bench's own environment.
extern char** environ;

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using nlohmann::json;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Options {
    int64_t players = 1'000'000;
    double seconds = 10.0;
    // Left empty, the PostgreSQL part is skipped and the figures have no "postgres" entry.
    std::string postgres;  // a server's connection string; a fresh database is made on it
    int processes = 3;     // on PostgreSQL
    // No option sets this one. BoardReads opens this many connections in all, shared out among the
    // servers, not this many to each.
    int connections = 32;
    int runs = 200;  // three-minute runs to verify
};

// The secret every seeded player has, from its number: the load's clients sign in as any.
std::string SecretOf(int64_t player) { return "secret-" + std::to_string(player); }

// --- Seeding -------------------------------------------------------------------------------

// Each player plays one to three levels; scores as a casual board's: most low, a few high.
struct Seeded {
    int64_t player;
    int level;
    int32_t score;
    int64_t posted;
};

// Calls `take` for each score in rising order of player. A player's levels are drawn
// independently, so the same player and level can come twice, and both seeders have to deal with
// the repeat.
template <class F>
void ForEachBest(int64_t players, F&& take) {
    // The fixed seed gives both stores the same sequence of scores for the same number of players,
    // so their figures are taken on like boards.
    std::mt19937_64 random(7);
    // The mean is 120, so about half the scores fall under 83 and fewer than one in a hundred pass
    // 600. The rare draw above 5000 is cut to 5000 below.
    std::exponential_distribution<double> score(1.0 / 120.0);
    for (int64_t p = 1; p <= players; ++p) {
        const int levels = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < levels; ++i) {
            // Braces evaluate their values from left to right, so level, score and time are drawn
            // in a set order. As arguments in parentheses the order would be the compiler's
            // choice, and the boards could differ between builds.
            take(Seeded{p, 1 + static_cast<int>(random() % 13),
                        static_cast<int32_t>(std::min(5000.0, score(random))),
                        1'700'000'000'000LL + static_cast<int64_t>(random() % 1'000'000'000)});
        }
    }
}

// Writes the rows straight into the tables with SQLite's own calls, not through the server. Column
// names and their meaning must therefore stay in step with the schema that OpenSqliteStore makes.
bool SeedSqlite(const std::string& path, int64_t players) {
    std::string error;
    if (!server::OpenSqliteStore(path, error)) return false;  // the schema
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* player = nullptr;
    sqlite3_stmt* secret = nullptr;
    sqlite3_stmt* best = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO players(id, name, created) VALUES(?, ?, 0)", -1, &player,
                       nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO secrets(player, hash) VALUES(?, ?)", -1, &secret, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT OR IGNORE INTO bests(level, period, player, score, posted, run) "
                       "VALUES(?, 'all', ?, ?, ?, ?)",
                       -1, &best, nullptr);
    int64_t run = 0;
    for (int64_t p = 1; p <= players; ++p) {
        const std::string name = "Player " + std::to_string(p);
        sqlite3_bind_int64(player, 1, p);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not
        // depend on `name`, which ends with each turn of the loop.
        sqlite3_bind_text(player, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(player);
        // A statement that has been stepped must be reset before it can be bound again for the
        // next row.
        sqlite3_reset(player);
    }
    // Only the first 20,000 players get a secret, because the load signs in as nobody beyond them:
    // BoardReads draws from 1 to 20,000, and ParseOptions keeps the number of runs within that.
    for (int64_t p = 1; p <= std::min<int64_t>(players, 20'000); ++p) {
        const std::string own = server::HashSecret(SecretOf(p), server::HashCost::Least);
        sqlite3_bind_int64(secret, 1, p);
        sqlite3_bind_text(secret, 2, own.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(secret);
        sqlite3_reset(secret);
    }
    ForEachBest(players, [&](const Seeded& s) {
        sqlite3_bind_int(best, 1, s.level);
        sqlite3_bind_int64(best, 2, s.player);
        sqlite3_bind_int(best, 3, s.score);
        sqlite3_bind_int64(best, 4, s.posted);
        // The number goes up even for a row that OR IGNORE then drops, so run numbers here can
        // have gaps. They still rise in the order of seeding.
        sqlite3_bind_int64(best, 5, ++run);
        sqlite3_step(best);
        sqlite3_reset(best);
    });
    // Statements are finalized before the close, since sqlite3_close refuses to close a connection
    // that still has some.
    sqlite3_finalize(player);
    sqlite3_finalize(secret);
    sqlite3_finalize(best);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// COPY, the fast way in: a table's rows as tab-separated lines.
bool Copy(PGconn* c, const std::string& into, const std::string& rows) {
    // After this command the connection is in copy-in mode and accepts only row data until
    // PQputCopyEnd. The rows go in as they are, so no value may hold a tab, a line break or a
    // backslash.
    PQclear(PQexec(c, ("COPY " + into + " FROM STDIN").c_str()));
    // PQputCopyData takes its length as an int, so one call's rows must stay under 2 GB. A million
    // player rows of some 25 bytes each come to about 25 MB. The null passed to PQputCopyEnd means
    // the copy ends without an error.
    const bool sent = PQputCopyData(c, rows.data(), static_cast<int>(rows.size())) == 1 &&
                      PQputCopyEnd(c, nullptr) == 1;
    // The sends only show that the data was queued. Whether the server took the rows is known from
    // this result, and libpq needs the results read until null before the connection can run
    // another command.
    PGresult* r = PQgetResult(c);
    const bool ok = sent && PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    while ((r = PQgetResult(c))) PQclear(r);
    return ok;
}

// Builds each table's rows as one text in memory and sends it with Copy. Once one copy fails, the
// later ones are skipped through `ok`, and the connection is still closed at the end.
bool SeedPostgres(const std::string& url, int64_t players) {
    std::string error;
    // Opened for the schema alone, before the plain connection below fills the tables.
    if (!server::OpenPostgresStore(url, 1, error)) {
        std::cerr << "server_load: " << error << "\n";
        return false;
    }
    PGconn* c = PQconnectdb(url.c_str());
    std::string rows;
    for (int64_t p = 1; p <= players; ++p)
        rows += std::to_string(p) + "\tPlayer " + std::to_string(p) + "\t0\n";
    bool ok = Copy(c, "players(id, name, created)", rows);
    rows.clear();
    for (int64_t p = 1; p <= std::min<int64_t>(players, 20'000); ++p)
        rows += std::to_string(p) + "\t" +
                server::HashSecret(SecretOf(p), server::HashCost::Least) + "\n";
    ok = ok && Copy(c, "secrets(player, hash)", rows);
    rows.clear();
    std::set<std::pair<int64_t, int>> seen;
    int64_t run = 0;
    ForEachBest(players, [&](const Seeded& s) {
        // COPY has no way to skip a clashing row: one duplicate key would fail the whole table.
        // Repeats are dropped here instead, the first score staying, as with OR IGNORE in
        // SeedSqlite.
        if (!seen.insert({s.player, s.level}).second) return;
        rows += std::to_string(s.level) + "\tall\t" + std::to_string(s.player) + "\t" +
                std::to_string(s.score) + "\t" + std::to_string(s.posted) + "\t" +
                std::to_string(++run) + "\n";
    });
    ok = ok && Copy(c, "bests(level, period, player, score, posted, run)", rows);
    // The ids above were given explicitly, which leaves the sequence where it was. Moving it to
    // the highest id makes the next new player get the one after, 1,000,001 after a million, and
    // not an id already in use.
    PQclear(PQexec(c, "SELECT setval('players_id_seq', (SELECT MAX(id) FROM players))"));
    PQfinish(c);
    return ok;
}

// --- Servers -------------------------------------------------------------------------------

// The connections' threads: half the cores, the rest left to the load's clients.
size_t IoThreads() { return std::max(1u, std::thread::hardware_concurrency() / 2); }

// Binding to port 0 lets the kernel choose an unused port. The acceptor closes on return, which
// leaves the number for a server to listen on.
uint16_t FreePort() {
    asio::io_context ioc;
    tcp::acceptor a(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

// Returns the server's process id, or -1 if it could not be started. It does not wait for the
// server to answer; that is WaitUntilServing's part. An empty `postgres` leaves the option out,
// and the server then works from `dir`.
pid_t StartServer(const std::string& dir, uint16_t port, const std::string& postgres, int workers) {
    // Every client is on loopback: no limit per address, as behind a proxy.
    std::vector<std::string> args = {IVORELA_SERVER_EXECUTABLE,
                                     "--data-dir",
                                     dir,
                                     "--listen",
                                     "127.0.0.1:" + std::to_string(port),
                                     "--workers",
                                     std::to_string(workers),
                                     "--io-threads",
                                     std::to_string(IoThreads()),
                                     "--address-limit",
                                     "0"};
    if (!postgres.empty()) {
        args.push_back("--postgres");
        args.push_back(postgres);
    }
    // The pointers lead into the strings of `args`, so every argument must be added before this
    // loop. A later push_back could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The server's own lines away from the bench's one line of figures.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Only standard output is sent away; the server's standard error still reaches the bench's.
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&quiet);
    return pid;
}

void StopServer(pid_t pid) {
    // StartServer gives -1 on failure, and to kill() a pid of -1 means every process the user may
    // signal, and 0 the caller's whole group.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Waiting reaps the child and makes sure the server has ended before the caller removes its
    // directory or drops its database.
    waitpid(pid, nullptr, 0);
}

// A kept-alive connection to one server.
class Client {
public:
    // Connects at once and throws if nothing listens on the port, which WaitUntilServing relies
    // on. All calls block, so the io_context is never run, and each load thread makes a Client of
    // its own.
    explicit Client(uint16_t port) : socket_(ioc_) {
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
    }
    // Sends one request, waits for its whole response and returns the HTTP status. A refusal such
    // as 401 is a return value; a broken connection is an exception.
    int Send(http::verb verb, const std::string& target, const std::string& auth = {},
             const std::string& body = {}, std::string* answer = nullptr) {
        http::request<http::string_body> req{verb, target, 11};
        req.set(http::field::host, "127.0.0.1");
        if (!auth.empty()) req.set(http::field::authorization, auth);
        req.body() = body;
        // Sets the content length from the body, so it has to follow the body's assignment.
        req.prepare_payload();
        http::write(socket_, req);
        http::response<http::string_body> res;
        http::read(socket_, buffer_, res);
        if (answer) *answer = res.body();
        return res.result_int();
    }

private:
    // Declared before the socket, which is constructed from it: members are built in order of
    // declaration.
    asio::io_context ioc_;
    tcp::socket socket_;
    // Kept between calls because a read may take in more bytes than the response it parses, and
    // those belong to the next one.
    boost::beast::flat_buffer buffer_;
};

// Tries up to 600 times with 100 ms between, so about a minute before giving up. Each try opens a
// new connection, as one that was refused cannot be reused.
bool WaitUntilServing(uint16_t port) {
    for (int i = 0; i < 600; ++i) {
        try {
            Client c(port);
            if (c.Send(http::verb::get, "/healthz") == 200) return true;
        } catch (const std::exception&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Player 42 signs in with "Bearer 42:secret-42", which matches the secret whose hash the seeding
// stored.
std::string Auth(int64_t player) {
    return "Bearer " + std::to_string(player) + ":" + SecretOf(player);
}

// --- Board reads ---------------------------------------------------------------------------

struct Reads {
    // Both percentiles stay 0 when no read was made.
    double perSecond = 0, p50Ms = 0, p99Ms = 0;
    int64_t count = 0, failed = 0;
};

// Every board read once on every server: a board is loaded from the store when it is first
// asked for, which is the start's cost, not a read's.
void LoadBoards(const std::vector<uint16_t>& ports) {
    for (uint16_t port : ports) {
        Client c(port);
        // Thirteen levels in two periods make 26 requests to each server.
        for (int level = 1; level <= 13; ++level) {
            for (const char* period : {"all", "week"})
                c.Send(http::verb::get,
                       "/v1/leaderboards/" + std::to_string(level) + "?period=" + period);
        }
    }
}

// Each connection sends its next read only when the last is answered, so the rate and the
// latencies belong together: with 32 connections at 4 ms a read, the rate could not pass 8,000 a
// second.
Reads BoardReads(const std::vector<uint16_t>& ports, const Options& o) {
    LoadBoards(ports);
    // The players who ask: the first 20,000 (their secrets known), each checked once.
    std::vector<std::vector<double>> latencies(static_cast<size_t>(o.connections));
    std::atomic<int64_t> failed{0};
    const auto until = Clock::now() + std::chrono::duration<double>(o.seconds);
    std::vector<std::thread> threads;
    for (int t = 0; t < o.connections; ++t) {
        threads.emplace_back([&, t] {
            // Connections are dealt out in turn: 32 over three servers makes 11, 11 and 10.
            Client c(ports[static_cast<size_t>(t) % ports.size()]);
            std::mt19937_64 random(static_cast<uint64_t>(t) + 1);
            // The clock is looked at only between reads, so one begun before the deadline is
            // finished and counted.
            while (Clock::now() < until) {
                const int64_t player = 1 + static_cast<int64_t>(random() % 20'000);
                const int level = 1 + static_cast<int>(random() % 13);
                const auto start = Clock::now();
                const int status = c.Send(
                    http::verb::get, "/v1/leaderboards/" + std::to_string(level) + "?around=me",
                    Auth(player));
                const double ms =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (status != 200) ++failed;
                // Each thread adds only to its own list, and the outer vector was sized
                // beforehand, so no lock is needed. The time of a failed read is kept too.
                latencies[static_cast<size_t>(t)].push_back(ms);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    std::vector<double> all;
    for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Reads r;
    r.count = static_cast<int64_t>(all.size());
    r.failed = failed;
    r.perSecond = static_cast<double>(all.size()) / o.seconds;
    if (!all.empty()) {
        // The list is sorted, so a percentile is an index: of 200 reads, p50 is at index 100 and
        // p99 at 198, the second slowest. The min keeps the index inside the list.
        r.p50Ms = all[all.size() / 2];
        r.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return r;
}

// --- Runs verified -------------------------------------------------------------------------

// A three-minute run of a perfect hand on a ticket of the player's, ready to post; and its
// length in frames.
std::pair<std::string, uint32_t> ThreeMinuteRun(const json& ticket) {
    engine::QuietLog quiet;
    std::string error;
    ivorela::HeadlessGame game = ivorela::MakeDemoGame(1, 3, error);
    replay::LevelWitness witness;
    engine::RunRecorder recorder(game.backend->engine(), witness, replay::kSimulationStamp);
    // The ticket's seeds are set before any frame is played, so the run is played on the seeds the
    // server gave out. They arrive as decimal text and are read as full 64-bit numbers.
    recorder.SeedNextRun(std::stoull(ticket["seeds"][0].get<std::string>()),
                         std::stoull(ticket["seeds"][1].get<std::string>()));
    std::optional<engine::RunRecord> kept;
    recorder.onRecord = [&kept](const engine::RunRecord& r) { kept = r; };
    // A perfect hand for three minutes, then off the lane: a run of three minutes to its
    // result screen.
    ivorela::DemoOptions hand;
    hand.aimError = 0.0f;
    // The hand plays 10,800 frames and then lets the ball fall. Play's limit of 21,600 frames
    // leaves ample room for the run to end by itself.
    hand.fallAfter = 3 * 60 * 60;
    ivorela::DemoPlayer(*game.backend, 3, hand).Play(6 * 60 * 60);
    recorder.Finish();
    return {json{{"ticket", ticket["ticket"]},
                 {"record", engine::ToBase64(engine::EncodeRunRecord(*kept))}}
                .dump(),
            kept->claim.frames};
}

struct Verified {
    double perSecond = 0;
    double shortestRunSeconds = 0;
    int refused = 0;
};

// Works in two stages: first every run gets a ticket and is played here, outside the timing; then
// all the records are posted at once and only that is timed.
Verified RunsVerified(uint16_t port, const Options& o) {
    std::vector<std::pair<std::string, std::string>> posts;  // auth, body
    Client c(port);
    uint32_t shortest = UINT32_MAX;
    for (int i = 0; i < o.runs; ++i) {
        // Each run is another player's, from 1 up, so `runs` may not exceed the number of players
        // with secrets.
        const int64_t player = 1 + i;
        std::string answer;
        c.Send(http::verb::post, "/v1/runs/tickets", Auth(player), {}, &answer);
        auto [body, frames] = ThreeMinuteRun(json::parse(answer));
        posts.push_back({Auth(player), std::move(body)});
        shortest = std::min(shortest, frames);
    }
    std::atomic<size_t> next{0};
    std::atomic<int> posted{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    // Eight clients post to a server started with one worker, so the next run is already waiting
    // when one is done and the figure shows the worker's speed.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            Client mine(port);
            // The atomic counter hands each index to exactly one thread. A thread stops at the
            // first index past the end.
            for (size_t i; (i = next++) < posts.size();) {
                const int status =
                    mine.Send(http::verb::post, "/v1/runs", posts[i].first, posts[i].second);
                posted += status == 201 || status == 200 ? 1 : 0;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The shortest run is turned from frames into seconds at 60 a second: 10,800 frames are 180
    // seconds. Each post that was answered with neither 200 nor 201 counts as refused.
    return {posted / seconds, shortest / 60.0, o.runs - posted};
}

// --- The reference: a rank index in Redis ----------------------------------------------------

std::string Output(const std::string& command) {
    // Stays empty if the command cannot be started. The exit status is not passed on, so callers
    // judge by the text alone.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
        ::pclose(pipe);
    }
    return out;
}

bool OnPath(const std::string& program) {
    return !Output("command -v " + program + " 2>/dev/null").empty();
}

// One of redis-benchmark's commands from 32 connections, as the board reads have: its CSV line
// ("test","rps","avg","min","p50","p95","p99","max").
json RedisCommand(uint16_t port, const std::string& command) {
    // With -r 1000000, redis-benchmark puts a random twelve-digit number below a million wherever
    // the command says __rand_int__.
    const std::string csv = Output("redis-benchmark -p " + std::to_string(port) +
                                   " -r 1000000 -n 300000 -c 32 --csv " + command + " 2>/dev/null");
    std::vector<double> cells;
    // Finds the result line by its first cell, which begins with the command's first word, so the
    // header line is passed over.
    const size_t line = csv.rfind("\"" + command.substr(0, command.find(' ')));
    // Each "," between quotes starts a new cell, and atof reads from just after it to the closing
    // quote. The name cell comes before the first of them, so cells[0] is the rate, cells[3] p50
    // and cells[5] p99.
    for (size_t at = csv.find("\",\"", line); line != std::string::npos && at != std::string::npos;
         at = csv.find("\",\"", at + 1)) {
        cells.push_back(std::atof(csv.c_str() + at + 3));
    }
    if (cells.size() < 7) return nullptr;
    return {{"per_second", cells[0]}, {"p50_ms", cells[3]}, {"p99_ms", cells[5]}};
}

// A sorted set of the bench's players, then ZREVRANK (a player's rank) and ZADD (a new best)
// with redis-benchmark: what a rank index across the network can do on this machine.
json RedisReference(int64_t players) {
    // Redis is optional: without its programs the figures carry this text in its place and the
    // bench still succeeds.
    if (!OnPath("redis-server") || !OnPath("redis-benchmark") || !OnPath("redis-cli"))
        return "skipped: redis-server, redis-cli or redis-benchmark is not installed";
    const uint16_t port = FreePort();
    const std::string p = std::to_string(port);
    Output("redis-server --port " + p +
           " --bind 127.0.0.1 --save '' --appendonly no --daemonize yes >/dev/null");
    const std::string cli = "redis-cli -p " + p + " ";
    // The server detaches, so its command returns before it is known to answer. PING is repeated
    // for about five seconds at most.
    for (int i = 0; i < 100 && Output(cli + "PING 2>/dev/null").rfind("PONG", 0) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Members named as redis-benchmark's random ones are: "p:" and twelve digits.
    Output(cli + "EVAL \"for i = 1, ARGV[1] do redis.call('ZADD', KEYS[1], i % 5000, " +
           "string.format('p:%012d', i - 1)) end\" 1 board " + std::to_string(players) +
           " >/dev/null");
    // The braces are evaluated in order: the members are counted and the ranks read before ZADD
    // changes any score.
    json out = {{"members", std::atoll(Output(cli + "ZCARD board").c_str())},
                {"zrevrank", RedisCommand(port, "ZREVRANK board p:__rand_int__")},
                {"zadd", RedisCommand(port, "ZADD board __rand_int__ p:__rand_int__")}};
    // The daemon is not the bench's own child, so it is told to stop through redis-cli rather than
    // by StopServer.
    Output(cli + "SHUTDOWN NOSAVE >/dev/null 2>&1");
    return out;
}

// --- The runs of the load ----------------------------------------------------------------

bool ParseOptions(int argc, char** argv, Options& o) {
    try {
        // Arguments are taken in pairs of name and value; a name without a value, or an unknown
        // one, is refused.
        for (int i = 1; i < argc; i += 2) {
            const std::string a = argv[i];
            if (i + 1 >= argc) return false;
            const std::string v = argv[i + 1];
            if (a == "--players")
                o.players = std::stoll(v);
            else if (a == "--seconds")
                o.seconds = std::stod(v);
            else if (a == "--postgres")
                o.postgres = v;
            else if (a == "--processes")
                o.processes = std::stoi(v);
            else if (a == "--runs")
                o.runs = std::stoi(v);
            else
                return false;
        }
    } catch (const std::exception&) {
        // std::stoll and its kin throw on text that is no number or is out of range.
        return false;
    }
    // BoardReads signs in as any of the first 20,000 players and RunsVerified as one player a run,
    // which sets both limits.
    return o.players >= 20'000 && o.seconds > 0 && o.processes >= 1 && o.runs >= 1 &&
           o.runs <= 20'000;
}

json ReadFigures(const Reads& r) {
    return {{"reads_per_second", r.perSecond},
            {"p50_ms", r.p50Ms},
            {"p99_ms", r.p99Ms},
            {"failed", r.failed}};
}

// One server on SQLite: its board reads, and its runs verified by one worker.
bool MeasureSqlite(const std::string& dir, const Options& o, json& out) {
    if (!SeedSqlite(dir + "/ivorela.db", o.players)) return false;
    const uint16_t port = FreePort();
    const pid_t pid = StartServer(dir, port, "", 1);
    bool ok = WaitUntilServing(port);
    if (ok) {
        const Reads reads = BoardReads({port}, o);
        const Verified verified = RunsVerified(port, o);
        out["sqlite"] = ReadFigures(reads);
        out["runs_verified_per_second_per_core"] = verified.perSecond;
        out["shortest_run_seconds"] = verified.shortestRunSeconds;
        // One failed read or one refused run is enough to fail the whole bench, so no figure is
        // printed for a load that was only partly served.
        ok = reads.failed == 0 && verified.refused == 0;
    }
    StopServer(pid);
    return ok;
}

// Several servers on one PostgreSQL, in a database of their own dropped afterwards.
bool MeasurePostgres(const std::string& dir, const Options& o, json& out) {
    // The process id in the name keeps two benches on the same server apart.
    const std::string database = "ivorela_load_" + std::to_string(::getpid());
    // The database name is appended as a keyword, so --postgres has to be in the "host=...
    // user=..." form, not a URI. This connection stays on another database, as one cannot be
    // created or dropped from within itself.
    PGconn* admin = PQconnectdb((o.postgres + " dbname=postgres").c_str());
    PQclear(PQexec(admin, ("CREATE DATABASE " + database).c_str()));
    const std::string url = o.postgres + " dbname=" + database;
    bool ok = SeedPostgres(url, o.players);
    std::vector<uint16_t> ports;
    std::vector<pid_t> pids;
    for (int k = 0; ok && k < o.processes; ++k) {
        ports.push_back(FreePort());
        pids.push_back(StartServer(dir, ports.back(), url, 1));
    }
    // After the first server that does not come up, the others are not waited for.
    for (uint16_t p : ports) ok = ok && WaitUntilServing(p);
    if (ok) {
        const Reads reads = BoardReads(ports, o);
        out["postgres"] = ReadFigures(reads);
        out["postgres"]["processes"] = o.processes;
        ok = reads.failed == 0;
    }
    // Reached on failure as well, so every server that did start is stopped before its database is
    // dropped.
    for (pid_t p : pids) StopServer(p);
    PQclear(PQexec(admin, ("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)").c_str()));
    PQfinish(admin);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::cerr << "usage: server_load [--players N (at least 20000)] [--seconds S] "
                     "[--postgres CONNECTION] [--processes K] [--runs R]\n";
        return 2;
    }
    // Comes before the seeding, which hashes secrets in this process.
    server::StartSecrets();
    // A writable array, because mkdtemp puts the chosen name in place of the X's.
    char pattern[] = "/tmp/ivorela-load-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) return 1;
    const std::string dir = made;
    json out = {{"players", o.players}};
    // Each part runs only if those before it succeeded, and the directory is removed either way.
    bool ok = MeasureSqlite(dir, o, out);
    if (ok && !o.postgres.empty()) ok = MeasurePostgres(dir, o, out);
    if (ok) out["redis"] = RedisReference(o.players);
    std::filesystem::remove_all(dir);
    if (!ok) {
        // Whatever was measured before the failure goes to standard error, so standard output
        // holds a line only after a complete run.
        std::cerr << "server_load: the load did not run cleanly: " << out.dump() << "\n";
        return 1;
    }
    std::cout << out.dump() << "\n";
    return 0;
}
