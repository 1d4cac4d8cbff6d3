// Parsing ivorela-server's command line; every value checked, a bad one named.
#include "server/server_options.h"

#include <cstdlib>

#include "server/http/http_server.h"

namespace server {
namespace {

// Reads plain decimal digits only, without sign or space; the counts of other options are read
// with it too. Five digits at most keep the sum within an int (99999), and the range check then
// refuses 65536 and above. Zero passes, so callers that need a positive count test for it. On
// failure the port is left untouched.
bool ParsePort(const std::string& text, uint16_t& port) {
    if (text.empty() || text.size() > 5) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > 65535) return false;
    port = static_cast<uint16_t>(v);
    return true;
}

// "ADDR:PORT", an IPv6 address in brackets.
bool ParseListen(const std::string& text, std::string& address, uint16_t& port) {
    // The last colon splits the text, since an IPv6 address has colons of its own: "[::1]:8787"
    // gives "[::1]", stripped to "::1", and 8787. An empty address is refused here, an empty port
    // by ParsePort.
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    address = text.substr(0, colon);
    if (address.size() > 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    return ParsePort(text.substr(colon + 1), port);
}

}  // namespace

// Stops at the first bad argument and returns the options read so far with the error. A repeated
// single option keeps its last value, while --cors and --proxy collect theirs.
ParsedServerOptions ParseServerOptions(const std::vector<std::string>& args) {
    ParsedServerOptions p;
    ServerOptions& o = p.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool valued = a == "--listen" || a == "--data-dir" || a == "--cors" ||
                            a == "--workers" || a == "--postgres" || a == "--io-threads" ||
                            a == "--address-limit" || a == "--proxy";
        if (valued && i + 1 >= args.size()) return {o, a + " needs a value"};
        // Steps over the value so that the loop does not read it as an option. The reference above
        // still names the option itself, because it is bound to the element and not to the index.
        const std::string v = valued ? args[++i] : "";
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--public") {
            o.isPublic = true;
        } else if (a == "--listen") {
            if (!ParseListen(v, o.address, o.port))
                return {o, "--listen takes ADDRESS:PORT, not \"" + v + "\""};
        } else if (a == "--data-dir") {
            if (v.empty()) return {o, "--data-dir needs a folder"};
            o.dataDir = v;
        } else if (a == "--postgres") {
            if (v.empty()) return {o, "--postgres needs a connection string"};
            o.postgres = v;
        } else if (a == "--cors") {
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix.
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0)
                return {o, "--cors takes an origin such as https://ivorela.example.com"};
            o.corsOrigins.push_back(v);
        } else if (a == "--proxy") {
            // Kept in the form in which a connection's peer is written, so that the two can be
            // compared as text.
            const std::string address = CanonicalAddress(v);
            if (address.empty()) return {o, "--proxy takes the proxy's address, such as 127.0.0.1"};
            o.proxies.push_back(address);
        } else if (a == "--io-threads") {
            uint16_t n = 0;
            // Zero is refused here, as it is for --workers: there, 0 is the default that stands
            // for one a core and cannot be asked for.
            if (!ParsePort(v, n) || n == 0 || n > 64)
                return {o, "--io-threads takes a count from 1 to 64"};
            o.ioThreads = n;
        } else if (a == "--address-limit") {
            uint16_t n = 0;
            if (!ParsePort(v, n)) return {o, "--address-limit takes requests a second, 0 for none"};
            o.addressLimit = n;
        } else if (a == "--workers") {
            uint16_t n = 0;
            if (!ParsePort(v, n) || n == 0 || n > 256)
                return {o, "--workers takes a count from 1 to 256"};
            o.workers = n;
        } else {
            return {o, "unknown option " + a};
        }
    }
    // Checked after the loop so that --public counts wherever it stands, before or after --listen.
    if (!o.isPublic && !IsLoopback(o.address)) {
        return {o, o.address +
                       " is reachable beyond this machine: add --public to serve it "
                       "(behind a reverse proxy that brings TLS)"};
    }
    return p;
}

const char* ServerUsage() {
    return "usage: ivorela-server [--listen ADDRESS:PORT] [--data-dir DIR] [--postgres URL]\n"
           "                      [--public] [--cors ORIGIN]... [--workers N] [--io-threads N]\n"
           "                      [--address-limit N] [--proxy ADDRESS]...\n";
}

std::string DefaultServerDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/ivorela-server";
    // Without HOME the path starts at the current folder: "./.local/share/ivorela-server".
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.local/share/ivorela-server";
}

}  // namespace server
