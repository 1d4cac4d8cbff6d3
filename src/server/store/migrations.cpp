// The schema's versions for SQLite and PostgreSQL, and applying them.
#include "server/store/migrations.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>

namespace server {

// The entry at index v - 1 is version v, so the position of a list is its number, and inserting or
// removing one would renumber those after it. The list is built on the first call and kept for the
// life of the process. Two UNIQUE columns in runs let a ticket, and a record's hash, appear once;
// the key of bests allows one row for a player on each level and period.
const std::vector<std::vector<std::string>>& SqliteMigrations() {
    static const std::vector<std::vector<std::string>> versions = {
        // 1: players, tickets, runs and boards, achievements, progress, transfer codes.
        {
            "CREATE TABLE players(id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
            "created INTEGER NOT NULL, rename_day INTEGER NOT NULL DEFAULT 0, "
            "renames INTEGER NOT NULL DEFAULT 0)",
            "CREATE TABLE secrets(player INTEGER NOT NULL REFERENCES players(id), "
            "hash TEXT NOT NULL)",
            "CREATE INDEX secrets_by_player ON secrets(player)",
            "CREATE TABLE tickets(id TEXT PRIMARY KEY, player INTEGER NOT NULL "
            "REFERENCES players(id), engine_seed INTEGER NOT NULL, game_seed INTEGER NOT NULL, "
            "issued INTEGER NOT NULL, run INTEGER)",
            "CREATE INDEX tickets_by_player ON tickets(player, issued)",
            "CREATE TABLE runs(id INTEGER PRIMARY KEY, player INTEGER NOT NULL "
            "REFERENCES players(id), ticket TEXT NOT NULL UNIQUE, record BLOB NOT NULL, "
            "record_hash BLOB NOT NULL UNIQUE, level INTEGER NOT NULL, score INTEGER NOT NULL, "
            "frames INTEGER NOT NULL, posted INTEGER NOT NULL, week TEXT NOT NULL)",
            "CREATE TABLE bests(level INTEGER NOT NULL, period TEXT NOT NULL, "
            "player INTEGER NOT NULL, score INTEGER NOT NULL, posted INTEGER NOT NULL, "
            "run INTEGER NOT NULL, PRIMARY KEY(level, period, player))",
            "CREATE TABLE achievements(player INTEGER NOT NULL REFERENCES players(id), "
            "name TEXT NOT NULL, unlocked INTEGER NOT NULL, PRIMARY KEY(player, name))",
            "CREATE TABLE progress(player INTEGER PRIMARY KEY REFERENCES players(id), "
            "version INTEGER NOT NULL, document TEXT NOT NULL)",
            "CREATE TABLE transfer_codes(code_hash TEXT PRIMARY KEY, player INTEGER NOT NULL "
            "REFERENCES players(id), expires INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0)",
        },
        // 2: each player's set-aside copy of their progress.
        {
            "CREATE TABLE progress_aside(player INTEGER PRIMARY KEY REFERENCES players(id), "
            "document TEXT NOT NULL, set_at INTEGER NOT NULL)",
        },
    };
    return versions;
}

// Must hold as many versions as the SQLite list if their numbers are to mean the same. Times and
// ids are BIGINT because INTEGER has only 32 bits here, too few for milliseconds since 1970. The
// secrets table has an id of its own, which the store sorts by. The UNIQUE on record_hash gets its
// name, runs_record_hash_key, from PostgreSQL, and the store compares against that name, so
// renaming the table or column affects it.
const std::vector<std::vector<std::string>>& PostgresMigrations() {
    static const std::vector<std::vector<std::string>> versions = {
        // 1: as SQLite's version 1, in PostgreSQL's types.
        {
            "CREATE TABLE players(id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL, "
            "created BIGINT NOT NULL, rename_day BIGINT NOT NULL DEFAULT 0, "
            "renames INTEGER NOT NULL DEFAULT 0)",
            "CREATE TABLE secrets(id BIGSERIAL PRIMARY KEY, player BIGINT NOT NULL "
            "REFERENCES players(id), hash TEXT NOT NULL)",
            "CREATE INDEX secrets_by_player ON secrets(player)",
            "CREATE TABLE tickets(id TEXT PRIMARY KEY, player BIGINT NOT NULL "
            "REFERENCES players(id), engine_seed BIGINT NOT NULL, game_seed BIGINT NOT NULL, "
            "issued BIGINT NOT NULL, run BIGINT)",
            "CREATE INDEX tickets_by_player ON tickets(player, issued)",
            "CREATE TABLE runs(id BIGSERIAL PRIMARY KEY, player BIGINT NOT NULL "
            "REFERENCES players(id), ticket TEXT NOT NULL UNIQUE, record BYTEA NOT NULL, "
            "record_hash TEXT NOT NULL UNIQUE, level INTEGER NOT NULL, score INTEGER NOT NULL, "
            "frames INTEGER NOT NULL, posted BIGINT NOT NULL, week TEXT NOT NULL)",
            "CREATE TABLE bests(level INTEGER NOT NULL, period TEXT NOT NULL, "
            "player BIGINT NOT NULL, score INTEGER NOT NULL, posted BIGINT NOT NULL, "
            "run BIGINT NOT NULL, PRIMARY KEY(level, period, player))",
            "CREATE TABLE achievements(player BIGINT NOT NULL REFERENCES players(id), "
            "name TEXT NOT NULL, unlocked BIGINT NOT NULL, PRIMARY KEY(player, name))",
            "CREATE TABLE progress(player BIGINT PRIMARY KEY REFERENCES players(id), "
            "version BIGINT NOT NULL, document TEXT NOT NULL)",
            "CREATE TABLE transfer_codes(code_hash TEXT PRIMARY KEY, player BIGINT NOT NULL "
            "REFERENCES players(id), expires BIGINT NOT NULL, used INTEGER NOT NULL DEFAULT 0)",
        },
        // 2: as SQLite's version 2.
        {
            "CREATE TABLE progress_aside(player BIGINT PRIMARY KEY REFERENCES players(id), "
            "document TEXT NOT NULL, set_at BIGINT NOT NULL)",
        },
    };
    return versions;
}

namespace {

// The lock every process takes to migrate, so that only one does at a time.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(87870001)";

// Takes over the result and clears it, so it must not be used afterwards. A null result, which
// libpq gives when it is out of memory, counts as a failure. The message stays with the connection
// and can still be read there.
bool PgOk(PGresult* r) {
    const ExecStatusType s = PQresultStatus(r);
    const bool ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    PQclear(r);
    return ok;
}

// Applies one version in one transaction, when the database has not had it yet.
bool PgApply(PGconn* db, int version, const std::vector<std::string>& statements,
             std::string& error) {
    // The advisory lock belongs to the transaction and goes with its COMMIT or ROLLBACK, so each
    // version has to take it again.
    PQclear(PQexec(db, "BEGIN"));
    PQclear(PQexec(db, kMigrationLock));
    // Read again under the lock, since another process may have applied this version while this
    // one waited. At the default isolation level each statement sees what was committed before it
    // began, so the other's row is visible here.
    PGresult* current = PQexec(db, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
    // MAX over an empty table is NULL, which COALESCE turns into 0. A failed read gives -1, which
    // is below every version: the statements are then tried, fail in the aborted transaction and
    // report the error.
    const int at =
        PQresultStatus(current) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(current, 0, 0)) : -1;
    PQclear(current);
    // Another process was first. The COMMIT has nothing to store and only ends the transaction,
    // letting the lock go.
    if (at >= version) return PgOk(PQexec(db, "COMMIT"));
    for (const std::string& sql : statements) {
        if (!PgOk(PQexec(db, sql.c_str()))) {
            // The message is taken before the ROLLBACK, which would replace it with its own
            // outcome.
            error = "schema version " + std::to_string(version) + ": " + PQerrorMessage(db);
            PQclear(PQexec(db, "ROLLBACK"));
            return false;
        }
    }
    // The version's row goes into the same transaction as its statements. PostgreSQL rolls back
    // table changes too, so the tables and the recorded version move together or not at all.
    const std::string mark =
        "INSERT INTO schema_version(version) VALUES(" + std::to_string(version) + ")";
    if (!PgOk(PQexec(db, mark.c_str())) || !PgOk(PQexec(db, "COMMIT"))) {
        error = "schema version " + std::to_string(version) + ": " + PQerrorMessage(db);
        PQclear(PQexec(db, "ROLLBACK"));
        return false;
    }
    return true;
}

// Creates the version table when it is not there yet. MAX over no rows still yields one row,
// holding NULL, which SQLite reads as the integer 0; a new database is therefore at version 0 and
// gets every version.
int CurrentVersion(sqlite3* db) {
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db, "SELECT MAX(version) FROM schema_version", -1, &s, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        version = sqlite3_column_int(s, 0);
    }
    sqlite3_finalize(s);
    return version;
}

bool Apply(sqlite3* db, int version, const std::vector<std::string>& statements,
           std::string& error) {
    // IMMEDIATE takes the write lock at the start of the transaction, not at its first write.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const std::string& sql : statements) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            // Read before the ROLLBACK, as sqlite3_errmsg tells of the latest call on the
            // connection.
            error = "schema version " + std::to_string(version) + ": " + sqlite3_errmsg(db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO schema_version(version) VALUES(?)", -1, &s, nullptr);
    sqlite3_bind_int(s, 1, version);
    // An INSERT returns no rows, so DONE is its success and any other code a failure.
    const bool stored = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    // A COMMIT that fails, for instance because the database is busy, can leave the transaction
    // open; the ROLLBACK below ends it so that the connection can be used again.
    if (!stored || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = "schema version " + std::to_string(version) + ": " + sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

}  // namespace

bool MigrateSqlite(sqlite3* db, std::string& error) {
    const auto& versions = SqliteMigrations();
    const int current = CurrentVersion(db);
    // A database written by a later server is refused untouched. With two versions known here, one
    // at version 3 stops at this test.
    if (current > static_cast<int>(versions.size())) {
        error = "the database is at schema version " + std::to_string(current) +
                ", newer than this server's " + std::to_string(versions.size());
        return false;
    }
    // A database at version 1 starts with v = 2, which is entry 1 of the list; one already at
    // version 2 skips the loop.
    for (int v = current + 1; v <= static_cast<int>(versions.size()); ++v) {
        if (!Apply(db, v, versions[static_cast<size_t>(v - 1)], error)) return false;
    }
    return true;
}

bool MigratePostgres(PGconn* db, std::string& error) {
    // The lock also covers creating the version table, because two sessions running CREATE TABLE
    // IF NOT EXISTS at once can still collide in PostgreSQL.
    PQclear(PQexec(db, "BEGIN"));
    PQclear(PQexec(db, kMigrationLock));
    const bool made =
        PgOk(PQexec(db, "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)"));
    PGresult* current = PQexec(db, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
    const int at =
        PQresultStatus(current) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(current, 0, 0)) : -1;
    PQclear(current);
    // The COMMIT runs only when both steps before it worked, and it frees the lock. PgApply takes
    // the lock again for each version.
    if (!made || at < 0 || !PgOk(PQexec(db, "COMMIT"))) {
        error = std::string("cannot read the schema's version: ") + PQerrorMessage(db);
        PQclear(PQexec(db, "ROLLBACK"));
        return false;
    }
    const auto& versions = PostgresMigrations();
    if (at > static_cast<int>(versions.size())) {
        error = "the database is at schema version " + std::to_string(at) +
                ", newer than this server's " + std::to_string(versions.size());
        return false;
    }
    // The version read above may be out of date by now. If two processes both read 0, the second
    // finds in PgApply that version 1 is in place and moves on to the next.
    for (int v = at + 1; v <= static_cast<int>(versions.size()); ++v) {
        if (!PgApply(db, v, versions[static_cast<size_t>(v - 1)], error)) return false;
    }
    return true;
}

}  // namespace server
