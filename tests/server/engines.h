// The storage engines every store and service test runs on: SQLite in a fresh folder, and
// PostgreSQL in a fresh database when IVORELA_TEST_POSTGRES names a server (scripts/test starts
// one; with IVORELA_REQUIRE_POSTGRES set, a missing one is a failure, not a skip).
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/store/migrations.h"
#include "server/store/store.h"

namespace servertest {

struct EngineCase {
    const char* name;
    // A fresh place for a store (a folder, a database), opened (again) and dropped.
    std::function<std::string()> make;
    std::function<std::unique_ptr<server::Store>(const std::string& place, std::string& error)>
        open;
    std::function<void(const std::string& place)> drop;
    // Runs statements of the engine's own dialect in a place, with no store open on it; false at
    // the first that fails. Its schema's versions, for a database made by an older server.
    std::function<bool(const std::string& place, const std::vector<std::string>& statements)> run;
    std::function<const std::vector<std::vector<std::string>>&()> versions;
};

inline std::string PostgresServer() {
    const char* url = std::getenv("IVORELA_TEST_POSTGRES");
    return url ? url : "";
}

// Runs statements, one by one, on one of the server's databases; false at the first that fails.
inline bool RunPostgres(const std::string& database, const std::vector<std::string>& statements) {
    PGconn* c = PQconnectdb((PostgresServer() + " dbname=" + database).c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    for (size_t i = 0; ok && i < statements.size(); ++i) {
        PGresult* r = PQexec(c, statements[i].c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    PQfinish(c);
    return ok;
}

// Runs one statement on the server's maintenance database; false when it fails.
inline bool PostgresAdmin(const std::string& sql) { return RunPostgres("postgres", {sql}); }

inline bool RunSqlite(const std::string& dir, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open((dir + "/test.db").c_str(), &db) == SQLITE_OK;
    for (size_t i = 0; ok && i < statements.size(); ++i) {
        ok = sqlite3_exec(db, statements[i].c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(db);
    return ok;
}

inline std::vector<EngineCase> StoreEngines() {
    std::vector<EngineCase> engines;
    engines.push_back({"sqlite",
                       [] {
                           char pattern[] = "/tmp/ivorela-store-XXXXXX";
                           return std::string(::mkdtemp(pattern) ? pattern : "");
                       },
                       [](const std::string& dir, std::string& error) {
                           return server::OpenSqliteStore(dir + "/test.db", error);
                       },
                       [](const std::string& dir) { std::filesystem::remove_all(dir); }, RunSqlite,
                       server::SqliteMigrations});
    if (PostgresServer().empty()) return engines;
    engines.push_back({"postgres",
                       [] {
                           static std::atomic<int> made{0};
                           const std::string name = "ivorela_t_" + std::to_string(::getpid()) +
                                                    "_" + std::to_string(made++);
                           EXPECT_TRUE(PostgresAdmin("CREATE DATABASE " + name));
                           return name;
                       },
                       [](const std::string& name, std::string& error) {
                           return server::OpenPostgresStore(PostgresServer() + " dbname=" + name, 8,
                                                            error);
                       },
                       [](const std::string& name) {
                           PostgresAdmin("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
                       },
                       RunPostgres, server::PostgresMigrations});
    return engines;
}

inline std::string EngineName(const ::testing::TestParamInfo<EngineCase>& info) {
    return info.param.name;
}

}  // namespace servertest
