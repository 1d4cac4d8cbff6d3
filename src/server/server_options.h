// The command line of ivorela-server: where it listens, where it keeps its data, who may call it
// from a page, how many workers verify runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace server {

struct ServerOptions {
    std::string address = "127.0.0.1";
    uint16_t port = 8787;
    std::string dataDir;    // empty: the default folder
    std::string postgres;   // a libpq connection string; empty: SQLite in the data folder
    bool isPublic = false;  // --public: an address beyond this machine is allowed
    std::vector<std::string> corsOrigins;
    size_t workers = 0;  // 0: one a core
    size_t ioThreads = 2;
    double addressLimit = 50.0;  // requests a second from one address; 0 for no limit
    std::vector<std::string> proxies;  // peers whose X-Forwarded-For names the client
    bool help = false;
};

struct ParsedServerOptions {
    ServerOptions options;
    std::string error;  // empty when the command line is good
};

ParsedServerOptions ParseServerOptions(const std::vector<std::string>& args);
const char* ServerUsage();

// $XDG_DATA_HOME/ivorela-server when that is an absolute path, else
// $HOME/.local/share/ivorela-server.
std::string DefaultServerDataDir();

}  // namespace server
