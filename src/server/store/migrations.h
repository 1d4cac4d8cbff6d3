// The schema's versions: each a list of statements, applied in order to a database that has not
// had them yet, its version kept in the database. A new version goes at the end; one that has
// shipped is never changed.
#pragma once

#include <string>
#include <vector>

struct sqlite3;
struct pg_conn;

namespace server {

// The statements of each version, from version 1; the SQLite and PostgreSQL dialects.
const std::vector<std::vector<std::string>>& SqliteMigrations();
const std::vector<std::vector<std::string>>& PostgresMigrations();

// Brings the database up to the last version, each version in one transaction; false, with
// `error` set, at the first that fails (and the database stays at the version before it).
bool MigrateSqlite(sqlite3* db, std::string& error);
// The same on PostgreSQL, under an advisory lock, so that processes starting together migrate
// once.
bool MigratePostgres(pg_conn* db, std::string& error);

}  // namespace server
