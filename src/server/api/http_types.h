// A request and its answer as the game services' handlers see them: no sockets, no parser, so
// the handlers run the same under the HTTP server, in tests and under a fuzzer.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct Request {
    std::string method;                          // "GET", "POST", ...
    std::string target;                          // the path and its query, as sent
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string peer;  // the client's address

    // A header's value, or empty.
    std::string Header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct Response {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

}  // namespace server
