// The routes: a request's method and path to its handler.
#include <cctype>

#include "replay/level_witness.h"
#include "server/api/call.h"

namespace server {

// Splits a request's target into path segments and query values, then tries the known routes in
// order and hands the call to the first that matches. A route records its pattern for the metrics
// before anything else, then either runs its handler or authenticates the player first. Numbers in
// paths are checked here, so handlers receive them in range. What matches no route ends in a 404.
std::optional<int64_t> PositiveNumber(const std::string& text) {
    // Sixteen digits stay below 10^16, so the sum can't overflow before it is compared with 2^53,
    // itself a 16-digit number. Leading zeros pass: "007" is 7.
    if (text.empty() || text.size() > 16) return std::nullopt;
    int64_t v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > (int64_t{1} << 53)) return std::nullopt;
    return v;
}

std::vector<std::string> PathParts(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < path.size()) {
        // Slashes are skipped one at a time, so doubled and trailing ones make no empty segments:
        // "//v1/runs/" gives v1 and runs.
        if (path[at] == '/') {
            ++at;
            continue;
        }
        const size_t end = path.find('/', at);
        parts.push_back(path.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end;
    }
    return parts;
}

std::map<std::string, std::string> QueryOf(const std::string& target) {
    std::map<std::string, std::string> query;
    const size_t q = target.find('?');
    if (q == std::string::npos) return query;
    size_t at = q + 1;
    // `at` may equal the size, as after a final '?' or '&'; substr is still valid there and gives
    // an empty pair, which is skipped.
    while (at <= target.size()) {
        const size_t end = std::min(target.find('&', at), target.size());
        const std::string pair = target.substr(at, end - at);
        const size_t eq = pair.find('=');
        if (!pair.empty()) {
            // "a=1&b" gives a as "1" and b as empty. A repeated key keeps its last value, and
            // escapes such as %20 are left as sent.
            query[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
        }
        at = end + 1;
    }
    return query;
}

void Service::Route(Call& call) {
    const std::string& m = call.request.method;
    const std::vector<std::string> p = PathParts(call.request.target);
    // The segment count must match exactly and "*" stands for any one segment, so once a pattern
    // matches, p[2] exists wherever the pattern has a third part.
    const auto is = [&](const char* method, std::initializer_list<const char*> path) {
        if (m != method || p.size() != path.size()) return false;
        size_t i = 0;
        for (const char* part : path) {
            if (std::string(part) != "*" && p[i] != part) return false;
            ++i;
        }
        return true;
    };
    const auto open = [&](const char* route) { call.route = route; };
    // The route is set before authenticating, so a refused request is also labelled with it. On
    // false the caller just returns.
    const auto mine = [&](const char* route) {
        call.route = route;
        return Authenticate(call);
    };
    if (is("GET", {"healthz"})) {
        open("/healthz");
        return Answer(call, Json(200, {{"ok", true}}));
    }
    if (is("GET", {"metrics"})) {
        open("/metrics");
        Response r;
        r.contentType = "text/plain; version=0.0.4";
        r.body = metrics_.Text();
        return Answer(call, std::move(r));
    }
    // The comma runs open first, then the handler, whose void result is what gets returned.
    if (is("POST", {"v1", "players"})) return open("/v1/players"), CreatePlayer(call);
    if (is("GET", {"v1", "players", "me"})) {
        if (mine("/v1/players/me")) Me(call);
        return;
    }
    if (is("PUT", {"v1", "players", "me", "name"})) {
        if (mine("/v1/players/me/name")) RenameMe(call);
        return;
    }
    if (is("POST", {"v1", "runs", "tickets"})) {
        if (mine("/v1/runs/tickets")) IssueTicket(call);
        return;
    }
    if (is("POST", {"v1", "runs"})) {
        if (mine("/v1/runs")) PostRun(call);
        return;
    }
    if (is("GET", {"v1", "runs", "*", "record"})) {
        open("/v1/runs/{run}/record");
        const std::optional<int64_t> run = PositiveNumber(p[2]);
        if (!run) return Answer(call, Error(404, "no such run"));
        return RunRecordBytes(call, *run);
    }
    if (is("GET", {"v1", "leaderboards", "*"})) {
        open("/v1/leaderboards/{level}");
        const std::optional<int64_t> level = PositiveNumber(p[2]);
        // The range is checked before the cast to int, and Leaderboard indexes the settings by
        // this level without a check of its own.
        if (!level || *level > replay::LevelCount()) {
            return Answer(
                call, Error(404, "the levels are 1 to " + std::to_string(replay::LevelCount())));
        }
        return Leaderboard(call, static_cast<int>(*level));
    }
    if (is("GET", {"v1", "achievements"})) return open("/v1/achievements"), ListAchievements(call);
    if (is("PUT", {"v1", "achievements", "*"})) {
        if (mine("/v1/achievements/{name}")) UnlockAchievement(call, p[2]);
        return;
    }
    if (is("GET", {"v1", "progress"})) {
        if (mine("/v1/progress")) ReadProgress(call);
        return;
    }
    if (is("PUT", {"v1", "progress"})) {
        if (mine("/v1/progress")) WriteProgress(call);
        return;
    }
    if (is("GET", {"v1", "progress", "aside"})) {
        if (mine("/v1/progress/aside")) ReadSetAside(call);
        return;
    }
    if (is("POST", {"v1", "transfer-codes"})) {
        if (mine("/v1/transfer-codes")) IssueTransferCode(call);
        return;
    }
    if (is("POST", {"v1", "transfer-codes", "claim"})) {
        return open("/v1/transfer-codes/claim"), ClaimTransferCode(call);
    }
    // The query is left out and both parts are cut short, so a huge request can't make a huge
    // error message.
    const std::string path = call.request.target.substr(0, call.request.target.find('?'));
    Answer(call, Error(404, "no such route: " + m.substr(0, 16) + " " + path.substr(0, 120)));
}

}  // namespace server
