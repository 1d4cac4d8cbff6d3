// The game services over HTTP/1.1 (Boost.Beast on Asio): connections kept alive, bodies and
// headers bounded, slow clients timed out, each request handed to the services and its answer
// written when it comes (a run's after its replay, from a worker). Stop drains: no new
// connections, the requests in flight answered, then Run returns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "server/api/service.h"

namespace server {

struct HttpOptions {
    double readSeconds = 30.0;   // to read a whole request
    double writeSeconds = 30.0;  // to write an answer
    size_t maxHeaderBytes = 16 * 1024;
};

class HttpServer {
public:
    HttpServer(Service& service, HttpOptions options = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds; port 0 takes a free one (Port tells which). False, with `error` set, when it cannot.
    bool Listen(const std::string& address, uint16_t port, std::string& error);
    uint16_t Port() const;
    // Serves on `threads` threads until stopped (SIGTERM and SIGINT stop it too, when asked).
    void Run(size_t threads, bool stopOnSignals);
    // From any thread.
    void Stop();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether an address is this machine's own (127.0.0.0/8, ::1, localhost).
bool IsLoopback(const std::string& address);
// An IP address as a connection's peer is written ("::1", "10.0.0.2"), or empty for no address.
std::string CanonicalAddress(const std::string& address);

}  // namespace server
