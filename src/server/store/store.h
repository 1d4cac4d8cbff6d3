// The game services' storage: players and their secrets' hashes, run tickets, verified runs
// and each player's best on every board, achievements, progress documents (and the copy a player
// set aside) and transfer codes.
// One interface; each engine (SQLite, PostgreSQL) fills it and passes the same test suite.
//
// Contract of an engine (a new one copies this list):
//   - every write is one transaction, durable once the call returns (an answered request is
//     never lost to a crash);
//   - values reach the database through bound parameters only, never through the SQL's text;
//   - the schema's version is kept in the database and its migrations applied, in order, when
//     the store opens;
//   - calls may come from several threads at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/store/rank_index.h"

namespace server {

using Millis = int64_t;  // milliseconds since the epoch, UTC

struct Player {
    int64_t id = 0;
    std::string name;
    Millis created = 0;
};

struct Ticket {
    std::string id;  // unguessable
    int64_t player = 0;
    uint64_t engineSeed = 0;
    uint64_t gameSeed = 0;
    Millis issued = 0;
    std::optional<int64_t> run;  // the run that used it
};

// A verified run, as it is posted.
struct NewRun {
    int64_t player = 0;
    std::string ticket;
    std::string record;      // the record's bytes
    std::string recordHash;  // of those bytes: the same record twice is one run
    int level = 0;
    int32_t score = 0;
    uint32_t frames = 0;
    Millis posted = 0;
    std::string week;  // the UTC week it was posted in, "2027-W01"
};

struct Run {
    int64_t id = 0;
    int64_t player = 0;
    int level = 0;
    int32_t score = 0;
    uint32_t frames = 0;
    Millis posted = 0;
    std::string week;
};

enum class PostStatus : uint8_t {
    Posted,      // stored; `bests` holds the boards where it is now the player's best
    Same,        // this record was posted before: `run` is that run
    TicketUsed,  // another run used the ticket
    Failed,      // the storage failed: nothing was stored
};

struct PostOutcome {
    PostStatus status = PostStatus::Posted;
    Run run;
    std::vector<std::string> bests;  // the periods ("all", the week) it improved
};

enum class RenameStatus : uint8_t { Renamed, TooMany };

struct Progress {
    int64_t version = 0;  // 0: nothing stored yet
    std::string document;
};

// The copy of a player's progress not kept when two devices' copies parted, kept so that the
// choice loses nothing: one a player, the last one set aside.
struct SetAside {
    std::string document;
    Millis at = 0;  // when it was set aside
};

// What a store sharing its database with other server processes tells of their posts.
struct BestsWatch {
    // A player's new best on a board, raised by any process on the database.
    std::function<void(int level, const std::string& period, const BoardEntry& entry)> raised;
    // Some may have been missed (the listener's connection was made again): read the boards anew.
    std::function<void()> resync;
};

class Store {
public:
    virtual ~Store() = default;

    virtual int64_t CreatePlayer(const std::string& name, const std::string& secretHash,
                                 Millis now) = 0;
    virtual std::optional<Player> FindPlayer(int64_t id) = 0;
    // Every device's secret of the player, hashed.
    virtual std::vector<std::string> SecretHashes(int64_t player) = 0;
    virtual void AddSecret(int64_t player, const std::string& secretHash) = 0;
    // At most `perDay` renames in one UTC day.
    virtual RenameStatus Rename(int64_t player, const std::string& name, Millis now,
                                int perDay) = 0;
    virtual int64_t PlayerCount() = 0;
    virtual std::map<int64_t, std::string> Names(const std::vector<int64_t>& players) = 0;

    virtual void AddTicket(const Ticket& ticket) = 0;
    // The player's tickets issued since `since` that no run has used.
    virtual int64_t UnusedTickets(int64_t player, Millis since) = 0;
    virtual std::optional<Ticket> FindTicket(const std::string& id) = 0;

    // The run stored, its ticket used and the player's bests raised, in one transaction.
    virtual PostOutcome PostRun(const NewRun& run) = 0;
    virtual std::optional<Run> FindRunByHash(const std::string& recordHash) = 0;
    virtual std::optional<Run> FindRun(int64_t run) = 0;
    virtual std::optional<std::string> RunRecord(int64_t run) = 0;
    // Each player's best of a level in a period ("all" or a week), in any order.
    virtual void ForEachBest(int level, const std::string& period,
                             const std::function<void(const BoardEntry&)>& take) = 0;
    // An engine that several processes share tells each of the others' bests as they come, from
    // a thread of its own, until StopWatching returns; one never shared has nothing to tell.
    virtual void WatchBests(BestsWatch watch) { (void)watch; }
    virtual void StopWatching() {}

    // True when it is newly unlocked.
    virtual bool Unlock(int64_t player, const std::string& achievement, Millis now) = 0;
    virtual std::map<std::string, Millis> Achievements(int64_t player) = 0;
    // How many players have each achievement.
    virtual std::map<std::string, int64_t> AchievementCounts() = 0;

    virtual Progress ReadProgress(int64_t player) = 0;
    // Stores the document when `version` is the stored one, and with it `aside` (unless null) in
    // place of the player's set-aside copy, in one transaction; neither otherwise. The stored
    // progress either way.
    virtual Progress WriteProgress(int64_t player, int64_t version, const std::string& document,
                                   const SetAside* aside, bool& written) = 0;
    virtual std::optional<SetAside> ReadSetAside(int64_t player) = 0;

    virtual void AddTransferCode(const std::string& codeHash, int64_t player, Millis expires) = 0;
    // The player of an unused, unexpired code, which is used up now.
    virtual std::optional<int64_t> ClaimTransferCode(const std::string& codeHash, Millis now) = 0;
};

// The embedded default: one SQLite file (WAL). Null, with `error` set, when it cannot be opened.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, std::string& error);
// The store of record for several processes: PostgreSQL at `url` (a libpq connection string),
// with `connections` connections in its pool.
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, size_t connections,
                                         std::string& error);

}  // namespace server
