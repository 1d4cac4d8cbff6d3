// The PostgreSQL engine: a pool of connections, every statement with bound parameters, each write
// one transaction; the bests a run raises are announced (NOTIFY) so that every server process on
// the database keeps its boards up, and a listener of its own hears the others'.
#include <libpq-fe.h>
#include <sys/select.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/store/migrations.h"
#include "server/store/store.h"

namespace server {
namespace {

// Listen spells this name out in its LISTEN statement, since LISTEN takes an identifier and no
// parameter. The two must be changed together, or announcements go unheard.
constexpr const char* kBestsChannel = "ivorela_bests";
// The SQLSTATE for a broken UNIQUE or primary key; Refused uses it to tell a duplicate from other
// failures.
constexpr const char* kUniqueViolation = "23505";

// One result, cleared when it goes.
class Result {
public:
    // Takes ownership of the result, which may be null when libpq ran out of memory.
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    // The source is left with null, which PQclear ignores, so the result is cleared once.
    Result(Result&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    // A statement that returns rows, by SELECT or RETURNING, ends in TUPLES_OK even with no rows;
    // others end in COMMAND_OK. Callers that need a row test Rows as well.
    bool Ok() const {
        const ExecStatusType s = PQresultStatus(r_);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int Rows() const { return PQntuples(r_); }
    // Needed because a NULL otherwise reads as empty text, just like an empty string.
    bool Null(int row, int col) const { return PQgetisnull(r_, row, col) == 1; }
    std::string Text(int row, int col) const {
        return std::string(PQgetvalue(r_, row, col),
                           static_cast<size_t>(PQgetlength(r_, row, col)));
    }
    // std::stoll throws on empty text, so a column that may be NULL has to be tested with Null
    // first, as FindTicket does.
    int64_t Int(int row, int col) const { return std::stoll(Text(row, col)); }
    // Results come in text form, where BYTEA is escaped. PQunescapeBytea decodes it into memory of
    // its own, which PQfreemem releases after the copy. The size is passed along because a record
    // may contain zero bytes.
    std::string Bytes(int row, int col) const {
        size_t size = 0;
        unsigned char* raw = PQunescapeBytea(
            reinterpret_cast<const unsigned char*>(PQgetvalue(r_, row, col)), &size);
        std::string out(reinterpret_cast<char*>(raw), size);
        PQfreemem(raw);
        return out;
    }
    // Empty when the result carries no code, as after a lost connection; it then matches no
    // SQLSTATE.
    std::string State() const {
        const char* s = PQresultErrorField(r_, PG_DIAG_SQLSTATE);
        return s ? s : "";
    }
    std::string Constraint() const {
        const char* c = PQresultErrorField(r_, PG_DIAG_CONSTRAINT_NAME);
        return c ? c : "";
    }
    // The number of rows a statement touched. libpq gives an empty string where there is no such
    // count, read here as 0. Several methods take exactly 1 as the sign that their write took
    // effect.
    int64_t Changed() const {
        const char* n = PQcmdTuples(r_);
        return n && *n ? std::stoll(n) : 0;
    }

private:
    PGresult* r_;
};

// A statement's values: text, or bytes sent as binary.
class Params {
public:
    // Values are numbered in the order they are added, the first being $1. Each call returns the
    // object itself so that calls can be chained.
    Params& Add(const std::string& text) {
        values_.push_back(text);
        binary_.push_back(0);
        return *this;
    }
    // Sent as decimal text, which the server converts to the type the statement expects.
    Params& Add(int64_t v) { return Add(std::to_string(v)); }
    Params& Bytes(const std::string& bytes) {
        values_.push_back(bytes);
        binary_.push_back(1);
        return *this;
    }
    // The pointers refer into the stored strings, which stay unchanged during the call. The
    // lengths count only for binary values; text is read up to its closing zero. With no types
    // given, the server infers them from the statement. The final 0 asks for results as text,
    // which Result relies on.
    Result Exec(PGconn* c, const char* sql) const {
        std::vector<const char*> v;
        std::vector<int> lengths;
        for (const std::string& s : values_) {
            v.push_back(s.data());
            lengths.push_back(static_cast<int>(s.size()));
        }
        return Result(PQexecParams(c, sql, static_cast<int>(v.size()), nullptr, v.data(),
                                   lengths.data(), binary_.data(), 0));
    }

private:
    std::vector<std::string> values_;
    std::vector<int> binary_;
};

Result Exec(PGconn* c, const char* sql) { return Params().Exec(c, sql); }

// Replaces libpq's default handler, which prints notices to standard error.
void Quiet(void*, const char*) {}

// A connection whose server notices (a table already there, ...) go nowhere.
PGconn* Connect(const std::string& url) {
    // Blocks until connected or failed. A failed attempt also returns an object, so the caller has
    // to check PQstatus and call PQfinish in either case.
    PGconn* c = PQconnectdb(url.c_str());
    PQsetNoticeProcessor(c, Quiet, nullptr);
    return c;
}

// Several connections, each lent to one caller at a time.
class Pool {
public:
    // Opens every connection at the start and takes no lock, so it must finish before other
    // threads use the pool. On failure the connections made so far stay in the list and are closed
    // by the destructor.
    bool Open(const std::string& url, size_t size, std::string& error) {
        for (size_t i = 0; i < size; ++i) {
            PGconn* c = Connect(url);
            if (PQstatus(c) != CONNECTION_OK) {
                error = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(c);
                PQfinish(c);
                return false;
            }
            free_.push_back(c);
            all_.push_back(c);
        }
        return true;
    }
    ~Pool() {
        // Goes through the full list, so leases must have ended by now: their connections are
        // closed as well.
        for (PGconn* c : all_) PQfinish(c);
    }

    // Gives its connection back when it goes out of scope. Callers declare it before any
    // Transaction on it; locals are destroyed in reverse, so a rollback is done before another
    // caller can get the connection.
    class Lease {
    public:
        Lease(Pool& pool, PGconn* c) : pool_(pool), c_(c) {}
        ~Lease() { pool_.Give(c_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        PGconn* operator*() const { return c_; }

    private:
        Pool& pool_;
        PGconn* c_;
    };

    // Waits without a time limit until a connection is free. A thread that already holds a lease
    // should not take a second: with all of them lent out, it could wait for itself. That is why
    // the private helpers below are handed a connection instead of taking one.
    Lease Take() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return !free_.empty(); });
        PGconn* c = free_.back();
        free_.pop_back();
        // A connection that dropped is made again before it is lent.
        if (PQstatus(c) != CONNECTION_OK) PQreset(c);
        return Lease(*this, c);
    }

private:
    void Give(PGconn* c) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            free_.push_back(c);
        }
        // One connection came back, so one waiter is enough. It is woken after the lock is
        // released and need not wait for it.
        ready_.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    // Those not lent out at the moment, guarded by the mutex.
    std::vector<PGconn*> free_;
    // Every connection opened, lent or not; this list owns them and does not change after Open.
    std::vector<PGconn*> all_;
};

// A transaction on a leased connection that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(PGconn* c) : c_(c) { Exec(c, "BEGIN"); }
    ~Transaction() {
        if (!done_) Exec(c_, "ROLLBACK");
    }
    bool Commit() {
        // Set before the COMMIT is sent, because a COMMIT that the server refuses ends the
        // transaction too and leaves nothing for the destructor to roll back.
        done_ = true;
        return Exec(c_, "COMMIT").Ok();
    }

private:
    PGconn* c_;
    bool done_ = false;
};

// Reads columns by position: id, player, level, score, frames, posted, week. The queries in
// FindRun and RunWithHash must select them in this order.
Run RunFrom(const Result& r, int row) {
    return {r.Int(row, 0),
            r.Int(row, 1),
            static_cast<int>(r.Int(row, 2)),
            static_cast<int32_t>(r.Int(row, 3)),
            static_cast<uint32_t>(r.Int(row, 4)),
            r.Int(row, 5),
            r.Text(row, 6)};
}

// The fields are parted by spaces and read back in the same order by Announced, so a period must
// not contain a space. Player 7 scoring 900 on level 3 at time 1000 with run 42 gives "3 all 7 900
// 1000 42".
std::string Announcement(const Run& run, const std::string& period) {
    std::ostringstream text;
    text << run.level << ' ' << period << ' ' << run.player << ' ' << run.score << ' ' << run.posted
         << ' ' << run.id;
    return text.str();
}

class PostgresStore : public Store {
public:
    PostgresStore(std::string url) : url_(std::move(url)) {}
    // The listener uses the members of this object, so it is joined before they are destroyed.
    ~PostgresStore() override { StopWatching(); }

    // Must succeed before any other method is called, as those expect the tables to exist. One
    // leased connection does the migration and goes back to the pool on return.
    bool Open(size_t connections, std::string& error) {
        if (!pool_.Open(url_, connections, error)) return false;
        Pool::Lease c = pool_.Take();
        return MigratePostgres(*c, error);
    }

    // The player and their first secret are stored in one transaction, so neither is left without
    // the other. A return before the commit rolls back. Ids count up from 1, which leaves 0 free
    // to mean failure.
    int64_t CreatePlayer(const std::string& name, const std::string& secretHash,
                         Millis now) override {
        Pool::Lease c = pool_.Take();
        Transaction t(*c);
        const Result made = Params().Add(name).Add(now).Exec(
            *c, "INSERT INTO players(name, created) VALUES($1, $2) RETURNING id");
        if (!made.Ok()) return 0;
        const int64_t id = made.Int(0, 0);
        if (!Params()
                 .Add(id)
                 .Add(secretHash)
                 .Exec(*c, "INSERT INTO secrets(player, hash) VALUES($1, $2)")
                 .Ok())
            return 0;
        return t.Commit() ? id : 0;
    }

    // A failed query gives the same empty answer as an unknown id.
    std::optional<Player> FindPlayer(int64_t id) override {
        Pool::Lease c = pool_.Take();
        const Result r =
            Params().Add(id).Exec(*c, "SELECT id, name, created FROM players WHERE id = $1");
        if (!r.Ok() || r.Rows() == 0) return std::nullopt;
        return Player{r.Int(0, 0), r.Text(0, 1), r.Int(0, 2)};
    }

    // Ordered by id, the oldest secret first. The list is empty for an unknown player and also
    // when the query fails.
    std::vector<std::string> SecretHashes(int64_t player) override {
        Pool::Lease c = pool_.Take();
        const Result r =
            Params().Add(player).Exec(*c, "SELECT hash FROM secrets WHERE player = $1 ORDER BY id");
        std::vector<std::string> hashes;
        for (int i = 0; r.Ok() && i < r.Rows(); ++i) hashes.push_back(r.Text(i, 0));
        return hashes;
    }

    void AddSecret(int64_t player, const std::string& secretHash) override {
        Pool::Lease c = pool_.Take();
        Params()
            .Add(player)
            .Add(secretHash)
            .Exec(*c, "INSERT INTO secrets(player, hash) VALUES($1, $2)");
    }

    RenameStatus Rename(int64_t player, const std::string& name, Millis now, int perDay) override {
        Pool::Lease c = pool_.Take();
        // Whole days since 1970 in UTC: 172,800,001 ms is day 2.
        const int64_t day = now / (24LL * 60 * 60 * 1000);
        // One statement: the count of the day and the name move together, or not at all.
        const Result r = Params().Add(name).Add(day).Add(perDay).Add(player).Exec(
            *c,
            "UPDATE players SET name = $1, renames = CASE WHEN rename_day = $2 THEN renames + "
            "1 "
            "ELSE 1 END, rename_day = $2 WHERE id = $4 AND (rename_day <> $2 OR renames < $3)");
        // The assignments see the row as it was before the UPDATE. With perDay 3, the first rename
        // of a day sets the count to 1 and the third to 3; the fourth finds it no longer below 3,
        // changes no row and is TooMany. An unknown player or a failed query ends as TooMany too.
        return r.Ok() && r.Changed() == 1 ? RenameStatus::Renamed : RenameStatus::TooMany;
    }

    int64_t PlayerCount() override {
        Pool::Lease c = pool_.Take();
        const Result r = Exec(*c, "SELECT COUNT(*) FROM players");
        return r.Ok() ? r.Int(0, 0) : 0;
    }

    std::map<int64_t, std::string> Names(const std::vector<int64_t>& players) override {
        std::map<int64_t, std::string> names;
        if (players.empty()) return names;
        // Builds an array literal such as "{3,7}", so that one parameter carries any number of
        // ids. Ids without a player are simply missing from the map.
        std::string list = "{";
        for (size_t i = 0; i < players.size(); ++i)
            list += (i ? "," : "") + std::to_string(players[i]);
        list += "}";
        Pool::Lease c = pool_.Take();
        const Result r = Params().Add(list).Exec(
            *c, "SELECT id, name FROM players WHERE id = ANY($1::bigint[])");
        for (int i = 0; r.Ok() && i < r.Rows(); ++i) names[r.Int(i, 0)] = r.Text(i, 1);
        return names;
    }

    // BIGINT is signed, so the unsigned seeds are stored as the signed number with the same bits:
    // the largest 64-bit seed becomes -1. FindTicket casts them back to the same value.
    void AddTicket(const Ticket& t) override {
        Pool::Lease c = pool_.Take();
        Params()
            .Add(t.id)
            .Add(t.player)
            .Add(static_cast<int64_t>(t.engineSeed))
            .Add(static_cast<int64_t>(t.gameSeed))
            .Add(t.issued)
            .Exec(*c,
                  "INSERT INTO tickets(id, player, engine_seed, game_seed, issued) "
                  "VALUES($1, $2, $3, $4, $5)");
    }

    // Counts tickets issued strictly after the given time that have no run yet.
    int64_t UnusedTickets(int64_t player, Millis since) override {
        Pool::Lease c = pool_.Take();
        const Result r = Params().Add(player).Add(since).Exec(
            *c, "SELECT COUNT(*) FROM tickets WHERE player = $1 AND issued > $2 AND run IS NULL");
        return r.Ok() ? r.Int(0, 0) : 0;
    }

    std::optional<Ticket> FindTicket(const std::string& id) override {
        Pool::Lease c = pool_.Take();
        const Result r = Params().Add(id).Exec(*c,
                                               "SELECT id, player, engine_seed, game_seed, "
                                               "issued, run FROM tickets WHERE id = $1");
        if (!r.Ok() || r.Rows() == 0) return std::nullopt;
        Ticket t;
        t.id = r.Text(0, 0);
        t.player = r.Int(0, 1);
        t.engineSeed = static_cast<uint64_t>(r.Int(0, 2));
        t.gameSeed = static_cast<uint64_t>(r.Int(0, 3));
        t.issued = r.Int(0, 4);
        // The column stays NULL until a run uses the ticket, and reading it as a number then would
        // throw.
        if (!r.Null(0, 5)) t.run = r.Int(0, 5);
        return t;
    }

    // Looks for the same record first, then inserts the run and passes the open transaction to
    // Commit, or passes the database's reason to Refused. The lookup alone cannot rule out a
    // duplicate, since another process may post the record between the two steps; the UNIQUE
    // columns decide.
    PostOutcome PostRun(const NewRun& run) override {
        Pool::Lease c = pool_.Take();
        PostOutcome out;
        if (std::optional<Run> same = RunWithHash(*c, run.recordHash)) {
            out.status = PostStatus::Same;
            out.run = *same;
            return out;
        }
        // Copied out of the block below because the result is cleared at its end. The transaction
        // is rolled back there as well, which has to happen before Refused queries on this
        // connection: PostgreSQL rejects further statements in an aborted transaction.
        std::string state, constraint;
        {
            Transaction t(*c);
            const Result made =
                Params()
                    .Add(run.player)
                    .Add(run.ticket)
                    .Bytes(run.record)
                    .Add(run.recordHash)
                    .Add(run.level)
                    .Add(run.score)
                    .Add(static_cast<int64_t>(run.frames))
                    .Add(run.posted)
                    .Add(run.week)
                    .Exec(*c,
                          "INSERT INTO runs(player, ticket, record, record_hash, level, "
                          "score, frames, posted, week) VALUES($1, $2, $3, $4, $5, $6, "
                          "$7, $8, $9) RETURNING id");
            if (made.Ok()) {
                out.run = {made.Int(0, 0), run.player, run.level, run.score,
                           run.frames,     run.posted, run.week};
                return Commit(*c, t, out, run.ticket);
            }
            state = made.State();
            constraint = made.Constraint();
        }
        return Refused(*c, state, constraint, run.recordHash);
    }

    std::optional<Run> FindRunByHash(const std::string& recordHash) override {
        Pool::Lease c = pool_.Take();
        return RunWithHash(*c, recordHash);
    }

    std::optional<Run> FindRun(int64_t id) override {
        Pool::Lease c = pool_.Take();
        const Result r = Params().Add(id).Exec(
            *c, "SELECT id, player, level, score, frames, posted, week FROM runs WHERE id = $1");
        if (!r.Ok() || r.Rows() == 0) return std::nullopt;
        return RunFrom(r, 0);
    }

    std::optional<std::string> RunRecord(int64_t run) override {
        Pool::Lease c = pool_.Take();
        const Result r = Params().Add(run).Exec(*c, "SELECT record FROM runs WHERE id = $1");
        if (!r.Ok() || r.Rows() == 0) return std::nullopt;
        return r.Bytes(0, 0);
    }

    // The entries come in no set order. The connection stays lent until the last call has
    // returned, so a callback that used this store would need a second one.
    void ForEachBest(int level, const std::string& period,
                     const std::function<void(const BoardEntry&)>& take) override {
        Pool::Lease c = pool_.Take();
        const Result r = Params().Add(level).Add(period).Exec(
            *c, "SELECT player, score, posted, run FROM bests WHERE level = $1 AND period = $2");
        for (int i = 0; r.Ok() && i < r.Rows(); ++i) {
            take({r.Int(i, 0), static_cast<int32_t>(r.Int(i, 1)), r.Int(i, 2), r.Int(i, 3)});
        }
    }

    void WatchBests(BestsWatch watch) override {
        // Ends any earlier listener first, so the watch is never replaced while a thread reads it.
        StopWatching();
        watch_ = std::move(watch);
        // Cleared before the thread starts, or its loop would end at once.
        stopping_ = false;
        listener_ = std::thread([this] { Listen(); });
    }

    // Returns once the thread has ended, which can take as long as its current wait or connection
    // attempt. Calling it again, or with no listener running, does nothing. It must not be called
    // from the watch's callbacks, where the thread would be joining itself.
    void StopWatching() override {
        stopping_ = true;
        if (listener_.joinable()) listener_.join();
    }

    // True only for the call that stores the achievement. A repeat meets the primary key, changes
    // no row and keeps the first time.
    bool Unlock(int64_t player, const std::string& achievement, Millis now) override {
        Pool::Lease c = pool_.Take();
        const Result r =
            Params()
                .Add(player)
                .Add(achievement)
                .Add(now)
                .Exec(*c,
                      "INSERT INTO achievements(player, name, unlocked) VALUES($1, $2, $3) "
                      "ON CONFLICT (player, name) DO NOTHING");
        return r.Ok() && r.Changed() == 1;
    }

    std::map<std::string, Millis> Achievements(int64_t player) override {
        Pool::Lease c = pool_.Take();
        const Result r = Params().Add(player).Exec(
            *c, "SELECT name, unlocked FROM achievements WHERE player = $1");
        std::map<std::string, Millis> got;
        for (int i = 0; r.Ok() && i < r.Rows(); ++i) got[r.Text(i, 0)] = r.Int(i, 1);
        return got;
    }

    // An achievement nobody has unlocked has no entry, not a zero.
    std::map<std::string, int64_t> AchievementCounts() override {
        Pool::Lease c = pool_.Take();
        const Result r = Exec(*c, "SELECT name, COUNT(*) FROM achievements GROUP BY name");
        std::map<std::string, int64_t> counts;
        for (int i = 0; r.Ok() && i < r.Rows(); ++i) counts[r.Text(i, 0)] = r.Int(i, 1);
        return counts;
    }

    Progress ReadProgress(int64_t player) override {
        Pool::Lease c = pool_.Take();
        return ProgressOf(*c, player);
    }

    // The version is the one the caller's document was built on. With version 4 stored, a write on
    // 4 makes it 5 and returns the new document; a write on 3 changes nothing and returns what is
    // stored, so the caller can merge and try again.
    Progress WriteProgress(int64_t player, int64_t version, const std::string& document,
                           const SetAside* aside, bool& written) override {
        Pool::Lease c = pool_.Take();
        written = WriteOnTop(*c, player, version, document, aside);
        return written ? Progress{version + 1, document} : ProgressOf(*c, player);
    }

    std::optional<SetAside> ReadSetAside(int64_t player) override {
        Pool::Lease c = pool_.Take();
        const Result r = Params().Add(player).Exec(
            *c, "SELECT document, set_at FROM progress_aside WHERE player = $1");
        if (!r.Ok() || r.Rows() == 0) return std::nullopt;
        return SetAside{r.Text(0, 0), r.Int(0, 1)};
    }

    void AddTransferCode(const std::string& codeHash, int64_t player, Millis expires) override {
        Pool::Lease c = pool_.Take();
        Params().Add(codeHash).Add(player).Add(expires).Exec(
            *c, "INSERT INTO transfer_codes(code_hash, player, expires) VALUES($1, $2, $3)");
    }

    // Checking the code and marking it used is one UPDATE. Of two claims at once, the second waits
    // for the row, finds it used and gets nothing. A code whose expiry equals now no longer
    // counts, and the answer does not tell unknown, used and expired codes apart.
    std::optional<int64_t> ClaimTransferCode(const std::string& codeHash, Millis now) override {
        Pool::Lease c = pool_.Take();
        const Result r = Params().Add(codeHash).Add(now).Exec(
            *c,
            "UPDATE transfer_codes SET used = 1 WHERE code_hash = $1 AND used = 0 AND expires > $2 "
            "RETURNING player");
        if (!r.Ok() || r.Rows() == 0) return std::nullopt;
        return r.Int(0, 0);
    }

private:
    // Takes the connection from its caller, so PostRun can use it under the lease it already
    // holds. The hash is UNIQUE, so at most one row comes back.
    static std::optional<Run> RunWithHash(PGconn* c, const std::string& hash) {
        const Result r = Params().Add(hash).Exec(
            c,
            "SELECT id, player, level, score, frames, posted, week FROM runs "
            "WHERE record_hash = $1");
        if (!r.Ok() || r.Rows() == 0) return std::nullopt;
        return RunFrom(r, 0);
    }

    // The run's ticket used and its bests raised, announced to the other processes as the
    // transaction commits.
    static PostOutcome Commit(PGconn* c, Transaction& t, PostOutcome out,
                              const std::string& ticket) {
        // Reuse of a ticket is barred by the UNIQUE ticket column in runs; this mark is what
        // UnusedTickets and FindTicket read.
        Params()
            .Add(out.run.id)
            .Add(ticket)
            .Exec(c, "UPDATE tickets SET run = $1 WHERE id = $2 AND run IS NULL");
        // A run counts on two boards, that of all time and that of its week. It may raise one and
        // not the other, and only a raised one is reported and announced.
        for (const std::string& period : {std::string("all"), out.run.week}) {
            if (!RaiseBest(c, out.run, period)) continue;
            out.bests.push_back(period);
            // The function form is used because NOTIFY itself takes no parameters. PostgreSQL
            // delivers the message when the transaction commits and drops it on a rollback. This
            // process's own listener sits on another connection and receives it too.
            Params()
                .Add(kBestsChannel)
                .Add(Announcement(out.run, period))
                .Exec(c, "SELECT pg_notify($1, $2)");
        }
        if (!t.Commit()) out.status = PostStatus::Failed;
        return out;
    }

    // A run the database would not take, its transaction rolled back: its ticket used, or the
    // same record posted meanwhile (by another process), or a failure.
    static PostOutcome Refused(PGconn* c, const std::string& state, const std::string& constraint,
                               const std::string& recordHash) {
        PostOutcome out;
        out.status = PostStatus::Failed;
        if (state != kUniqueViolation) return out;
        // The name PostgreSQL gave the UNIQUE on record_hash. The run found is the one stored by
        // whoever was first, so the caller gets the same answer as for a plain repeat.
        if (constraint == "runs_record_hash_key") {
            if (std::optional<Run> same = RunWithHash(c, recordHash)) {
                out.status = PostStatus::Same;
                out.run = *same;
                return out;
            }
        }
        out.status = PostStatus::TicketUsed;
        return out;
    }

    // Inserts the player's first best, or replaces it only by a strictly higher score: with 500
    // stored, another 500 changes nothing and keeps the earlier run, while 501 takes its place.
    // The test is inside the statement, so runs posted at once cannot lower a best.
    static bool RaiseBest(PGconn* c, const Run& run, const std::string& period) {
        const Result r = Params()
                             .Add(run.level)
                             .Add(period)
                             .Add(run.player)
                             .Add(run.score)
                             .Add(run.posted)
                             .Add(run.id)
                             .Exec(c,
                                   "INSERT INTO bests(level, period, player, score, posted, run) "
                                   "VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT (level, period, "
                                   "player) DO UPDATE SET score = excluded.score, posted = "
                                   "excluded.posted, run = excluded.run WHERE excluded.score > "
                                   "bests.score");
        return r.Ok() && r.Changed() == 1;
    }

    // Only on top of `version`: the first write inserts, later ones update that version (a
    // write racing it waits for its row, then finds the version moved on). The set-aside copy
    // goes in the same transaction, so it is stored only with the write it came with.
    static bool WriteOnTop(PGconn* c, int64_t player, int64_t version, const std::string& document,
                           const SetAside* aside) {
        Transaction t(c);
        // Version 0 stands for no progress stored yet, and the first write is stored as version 1,
        // in step with the version + 1 that WriteProgress returns. If a row exists already, the
        // INSERT changes nothing.
        const Result r =
            version == 0 ? Params().Add(player).Add(document).Exec(
                               c,
                               "INSERT INTO progress(player, version, document) VALUES($1, 1, $2) "
                               "ON CONFLICT (player) DO NOTHING")
                         : Params().Add(player).Add(version).Add(document).Exec(
                               c,
                               "UPDATE progress SET version = version + 1, document = $3 "
                               "WHERE player = $1 AND version = $2");
        if (!r.Ok() || r.Changed() != 1) return false;
        // Returning here also undoes the progress written just above, through the transaction's
        // destructor.
        if (aside && !PutAside(c, player, *aside)) return false;
        return t.Commit();
    }

    // In place of any copy set aside before.
    static bool PutAside(PGconn* c, int64_t player, const SetAside& aside) {
        return Params()
            .Add(player)
            .Add(aside.document)
            .Add(aside.at)
            .Exec(c,
                  "INSERT INTO progress_aside(player, document, set_at) VALUES($1, $2, $3) "
                  "ON CONFLICT (player) DO UPDATE SET document = excluded.document, "
                  "set_at = excluded.set_at")
            .Ok();
    }

    // Gives an empty Progress when the player has none stored or the query fails.
    static Progress ProgressOf(PGconn* c, int64_t player) {
        const Result r = Params().Add(player).Exec(
            c, "SELECT version, document FROM progress WHERE player = $1");
        if (!r.Ok() || r.Rows() == 0) return {};
        return {r.Int(0, 0), r.Text(0, 1)};
    }

    // The listener's loop: LISTEN on a connection of its own, each announcement to the watch; a
    // lost connection is made again, and the watch told it may have missed some.
    void Listen() {
        // Owned by this thread and not part of the pool: LISTEN holds for one session, which has
        // to stay open to hear anything.
        PGconn* c = nullptr;
        while (!stopping_) {
            if (!c || PQstatus(c) != CONNECTION_OK) {
                if (c) PQfinish(c);
                c = Connect(url_);
                if (PQstatus(c) != CONNECTION_OK || !Exec(c, "LISTEN ivorela_bests").Ok()) {
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    continue;
                }
                // Called once LISTEN is in force, on the first connection as well. Whatever is
                // announced from then on will be heard, so catching up at this point leaves no
                // gap.
                if (watch_.resync) watch_.resync();
            }
            WaitForInput(c);
            // Reads what has arrived without blocking. It is also how a lost connection is
            // noticed: its status changes, and the next round connects again.
            PQconsumeInput(c);
            // One read may bring several announcements, so they are taken until none is left; each
            // is allocated by libpq and freed here.
            while (PGnotify* n = PQnotifies(c)) {
                Announced(n->extra);
                PQfreemem(n);
            }
        }
        if (c) PQfinish(c);
    }

    static void WaitForInput(PGconn* c) {
        const int socket = PQsocket(c);
        // A connection without a socket is lost; there is nothing to wait for, and the caller's
        // loop finds out from its status.
        if (socket < 0) return;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket, &readable);
        // At most 0.2 seconds, so that the loop looks at the stop flag about five times a second
        // even when nothing arrives.
        timeval wait{0, 200'000};
        select(socket + 1, &readable, nullptr, nullptr, &wait);
    }

    // Runs on the listener's thread, and so does the callback. Text that does not parse into all
    // six fields is dropped, as is any announcement when no callback is set.
    void Announced(const char* text) {
        std::istringstream in(text);
        int level = 0;
        std::string period;
        BoardEntry e;
        if (in >> level >> period >> e.player >> e.score >> e.posted >> e.run && watch_.raised)
            watch_.raised(level, period, e);
    }

    std::string url_;
    Pool pool_;
    // Written only while no listener runs, so it needs no lock.
    BestsWatch watch_;
    // Set by the thread that stops the watch and read by the listener, hence atomic.
    std::atomic<bool> stopping_{false};
    std::thread listener_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url, size_t connections,
                                         std::string& error) {
    auto store = std::make_unique<PostgresStore>(url);
    // At least one connection, because Take on an empty pool would wait forever. When opening
    // fails, the store goes out of scope here and closes the connections it had made.
    if (!store->Open(std::max<size_t>(connections, 1), error)) return nullptr;
    return store;
}

}  // namespace server
