// The schema's versions for SQLite, and applying them.
#include "server/store/migrations.h"

#include <sqlite3.h>

namespace server {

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
    };
    return versions;
}

namespace {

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
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const std::string& sql : statements) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            error = "schema version " + std::to_string(version) + ": " + sqlite3_errmsg(db);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO schema_version(version) VALUES(?)", -1, &s, nullptr);
    sqlite3_bind_int(s, 1, version);
    const bool stored = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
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
    if (current > static_cast<int>(versions.size())) {
        error = "the database is at schema version " + std::to_string(current) +
                ", newer than this server's " + std::to_string(versions.size());
        return false;
    }
    for (int v = current + 1; v <= static_cast<int>(versions.size()); ++v) {
        if (!Apply(db, v, versions[static_cast<size_t>(v - 1)], error)) return false;
    }
    return true;
}

}  // namespace server
