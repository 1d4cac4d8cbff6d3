// ivorela-server: the game services on HTTP, over SQLite in its data folder.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "server/api/secrets.h"
#include "server/api/service.h"
#include "server/http/http_server.h"
#include "server/server_options.h"
#include "server/store/store.h"

namespace {

// The server's own key, made once and kept in its folder for the owner alone.
std::string ServerKey(const std::string& dir, std::string& error) {
    const std::string path = dir + "/server.key";
    std::ifstream in(path);
    std::string key;
    // Reading stops at whitespace, so the newline written after the key is not part of it. A
    // missing or empty file, or a word of any length but 64, falls through to making a new key.
    if (in >> key && key.size() == 64) return key;
    key = server::RandomHex(32);
    // The key is written under a second name and renamed at the end, so a write cut short leaves
    // the file at the final name as it was.
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << key << "\n";
        // The stream may hold the text in its buffer; flushing here brings out a failure such as a
        // full disk before the rename.
        if (!out.flush()) {
            error = "cannot write " + part;
            return {};
        }
    }
    ::chmod(part.c_str(), 0600);
    std::error_code failed;
    std::filesystem::rename(part, path, failed);
    if (failed) error = "cannot write " + path + ": " + failed.message();
    return failed ? std::string() : key;
}

int Serve(const server::ServerOptions& o) {
    const std::string dir = o.dataDir.empty() ? server::DefaultServerDataDir() : o.dataDir;
    std::error_code made;
    // Errors go to a code instead of an exception. A folder that cannot be made shows up in the
    // next step, when the key cannot be written there.
    std::filesystem::create_directories(dir, made);
    std::string error;
    const std::string key = ServerKey(dir, error);
    if (key.empty()) {
        std::cerr << "ivorela-server: " << error << "\n";
        return 2;
    }
    // The library returns 0 when it cannot tell the number of cores, so one is the least.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = o.workers ? o.workers : cores;
    // A connection for each thread that may use one at once, and two to spare.
    std::unique_ptr<server::Store> store =
        o.postgres.empty()
            ? server::OpenSqliteStore(dir + "/ivorela.db", error)
            : server::OpenPostgresStore(o.postgres, workers + o.ioThreads + 2, error);
    if (!store) {
        std::cerr << "ivorela-server: " << error << "\n";
        return 2;
    }
    server::ServiceConfig config;
    config.corsOrigins = o.corsOrigins;
    config.keyHex = key;
    config.verifyThreads = workers;
    config.addressLimit = o.addressLimit;
    config.proxies = o.proxies;
    config.newPlayersLimit = o.addressLimit > 0 ? 1.0 : 0.0;
    // The store, the service and the HTTP server are declared in the order they depend on each
    // other; they are destroyed in reverse, the server first.
    server::Service service(*store, config);
    server::HttpServer http(service);
    if (!http.Listen(o.address, o.port, error)) {
        std::cerr << "ivorela-server: " << error << "\n";
        return 2;
    }
    // Printed after Listen because only then does Port know the number taken for port 0.
    std::cout << "ivorela-server: serving http://" << o.address << ":" << http.Port() << "/ from "
              << (o.postgres.empty() ? dir : std::string("PostgreSQL")) << std::endl;
    http.Run(o.ioThreads, true);
    std::cout << "ivorela-server: stopped" << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const server::ParsedServerOptions parsed =
        server::ParseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "ivorela-server: " << parsed.error << "\n" << server::ServerUsage();
        return 2;
    }
    if (parsed.options.help) {
        std::cout << server::ServerUsage();
        return 0;
    }
    // Needed before Serve, which may draw a new random key at once.
    if (!server::StartSecrets()) {
        std::cerr << "ivorela-server: libsodium cannot start\n";
        return 2;
    }
    return Serve(parsed.options);
}
