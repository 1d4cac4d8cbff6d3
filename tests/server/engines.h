// The storage engines every store and service test runs on: SQLite in a fresh folder, and
// PostgreSQL in a fresh database when IVORELA_TEST_POSTGRES names a server (scripts/test starts
// one; with IVORELA_REQUIRE_POSTGRES set, a missing one is a failure, not a skip).
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/store/store.h"

namespace servertest {

struct EngineCase {
    const char* name;
    // A fresh place for a store (a folder, a database), opened (again) and dropped.
    std::function<std::string()> make;
    std::function<std::unique_ptr<server::Store>(const std::string& place, std::string& error)>
        open;
    std::function<void(const std::string& place)> drop;
};

inline std::string PostgresServer() {
    const char* url = std::getenv("IVORELA_TEST_POSTGRES");
    return url ? url : "";
}

// Runs one statement on the server's maintenance database; false when it fails.
inline bool PostgresAdmin(const std::string& sql) {
    PGconn* c = PQconnectdb((PostgresServer() + " dbname=postgres").c_str());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    PQfinish(c);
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
                       [](const std::string& dir) { std::filesystem::remove_all(dir); }});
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
                       }});
    return engines;
}

inline std::string EngineName(const ::testing::TestParamInfo<EngineCase>& info) {
    return info.param.name;
}

}  // namespace servertest
