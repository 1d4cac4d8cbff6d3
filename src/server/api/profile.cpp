// Boards, achievements, progress across devices (and the copy set aside when two parted) and the
// transfer codes that link a device.
#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "platform/settings.h"
#include "server/api/call.h"
#include "server/api/week.h"

namespace server {
namespace {

using nlohmann::json;

// Answers requests for boards, achievements, saved progress and transfer codes: a handler checks
// its input, works through the store or the boards, and ends in Answer with JSON. Handlers that
// use call.player without authenticating rely on the router having done so first; the leaderboard
// and the achievement list authenticate by themselves, and only when the request asks for
// something personal. Progress is written against a version, so a stale write is told what is
// stored now. A transfer code is issued to one device and claimed by another, which gets a secret
// of its own.
constexpr size_t kMostEntries = 100;
constexpr size_t kCodeLength = 8;

// Ranks are counted up from firstRank, so the entries must be consecutive and in rank order. A
// player missing from `names` is listed with an empty name.
json Entries(const std::vector<BoardEntry>& entries, size_t firstRank,
             const std::map<int64_t, std::string>& names) {
    json list = json::array();
    size_t rank = firstRank;
    for (const BoardEntry& e : entries) {
        auto name = names.find(e.player);
        // The run's id goes out as text because many JSON readers hold numbers as doubles, which
        // are exact only up to 2^53.
        list.push_back({{"rank", rank++},
                        {"name", name == names.end() ? "" : name->second},
                        {"score", e.score},
                        {"run", std::to_string(e.run)}});
    }
    return list;
}

// A player who is both near the top and near the asking player appears twice here; the map of
// names looked up from this list has them once.
std::vector<int64_t> PlayersOf(const BoardView& view) {
    std::vector<int64_t> players;
    for (const auto* list : {&view.top, &view.around}) {
        for (const BoardEntry& e : *list) players.push_back(e.player);
    }
    return players;
}

const std::vector<engine::GameServiceEntry>& AchievementList() {
    return engine::Settings::Defaults().achievements;
}

// A code as a player types it: upper case, spaces and dashes left out.
std::string NormalCode(const std::string& typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return code;
}

// A checked write: the version the client sent, the document as compact JSON, and the copy to set
// aside, if there is one.
struct ProgressWrite {
    int64_t version = 0;
    std::string document;
    std::optional<SetAside> aside;
};

// The write a body asks for, or nothing with `refusal` set. The document and the set-aside copy
// are each bounded as they are stored (written compactly), whatever spacing the body came with;
// the body itself is bounded as every body is.
std::optional<ProgressWrite> ProgressWriteOf(const std::string& text, Millis now,
                                             Response& refusal) {
    // The size is tested before parsing, so an oversized body costs no parse.
    if (text.size() > kMaxBodyBytes) {
        refusal = Error(413, "a body is at most 128 KB");
        return std::nullopt;
    }
    // With exceptions off, broken JSON gives a discarded value, which is not an object and so
    // falls into the 400 below.
    const json body = json::parse(text, nullptr, false);
    // Each contains() must come before its [] lookup, since reading a missing key of a const json
    // object is undefined.
    if (!body.is_object() || !body.contains("version") || !body["version"].is_number_integer() ||
        !body.contains("document") || !body["document"].is_object() ||
        (body.contains("setAside") && !body["setAside"].is_object())) {
        refusal = Error(400,
                        "the body is {\"version\": N, \"document\": {...}}, with "
                        "\"setAside\": {...} when a copy is set aside");
        return std::nullopt;
    }
    ProgressWrite w{body["version"].get<int64_t>(), body["document"].dump(), std::nullopt};
    if (body.contains("setAside")) w.aside = SetAside{body["setAside"].dump(), now};
    if (w.document.size() > kMaxProgressBytes) {
        refusal = Error(413, "a progress document is at most 64 KB");
        return std::nullopt;
    }
    if (w.aside && w.aside->document.size() > kMaxProgressBytes) {
        refusal = Error(413, "a set-aside copy is at most 64 KB");
        return std::nullopt;
    }
    return w;
}

}  // namespace

void Service::Leaderboard(Call& call, int level) {
    const std::map<std::string, std::string> query = QueryOf(call.request.target);
    size_t limit = 10;
    if (auto it = query.find("limit"); it != query.end()) {
        const std::optional<int64_t> n = PositiveNumber(it->second);
        if (!n) return Answer(call, Error(400, "limit is a whole number from 1 to 100"));
        // A larger number is cut down, not refused: limit=500 gives 100 entries, while limit=0 or
        // limit=abc got the 400 above.
        limit = std::min<size_t>(static_cast<size_t>(*n), kMostEntries);
    }
    const auto period = query.count("period") ? query.at("period") : std::string("all");
    if (period != "all" && period != "week")
        return Answer(call, Error(400, "period is all or week"));
    std::optional<int64_t> me;
    // Only around=me needs a signed-in player; any other value of around is ignored and the board
    // stays public.
    if (query.count("around") && query.at("around") == "me") {
        // Nothing is answered here when this fails, so Authenticate has to give the refusal
        // itself.
        if (!Authenticate(call)) return;
        me = call.player;
    }
    // This string is both the board's key in memory and the period sent back, so a client asking
    // for "week" learns which week it got.
    const std::string board = period == "all" ? "all" : WeekOf(Now());
    const BoardView view = boards_.Read(level, board, limit, me, 5);
    const std::map<int64_t, std::string> names = store_.Names(PlayersOf(view));
    // Levels count from 1 and the settings' list from 0. at() throws past the end, so the settings
    // need an entry for every level the router lets through.
    json body = {{"level", level},
                 {"name", engine::Settings::Defaults().leaderboards.at(level - 1).name},
                 {"period", board},
                 {"entries", Entries(view.top, 1, names)},
                 {"players", view.players}};
    if (me) {
        // A player who is not on the board gets a null rank and an empty list.
        body["me"] = {{"rank", view.rank ? json(*view.rank) : json(nullptr)},
                      {"entries", Entries(view.around, view.aroundFirst, names)}};
    }
    Answer(call, Json(200, body));
}

void Service::ListAchievements(Call& call) {
    // The header is optional: without it the list has only names and shares, with it each item
    // also tells when this player unlocked it, or null.
    const std::string auth = call.request.Header("authorization");
    std::map<std::string, Millis> mine;
    if (!auth.empty()) {
        if (!Authenticate(call)) return;
        mine = store_.Achievements(call.player);
    }
    const std::map<std::string, int64_t> counts = store_.AchievementCounts();
    // At least 1, so that a store with no players gives shares of 0 and not a division by zero.
    // With 12 players and 3 unlocks the share is 0.25.
    const double players = static_cast<double>(std::max<int64_t>(1, store_.PlayerCount()));
    json list = json::array();
    for (const engine::GameServiceEntry& a : AchievementList()) {
        auto n = counts.find(a.name);
        json item = {{"name", a.name}, {"share", (n == counts.end() ? 0 : n->second) / players}};
        if (!auth.empty()) {
            auto got = mine.find(a.name);
            item["unlocked"] = got == mine.end() ? json(nullptr) : json(Iso8601(got->second));
        }
        list.push_back(item);
    }
    Answer(call, Json(200, {{"achievements", list}}));
}

void Service::UnlockAchievement(Call& call, const std::string& name) {
    const auto& list = AchievementList();
    // Only names from the settings reach the store, so a client can't add achievements of its own.
    const bool known =
        std::any_of(list.begin(), list.end(),
                    [&](const engine::GameServiceEntry& a) { return a.name == name; });
    if (!known) return Answer(call, Error(404, "no such achievement"));
    // 201 tells a first unlock from a repeated one, which gets 200. The time answered is read back
    // from the store, not taken from this call's clock.
    const bool fresh = store_.Unlock(call.player, name, Now());
    const std::map<std::string, Millis> mine = store_.Achievements(call.player);
    Answer(call,
           Json(fresh ? 201 : 200,
                {{"name", name}, {"unlocked", Iso8601(mine.count(name) ? mine.at(name) : 0)}}));
}

void Service::ReadProgress(Call& call) {
    const Progress p = store_.ReadProgress(call.player);
    json body = {{"version", p.version}};
    // Version 0 is answered with an empty object, and the stored text is not parsed.
    body["document"] = p.version == 0 ? json::object() : json::parse(p.document, nullptr, false);
    Answer(call, Json(200, body));
}

void Service::WriteProgress(Call& call) {
    Response refusal;
    const std::optional<ProgressWrite> w = ProgressWriteOf(call.request.body, Now(), refusal);
    if (!w) return Answer(call, std::move(refusal));
    bool written = false;
    // The set-aside copy is passed by pointer, null when the body had none; it belongs to `w`,
    // which outlives the call.
    const Progress p = store_.WriteProgress(call.player, w->version, w->document,
                                            w->aside ? &*w->aside : nullptr, written);
    if (written) return Answer(call, Json(200, {{"version", p.version}}));
    // A refused write carries the stored version and document, so the client can merge and try
    // again without another read.
    json stale = {{"error", "the progress changed since that version"}, {"version", p.version}};
    stale["document"] = p.version == 0 ? json::object() : json::parse(p.document, nullptr, false);
    Answer(call, Json(409, stale));
}

void Service::ReadSetAside(Call& call) {
    const std::optional<SetAside> aside = store_.ReadSetAside(call.player);
    if (!aside) return Answer(call, Error(404, "no copy of the progress has been set aside"));
    Answer(call, Json(200, {{"document", json::parse(aside->document, nullptr, false)},
                            {"at", aside->at}}));
}

void Service::IssueTransferCode(Call& call) {
    const std::string code = RandomCode(kCodeLength);
    const Millis expires = Now() + config_.transferCodeLifetime;
    // The store gets only the digest, and the code itself goes out in the answer alone. The
    // "code:" prefix must be the same here and in ClaimTransferCode, or no code would be found.
    store_.AddTransferCode(digester_.Digest("code:" + code), call.player, expires);
    Answer(call, Json(201, {{"code", code}, {"expires", Iso8601(expires)}}));
}

// Guessing is rate-limited per address before the code is even looked at.
void Service::ClaimTransferCode(Call& call) {
    if (!Allowed(call, claims_, "claim:" + call.request.peer)) return;
    const json body = json::parse(call.request.body, nullptr, false);
    if (!body.is_object() || !body.contains("code") || !body["code"].is_string())
        return Answer(call, Error(400, "the body is {\"code\": \"...\"}"));
    const std::string code = NormalCode(body["code"].get<std::string>());
    // A malformed code skips the store and gets the same 404 as an unknown one.
    const bool wellFormed =
        code.size() == kCodeLength && code.find_first_not_of(kCodeAlphabet) == std::string::npos;
    const std::optional<int64_t> player =
        wellFormed ? store_.ClaimTransferCode(digester_.Digest("code:" + code), Now())
                   : std::nullopt;
    if (!player) return Answer(call, Error(404, "no such code, or it has expired or been used"));
    // The secret is sent in this answer, while the store is given only its hash.
    const std::string secret = RandomHex(32);
    const std::string hash = HashSecret(secret, config_.secretCost);
    if (hash.empty()) return Answer(call, Error(503, "the device could not be linked; try again"));
    store_.AddSecret(*player, hash);
    const std::optional<Player> p = store_.FindPlayer(*player);
    Answer(call,
           Json(200,
                {{"id", std::to_string(*player)}, {"secret", secret}, {"name", p ? p->name : ""}}));
}

}  // namespace server
