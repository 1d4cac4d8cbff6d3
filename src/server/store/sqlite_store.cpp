// The SQLite engine: one file in write-ahead-log mode, every write a transaction flushed to disk
// before it returns, statements prepared with bound parameters; writes serialised on one
// connection, the reads that boards and sign-ins make on connections of their own.
#include <sqlite3.h>

#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "server/store/migrations.h"
#include "server/store/store.h"

namespace server {
namespace {

// A day in milliseconds, 86,400,000, so `now / kDay` numbers whole days and two times give the
// same number when they fall in the same one: 172,800,000 through 259,199,999 all give 2.
constexpr Millis kDay = 24LL * 60 * 60 * 1000;

// One prepared statement, finalised when it goes; binds count from 1.
class Statement {
public:
    // A failed prepare leaves `stmt_` null instead of reporting here. `Step()` turns that null
    // into SQLITE_ERROR, so `Row()` and `Done()` return false and callers need only check the
    // result of the step.
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    // Finalising a null statement is a no-op, so a failed prepare needs no special case.
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalise the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    // Ready to run again with new values.
    void Reset() {
        // A statement that has been stepped must be reset before it takes new values. Resetting
        // alone keeps the old bindings, so they are cleared as well and no parameter carries over
        // from the previous run.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Statement& Bind(int i, int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Statement& Bind(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite take its own copy during the call, so `v` may be a
        // temporary. The length is passed explicitly, so bytes after an embedded NUL are kept, and
        // an empty string is bound as empty text, not as NULL.
        sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLite never treats a blob and a text value as equal, even with the same bytes, so a column
    // written through this has to be searched through it too, as `record_hash` is.
    Statement& BindBlob(int i, const std::string& v) {
        sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    bool Row() { return Step() == SQLITE_ROW; }
    bool Done() { return Step() == SQLITE_DONE; }
    int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool Null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    // Serves text and blob columns alike by taking the raw bytes and their count. SQLite returns a
    // null pointer for NULL and for a zero-length blob, and both become an empty string; use
    // `Null()` where the difference matters.
    std::string Text(int column) const {
        const auto* p = sqlite3_column_blob(stmt_, column);
        const int n = sqlite3_column_bytes(stmt_, column);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    // IMMEDIATE takes the write lock at the start rather than at the first write, so what a method
    // reads inside the transaction cannot be changed by another connection before it writes.
    // Declare it after the mutex's lock and before the statements: destruction runs in reverse, so
    // statements are finalised first, then any rollback happens, and only then is the mutex
    // released.
    explicit Transaction(sqlite3* db) : db_(db) { sqlite3_exec(db, "BEGIN IMMEDIATE", 0, 0, 0); }
    ~Transaction() {
        if (!done_) sqlite3_exec(db_, "ROLLBACK", 0, 0, 0);
    }
    bool Commit() {
        done_ = true;
        return sqlite3_exec(db_, "COMMIT", 0, 0, 0) == SQLITE_OK;
    }

private:
    sqlite3* db_;
    bool done_ = false;
};

// Reads columns by position, so each SELECT passed here must list id, player, level, score,
// frames, posted, week in that order. The statement must be standing on a row, meaning `Row()` has
// just returned true.
Run RunFrom(const Statement& s) {
    Run r;
    r.id = s.Int(0);
    r.player = s.Int(1);
    r.level = static_cast<int>(s.Int(2));
    r.score = static_cast<int32_t>(s.Int(3));
    r.frames = static_cast<uint32_t>(s.Int(4));
    r.posted = s.Int(5);
    r.week = s.Text(6);
    return r;
}

// Connections that only read, lent one to a call: in write-ahead-log mode they read beside the
// writer and beside each other, and each sees every write committed before its read began.
class Readers {
public:
    explicit Readers(std::string path) : path_(std::move(path)) {}
    ~Readers() {
        // Closes only the connections that have been given back, so every one lent out must return
        // before this runs.
        for (sqlite3* db : idle_) sqlite3_close(db);
    }
    Readers(const Readers&) = delete;
    Readers& operator=(const Readers&) = delete;

    // A connection, or null when none can be opened (the caller then reads on the writer).
    sqlite3* Take() {
        {
            // The lock covers just the idle list. Opening a file happens outside it, so one slow
            // open does not hold up calls that could reuse an idle connection. The pool grows to
            // the largest number of reads that ran at once and keeps those connections until the
            // store goes.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!idle_.empty()) {
                sqlite3* db = idle_.back();
                idle_.pop_back();
                return db;
            }
        }
        sqlite3* db = nullptr;
        // NOMUTEX drops SQLite's own locking for the connection, which is sound because a
        // connection is lent to one call at a time. READONLY also means the file must already
        // exist; the writer creates it in `OpenSqliteStore`.
        const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path_.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle that has to be released, and closing
            // null does nothing.
            sqlite3_close(db);
            return nullptr;
        }
        // Waits up to 5,000 ms for a lock before a statement fails as busy.
        sqlite3_busy_timeout(db, 5000);
        return db;
    }
    void Give(sqlite3* db) {
        std::lock_guard<std::mutex> lock(mutex_);
        idle_.push_back(db);
    }

private:
    std::string path_;
    std::mutex mutex_;
    std::vector<sqlite3*> idle_;
};

// Public methods either lock `mutex_` and use `db_`, or go through `Read`. The private helpers
// `RunWithHash`, `RaiseBest`, `ProgressOf` and `PutAside` take no lock and expect the caller to
// hold it: the mutex is not recursive, so locking again in a helper would deadlock.
class SqliteStore : public Store {
public:
    SqliteStore(sqlite3* db, const std::string& path) : db_(db), readers_(path) {}
    ~SqliteStore() override { sqlite3_close(db_); }

    // The player and their first secret are stored together or not at all: an early return leaves
    // the transaction uncommitted and it rolls back. 0 means failure.
    int64_t CreatePlayer(const std::string& name, const std::string& secretHash,
                         Millis now) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Transaction t(db_);
        Statement insert(db_, "INSERT INTO players(name, created) VALUES(?, ?)");
        if (!insert.Bind(1, name).Bind(2, now).Done()) return 0;
        // The row id belongs to the connection's latest insert, so it is read before the insert
        // into `secrets` can replace it, and under the mutex so that no other call inserts in
        // between.
        const int64_t id = sqlite3_last_insert_rowid(db_);
        Statement secret(db_, "INSERT INTO secrets(player, hash) VALUES(?, ?)");
        if (!secret.Bind(1, id).Bind(2, secretHash).Done()) return 0;
        return t.Commit() ? id : 0;
    }

    std::optional<Player> FindPlayer(int64_t id) override {
        return Read([id](sqlite3* db) -> std::optional<Player> {
            Statement s(db, "SELECT id, name, created FROM players WHERE id = ?");
            if (!s.Bind(1, id).Row()) return std::nullopt;
            return Player{s.Int(0), s.Text(1), s.Int(2)};
        });
    }

    std::vector<std::string> SecretHashes(int64_t player) override {
        return Read([player](sqlite3* db) {
            // Ordered by rowid, which is normally the order in which the secrets were added.
            Statement s(db, "SELECT hash FROM secrets WHERE player = ? ORDER BY rowid");
            s.Bind(1, player);
            std::vector<std::string> hashes;
            while (s.Row()) hashes.push_back(s.Text(0));
            return hashes;
        });
    }

    void AddSecret(int64_t player, const std::string& secretHash) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Statement s(db_, "INSERT INTO secrets(player, hash) VALUES(?, ?)");
        s.Bind(1, player).Bind(2, secretHash).Done();
    }

    RenameStatus Rename(int64_t player, const std::string& name, Millis now, int perDay) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Transaction t(db_);
        const int64_t day = now / kDay;
        Statement read(db_, "SELECT rename_day, renames FROM players WHERE id = ?");
        if (!read.Bind(1, player).Row()) return RenameStatus::TooMany;
        // The count holds only for the day stored beside it; on any other day it starts again from
        // 0. With `perDay` 3, a row holding day 20000 and 3 renames refuses another on day 20000,
        // while on day 20001 it counts as 0 and is written back as day 20001 with 1. A player with
        // no row also gets TooMany, from the check above.
        const int64_t renames = read.Int(0) == day ? read.Int(1) : 0;
        if (renames >= perDay) return RenameStatus::TooMany;
        Statement write(db_,
                        "UPDATE players SET name = ?, rename_day = ?, renames = ? WHERE id = ?");
        write.Bind(1, name).Bind(2, day).Bind(3, renames + 1).Bind(4, player).Done();
        t.Commit();
        return RenameStatus::Renamed;
    }

    int64_t PlayerCount() override {
        std::lock_guard<std::mutex> lock(mutex_);
        Statement s(db_, "SELECT COUNT(*) FROM players");
        return s.Row() ? s.Int(0) : 0;
    }

    std::map<int64_t, std::string> Names(const std::vector<int64_t>& players) override {
        return Read([&players](sqlite3* db) {
            // One read transaction for all of them: one look at the log, and names of one moment.
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            std::map<int64_t, std::string> names;
            {
                // The inner scope finalises the statement before COMMIT, so no open read keeps the
                // transaction's snapshot alive when the connection goes back to the pool.
                Statement s(db, "SELECT name FROM players WHERE id = ?");
                for (int64_t id : players) {
                    s.Reset();
                    // An unknown id gets no entry in the map, and a repeated id just sets the same
                    // entry again.
                    if (s.Bind(1, id).Row()) names[id] = s.Text(0);
                }
            }
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            return names;
        });
    }

    void AddTicket(const Ticket& t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Statement s(db_,
                    "INSERT INTO tickets(id, player, engine_seed, game_seed, issued) "
                    "VALUES(?, ?, ?, ?, ?)");
        s.Bind(1, t.id)
            .Bind(2, t.player)
            .Bind(3, static_cast<int64_t>(t.engineSeed))
            .Bind(4, static_cast<int64_t>(t.gameSeed))
            .Bind(5, t.issued)
            .Done();
    }

    int64_t UnusedTickets(int64_t player, Millis since) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // The bound is strict: a ticket issued exactly at `since` is not counted. A ticket counts
        // as unused while its `run` is NULL, which `PostRun` fills in.
        Statement s(db_,
                    "SELECT COUNT(*) FROM tickets WHERE player = ? AND issued > ? AND run IS NULL");
        return s.Bind(1, player).Bind(2, since).Row() ? s.Int(0) : 0;
    }

    std::optional<Ticket> FindTicket(const std::string& id) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Statement s(db_,
                    "SELECT id, player, engine_seed, game_seed, issued, run FROM tickets "
                    "WHERE id = ?");
        if (!s.Bind(1, id).Row()) return std::nullopt;
        Ticket t;
        t.id = s.Text(0);
        t.player = s.Int(1);
        t.engineSeed = static_cast<uint64_t>(s.Int(2));
        t.gameSeed = static_cast<uint64_t>(s.Int(3));
        t.issued = s.Int(4);
        // Reading NULL as an integer gives 0, so the check is what keeps an unused ticket's `run`
        // unset instead of pointing at run 0.
        if (!s.Null(5)) t.run = s.Int(5);
        return t;
    }

    // The run, its ticket's use and the bests it raises are one transaction, so a board never
    // shows a best whose run was not stored. The order matters: the hash lookup comes first so
    // that sending the same record again gets the stored run back as Same, rather than being
    // refused for its used ticket.
    PostOutcome PostRun(const NewRun& run) override {
        std::lock_guard<std::mutex> lock(mutex_);
        PostOutcome out;
        Transaction t(db_);
        if (std::optional<Run> same = RunWithHash(run.recordHash)) {
            out.status = PostStatus::Same;
            out.run = *same;
            return out;
        }
        Statement insert(db_,
                         "INSERT INTO runs(player, ticket, record, record_hash, level, score, "
                         "frames, posted, week) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.Bind(1, run.player).Bind(2, run.ticket).BindBlob(3, run.record);
        insert.BindBlob(4, run.recordHash).Bind(5, run.level).Bind(6, run.score);
        insert.Bind(7, run.frames).Bind(8, run.posted).Bind(9, run.week);
        if (insert.Step() != SQLITE_DONE) {
            // The error code must be read before another call on this connection replaces it. A
            // repeated record hash was ruled out above within the same transaction, so a
            // uniqueness failure is taken to mean the ticket; any other error is Failed.
            const bool used = sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE;
            out.status = used ? PostStatus::TicketUsed : PostStatus::Failed;
            return out;
        }
        // Filled in field order, with the row id taken before `RaiseBest` makes inserts of its own
        // on this connection.
        out.run = {sqlite3_last_insert_rowid(db_),
                   run.player,
                   run.level,
                   run.score,
                   run.frames,
                   run.posted,
                   run.week};
        Statement use(db_, "UPDATE tickets SET run = ? WHERE id = ? AND run IS NULL");
        use.Bind(1, out.run.id).Bind(2, run.ticket).Done();
        // Each run competes in two periods, "all" and its own week. `bests` lists the ones where
        // it became the player's best, which may be neither, one or both.
        for (const std::string& period : {std::string("all"), run.week}) {
            if (RaiseBest(out.run, period)) out.bests.push_back(period);
        }
        if (!t.Commit()) out.status = PostStatus::Failed;
        return out;
    }

    std::optional<Run> FindRunByHash(const std::string& recordHash) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return RunWithHash(recordHash);
    }

    std::optional<Run> FindRun(int64_t id) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Statement s(db_,
                    "SELECT id, player, level, score, frames, posted, week FROM runs WHERE id = ?");
        if (!s.Bind(1, id).Row()) return std::nullopt;
        return RunFrom(s);
    }

    std::optional<std::string> RunRecord(int64_t run) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Statement s(db_, "SELECT record FROM runs WHERE id = ?");
        if (!s.Bind(1, run).Row()) return std::nullopt;
        return s.Text(0);
    }

    // `take` runs while the query is still open. When no reader could be opened, it also runs with
    // `mutex_` held, so it must not call back into the store.
    void ForEachBest(int level, const std::string& period,
                     const std::function<void(const BoardEntry&)>& take) override {
        Read([&](sqlite3* db) {
            Statement s(db,
                        "SELECT player, score, posted, run FROM bests WHERE level = ? AND "
                        "period = ?");
            s.Bind(1, level).Bind(2, period);
            while (s.Row()) {
                take({s.Int(0), static_cast<int32_t>(s.Int(1)), s.Int(2), s.Int(3)});
            }
        });
    }

    bool Unlock(int64_t player, const std::string& achievement, Millis now) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Statement s(db_,
                    "INSERT INTO achievements(player, name, unlocked) VALUES(?, ?, ?) "
                    "ON CONFLICT(player, name) DO NOTHING");
        s.Bind(1, player).Bind(2, achievement).Bind(3, now).Done();
        // A new row counts as one change and a conflict that does nothing as zero, so this is true
        // the first time and false when the player already had the achievement. It relies on the
        // mutex, since the count belongs to the connection's latest write.
        return sqlite3_changes(db_) == 1;
    }

    std::map<std::string, Millis> Achievements(int64_t player) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Statement s(db_, "SELECT name, unlocked FROM achievements WHERE player = ?");
        s.Bind(1, player);
        std::map<std::string, Millis> got;
        while (s.Row()) got[s.Text(0)] = s.Int(1);
        return got;
    }

    std::map<std::string, int64_t> AchievementCounts() override {
        std::lock_guard<std::mutex> lock(mutex_);
        Statement s(db_, "SELECT name, COUNT(*) FROM achievements GROUP BY name");
        std::map<std::string, int64_t> counts;
        while (s.Row()) counts[s.Text(0)] = s.Int(1);
        return counts;
    }

    Progress ReadProgress(int64_t player) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return ProgressOf(player);
    }

    // Writes only if the caller saw the latest version, so two devices cannot silently overwrite
    // each other. With version 4 stored, the first writer passing 4 stores 5; a second one also
    // passing 4 gets the stored version 5 back with `written` false, and can merge and try again.
    // A failed write likewise returns what was stored before.
    Progress WriteProgress(int64_t player, int64_t version, const std::string& document,
                           const SetAside* aside, bool& written) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Transaction t(db_);
        written = false;
        const Progress stored = ProgressOf(player);
        if (stored.version != version) return stored;
        Statement s(db_,
                    "INSERT INTO progress(player, version, document) VALUES(?, ?, ?) "
                    "ON CONFLICT(player) DO UPDATE SET version = excluded.version, "
                    "document = excluded.document");
        if (!s.Bind(1, player).Bind(2, version + 1).Bind(3, document).Done()) return stored;
        // Done in the same transaction, so if the copy cannot be kept the new document is rolled
        // back too. A null `aside` leaves any earlier copy as it was.
        if (aside && !PutAside(player, *aside)) return stored;
        written = t.Commit();
        return written ? Progress{version + 1, document} : stored;
    }

    std::optional<SetAside> ReadSetAside(int64_t player) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Statement s(db_, "SELECT document, set_at FROM progress_aside WHERE player = ?");
        if (!s.Bind(1, player).Row()) return std::nullopt;
        return SetAside{s.Text(0), s.Int(1)};
    }

    void AddTransferCode(const std::string& codeHash, int64_t player, Millis expires) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Statement s(db_, "INSERT INTO transfer_codes(code_hash, player, expires) VALUES(?, ?, ?)");
        s.Bind(1, codeHash).Bind(2, player).Bind(3, expires).Done();
    }

    // Lookup and marking share one immediate transaction, so a code can be claimed once even when
    // two claims arrive together. Expiry is strict: a code with `expires` 1000 is refused at `now`
    // 1000. Unknown, used and expired codes, and failed writes, all give the same empty result.
    std::optional<int64_t> ClaimTransferCode(const std::string& codeHash, Millis now) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Transaction t(db_);
        Statement s(db_,
                    "SELECT player FROM transfer_codes WHERE code_hash = ? AND used = 0 "
                    "AND expires > ?");
        if (!s.Bind(1, codeHash).Bind(2, now).Row()) return std::nullopt;
        const int64_t player = s.Int(0);
        Statement use(db_, "UPDATE transfer_codes SET used = 1 WHERE code_hash = ?");
        if (!use.Bind(1, codeHash).Done() || !t.Commit()) return std::nullopt;
        return player;
    }

private:
    // `read(connection)` on a reader of its own, or on the writer when no reader can be opened.
    template <class F>
    std::invoke_result_t<F&, sqlite3*> Read(F&& read) {
        // Gives the connection back on every way out, including an exception from `read`. The
        // statements are locals of `read`, so they are finalised before the connection becomes
        // available to another call. Results must therefore be copied out of the statement, not
        // point into it.
        struct Lent {
            Readers& readers;
            sqlite3* db;
            ~Lent() {
                if (db) readers.Give(db);
            }
        } lent{readers_, readers_.Take()};
        if (lent.db) return read(lent.db);
        // Reached only when no reader was available, so calls using a reader never wait for the
        // writer's mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        return read(db_);
    }

    std::optional<Run> RunWithHash(const std::string& recordHash) {
        Statement s(db_,
                    "SELECT id, player, level, score, frames, posted, week FROM runs "
                    "WHERE record_hash = ?");
        if (!s.BindBlob(1, recordHash).Row()) return std::nullopt;
        return RunFrom(s);
    }

    bool RaiseBest(const Run& run, const std::string& period) {
        Statement s(db_,
                    "INSERT INTO bests(level, period, player, score, posted, run) "
                    "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(level, period, player) DO UPDATE SET "
                    "score = excluded.score, posted = excluded.posted, run = excluded.run "
                    "WHERE excluded.score > bests.score");
        // A strictly higher score is needed to replace a best. With 500 stored, another 500
        // changes nothing and keeps the earlier `posted`, which ranks higher among equal scores,
        // while 501 replaces score, time and run together. The change count tells these apart: 1
        // for a first or better score, 0 otherwise.
        s.Bind(1, run.level).Bind(2, period).Bind(3, run.player).Bind(4, run.score);
        s.Bind(5, run.posted).Bind(6, run.id);
        return s.Done() && sqlite3_changes(db_) == 1;
    }

    Progress ProgressOf(int64_t player) {
        Statement s(db_, "SELECT version, document FROM progress WHERE player = ?");
        // A player who has saved nothing gets a default `Progress`, whose version is what
        // `WriteProgress` compares for a first save.
        if (!s.Bind(1, player).Row()) return {};
        return {s.Int(0), s.Text(1)};
    }

    // In place of any copy set aside before.
    bool PutAside(int64_t player, const SetAside& aside) {
        Statement s(db_,
                    "INSERT INTO progress_aside(player, document, set_at) VALUES(?, ?, ?) "
                    "ON CONFLICT(player) DO UPDATE SET document = excluded.document, "
                    "set_at = excluded.set_at");
        return s.Bind(1, player).Bind(2, aside.document).Bind(3, aside.at).Done();
    }

    sqlite3* db_;
    // Guards `db_` for whole methods, not single statements, because row ids, change counts and
    // error codes are kept per connection and would mix between calls.
    std::mutex mutex_;
    Readers readers_;
};

}  // namespace

// On success the store owns the connection and closes it; on failure it is closed here, `error` is
// set for a failed open, and null is returned.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. The handle is null
        // only when SQLite could not allocate it.
        error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    // Set before migrating, since the foreign key setting has no effect inside a transaction. That
    // setting and `synchronous` belong to the connection and must be made at each open, while WAL
    // mode stays with the file, which is why the readers need not ask for it.
    for (const char* pragma :
         {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"}) {
        sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    }
    // Runs before the store exists, so no reader can open the file until its tables are in place.
    if (!MigrateSqlite(db, error)) {
        sqlite3_close(db);
        return nullptr;
    }
    return std::make_unique<SqliteStore>(db, path);
}

}  // namespace server
