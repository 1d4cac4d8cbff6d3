// The game services' routes on a real store, without sockets: players and their secrets, names,
// tickets and verified runs (what is refused and why, with the board left as it was), boards
// with ties, around-me and the week's turn, achievements, progress, transfer codes, CORS, and
// many clients posting at once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/demo_player.h"
#include "app/game_setup.h"
#include "engines.h"
#include "platform/run_record.h"
#include "platform/run_shelf.h"
#include "platform/run_tape.h"
#include "progress/levels.h"
#include "replay/level_witness.h"
#include "server/api/limits.h"
#include "server/api/secrets.h"
#include "server/api/service.h"
#include "server/api/week.h"
#include "server/store/store.h"
#include "ticketed_run.h"

namespace {

using nlohmann::json;
using server::Request;
using server::Response;

constexpr server::Millis kMonday = 1798761600000;  // 2027-01-04 00:00:00 UTC, a Monday
constexpr server::Millis kDay = 24LL * 60 * 60 * 1000;

using servertest::TicketedRun;

// Each test gets a fresh store from one engine and a service on top of it, and sends requests
// through Call. Time is the fixture's own now_, which moves when a test adds to it, so limits and
// expiry are tested without waiting.
class ServiceTest : public ::testing::TestWithParam<servertest::EngineCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(server::StartSecrets());
        place_ = GetParam().make();
        ASSERT_FALSE(place_.empty());
        std::string error;
        store_ = GetParam().open(place_, error);
        ASSERT_TRUE(store_) << error;
        server::ServiceConfig config;
        config.keyHex = server::RandomHex(32);
        config.corsOrigins = {"https://ivorela.example.com"};
        // The service asks this function for the time, so adding to now_ moves the clock for the
        // service already running. It captures the fixture, which therefore has to outlive the
        // service.
        config.now = [this] { return now_.load(); };
        // The least hash cost suits tests that make accounts by the hundred; the kind of hash
        // stays the same, as the check for $argon2id$ shows.
        config.secretCost = server::HashCost::Least;
        service_ = std::make_unique<server::Service>(*store_, config);
    }
    // The order matters: the service was built on *store_, so it goes first, and the store is
    // closed before the engine drops the place it was opened on.
    void TearDown() override {
        service_.reset();
        store_.reset();
        GetParam().drop(place_);
    }

    // The address travels with the account, so Ticket and Post call from where the player was made
    // and count against that address's limits. Leaving it out of the braces gives 127.0.0.1.
    struct Account {
        std::string id, secret, name;
        std::string peer = "127.0.0.1";  // where the player calls from
        std::string Auth() const { return "Bearer " + id + ":" + secret; }
    };

    // Hands a request straight to the service and returns its answer on the calling thread. An
    // empty auth sends no authorization header at all, which is how the tests call as a stranger.
    // The header's name is written in lower case, as the other tests here write theirs.
    Response Call(const std::string& method, const std::string& target,
                  const std::string& body = {}, const std::string& auth = {},
                  const std::string& peer = "127.0.0.1") {
        Request r;
        r.method = method;
        r.target = target;
        r.body = body;
        r.peer = peer;
        if (!auth.empty()) r.headers["authorization"] = auth;
        return service_->HandleNow(r);
    }
    // With exceptions off, text that is not JSON comes back as a discarded value, which a test can
    // check, where a throw would end it.
    static json Body(const Response& r) { return json::parse(r.body, nullptr, false); }

    // Uses up one of the new players its address may make, ten at a burst, so tests that need many
    // players spread them over addresses.
    Account NewPlayer(const std::string& peer = "127.0.0.1") {
        const Response r = Call("POST", "/v1/players", "", "", peer);
        EXPECT_EQ(r.status, 201) << r.body;
        const json b = Body(r);
        return {b["id"], b["secret"], b["name"], peer};
    }
    json Ticket(const Account& a) {
        const Response r = Call("POST", "/v1/runs/tickets", "", a.Auth(), a.peer);
        EXPECT_EQ(r.status, 201) << r.body;
        return Body(r);
    }
    // The two seeds come as decimal text and are read back as unsigned 64-bit numbers. A run has
    // to start from its own ticket's seeds to be accepted; another hand gives another run on the
    // same ticket.
    engine::RunRecord RunOn(const json& ticket, int level, uint64_t hand) {
        return TicketedRun(level, std::stoull(ticket["seeds"][0].get<std::string>()),
                           std::stoull(ticket["seeds"][1].get<std::string>()), hand);
    }
    // Takes raw bytes so that damaged and oversized records can be sent as well as good ones.
    // Base64 carries them, since a JSON string cannot hold arbitrary bytes.
    Response Post(const Account& a, const json& ticket, const std::string& bytes) {
        const json body = {{"ticket", ticket["ticket"]}, {"record", engine::ToBase64(bytes)}};
        return Call("POST", "/v1/runs", body.dump(), a.Auth(), a.peer);
    }
    Response Post(const Account& a, const json& ticket, const engine::RunRecord& record) {
        return Post(a, ticket, engine::EncodeRunRecord(record));
    }
    // Expects a 200, so a test of a refused board request goes through Call instead.
    json Board(int level, const std::string& query = "", const std::string& auth = {}) {
        const Response r =
            Call("GET", "/v1/leaderboards/" + std::to_string(level) + query, "", auth);
        EXPECT_EQ(r.status, 200) << r.body;
        return Body(r);
    }

    std::string place_;
    std::unique_ptr<server::Store> store_;
    std::unique_ptr<server::Service> service_;
    // Atomic because the service reads the clock on whichever thread calls it, and one test below
    // calls from two hundred. It is declared after service_ and so destroyed before it; TearDown
    // has already let the service go by then.
    std::atomic<server::Millis> now_{kMonday + 9 * 3600 * 1000};
};

TEST_P(ServiceTest, APlayerIsMadeOnceAndKnownByItsSecretAlone) {
    const Account a = NewPlayer();
    EXPECT_EQ(a.secret.size(), 64u);
    const Response me = Call("GET", "/v1/players/me", "", a.Auth());
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(Body(me)["name"], a.name);
    EXPECT_EQ(Body(me).count("secret"), 0u);
    // In turn: no header, a wrong secret, an id with no secret, another scheme, the right secret
    // under another id, and an id that is not a number. All get the same 401, so the status does
    // not tell which part was wrong.
    for (const std::string& auth :
         std::vector<std::string>{"", "Bearer " + a.id + ":wrong", "Bearer " + a.id, "Basic abc",
                                  "Bearer 999:" + a.secret, "Bearer x:" + a.secret}) {
        EXPECT_EQ(Call("GET", "/v1/players/me", "", auth).status, 401) << auth;
    }
    // Only a slow hash is kept.
    for (const std::string& hash : store_->SecretHashes(std::stoll(a.id))) {
        EXPECT_EQ(hash.find(a.secret), std::string::npos);
        // Searching backwards from position 0 can match only at the very start, so this checks for
        // a prefix.
        EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    }
}

// An unknown route is a 404 whatever its bytes: a path that is not UTF-8 once stopped the
// answer from being written at all.
TEST_P(ServiceTest, AnyRequestIsAnsweredWithJson) {
    for (const std::string& target : {std::string("/v1/\xff\xfe\x80"), std::string(9000, 'a'),
                                      std::string("/v1/players/me/name/../../x")}) {
        const Response r = Call("GET", target);
        EXPECT_EQ(r.status, 404);
        EXPECT_FALSE(Body(r).is_discarded()) << r.body;
        // One target is 9000 bytes long, so an answer under 300 cannot be repeating the path
        // whole.
        EXPECT_LT(r.body.size(), 300u);
    }
    // An unknown method on a known path is a 404 too, not a 405.
    EXPECT_EQ(Call("BREW", "/v1/players").status, 404);
}

TEST_P(ServiceTest, NamesKeepTheirRulesAndAFewRenamesADay) {
    const Account a = NewPlayer();
    struct Case {
        const char* name;
        int status;
    };
    // The good name comes first and uses one rename. The refused ones are empty, 24 characters
    // long, led by a space, doubly spaced or punctuated; the last two keep all those rules of form
    // and are refused for their words.
    for (const Case& c : std::vector<Case>{{"Ada 7", 200},
                                           {"", 400},
                                           {"a name far beyond twenty", 400},
                                           {" Ada", 400},
                                           {"Ada  Lovelace", 400},
                                           {"Ada!", 400},
                                           {"The Admin", 400},
                                           {"ID10T idiot", 400}}) {
        const json body = {{"name", c.name}};
        EXPECT_EQ(Call("PUT", "/v1/players/me/name", body.dump(), a.Auth()).status, c.status)
            << c.name;
    }
    EXPECT_EQ(Call("PUT", "/v1/players/me/name", "{\"name\":\"Ada 8\"}", a.Auth()).status, 200);
    EXPECT_EQ(Call("PUT", "/v1/players/me/name", "{\"name\":\"Ada 9\"}", a.Auth()).status, 200);
    // Ada 7, Ada 8 and Ada 9 were the day's three renames, so the fourth is refused. The seven
    // names refused in between did not count, or Ada 8 would have failed already. A day later the
    // same name is taken.
    EXPECT_EQ(Call("PUT", "/v1/players/me/name", "{\"name\":\"Ada 10\"}", a.Auth()).status, 429);
    now_ += kDay;
    EXPECT_EQ(Call("PUT", "/v1/players/me/name", "{\"name\":\"Ada 10\"}", a.Auth()).status, 200);
    EXPECT_EQ(Call("PUT", "/v1/players/me/name", "not json", a.Auth()).status, 400);
}

TEST_P(ServiceTest, AVerifiedRunPostsAndRanksAndTheSameRecordIsOneRun) {
    const Account a = NewPlayer();
    const json ticket = Ticket(a);
    const engine::RunRecord run = RunOn(ticket, 2, 1);
    const Response posted = Post(a, ticket, run);
    ASSERT_EQ(posted.status, 201) << posted.body;
    EXPECT_EQ(Body(posted)["score"], run.claim.score);
    EXPECT_EQ(Body(posted)["rank"], 1);
    EXPECT_EQ(Body(posted)["weekRank"], 1);
    // Sending the same record again gives 200 and the first run's id, so a client that lost the
    // answer can simply retry. The record has to be recognised before its ticket is looked at,
    // because by now that ticket is used and would be refused.
    const Response again = Post(a, ticket, run);
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(Body(again)["run"], Body(posted)["run"]);
    const json board = Board(2);
    ASSERT_EQ(board["entries"].size(), 1u);
    EXPECT_EQ(board["entries"][0]["name"], a.name);
    EXPECT_EQ(board["entries"][0]["score"], run.claim.score);
    EXPECT_EQ(board["players"], 1);
    EXPECT_EQ(board["name"], "City Light");
    // Anyone may watch it: the record as it was sent.
    const Response record =
        Call("GET", "/v1/runs/" + Body(posted)["run"].get<std::string>() + "/record");
    EXPECT_EQ(record.status, 200);
    // Compared byte for byte with what was sent, so a store that decoded the record and wrote it
    // anew in any other form would fail here.
    EXPECT_EQ(record.body, engine::EncodeRunRecord(run));
    EXPECT_EQ(Call("GET", "/v1/runs/999/record").status, 404);
}

TEST_P(ServiceTest, WhatIsNotTheRecordedRunIsRefusedAndTheBoardStaysAsItWas) {
    const Account a = NewPlayer();
    const Account b = NewPlayer("127.0.0.2");
    const json ticket = Ticket(a);
    const engine::RunRecord honest = RunOn(ticket, 5, 2);
    // Each bad record is the honest one with a single thing changed, so each refusal has one cause
    // and its message can be matched to it.
    engine::RunRecord boasted = honest;
    boasted.claim.score += 50;
    engine::RunRecord older = honest;
    older.stamp += 1;
    engine::RunRecord cut = honest;
    cut.finished = false;
    std::string damaged = engine::EncodeRunRecord(honest);
    // Flips one bit in the middle of the encoded record; the decoder has to notice it and not
    // replay a slightly different run.
    damaged[damaged.size() / 2] ^= 0x20;
    const json untaken = Ticket(a);  // seeds the honest run did not start from
    struct Case {
        const char* what;
        Response response;
        int status;
        const char* says;
    };
    // The requests are sent while this list is built, in the order written, and the loop below
    // only reads the answers. The 70000 bytes become 93336 characters of base64, less than 128 KB,
    // so it is the record's own 64 KB bound that is met.
    const std::vector<Case> cases = {
        {"a claim edited up", Post(a, ticket, boasted), 422, "claims more than its replay"},
        {"another simulation", Post(a, ticket, older), 422, "simulation"},
        {"a cut-short run", Post(a, ticket, cut), 422, "did not reach its result screen"},
        {"another ticket's luck", Post(a, untaken, honest), 422, "did not start from"},
        {"another player's ticket", Post(b, ticket, honest), 422, "another player's"},
        {"no such ticket", Post(a, json{{"ticket", "nope"}}, honest), 422, "no such ticket"},
        {"a damaged record", Post(a, ticket, damaged), 422, "damaged"},
        {"over 64 KB", Post(a, ticket, std::string(70000, 'x')), 413, "64 KB"},
        {"not base64", Call("POST", "/v1/runs", "{\"ticket\":\"t\",\"record\":\"!!\"}", a.Auth()),
         400, "base64"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.response.status, c.status) << c.what << ": " << c.response.body;
        EXPECT_NE(c.response.body.find(c.says), std::string::npos)
            << c.what << ": " << c.response.body;
    }
    // Nine refused posts have left no player on the board. They have not used up the ticket
    // either, as the honest run goes through on it next.
    EXPECT_EQ(Board(5)["players"], 0);
    now_ += 10'000;  // the player's posts a second are limited
    // The honest run still posts on its ticket, and a second run cannot reuse it.
    ASSERT_EQ(Post(a, ticket, honest).status, 201);
    // Another hand makes this a different record, so it is not taken for a repeat of the first and
    // meets the used ticket.
    const engine::RunRecord second = RunOn(ticket, 5, 3);
    const Response reused = Post(a, ticket, second);
    EXPECT_EQ(reused.status, 422);
    EXPECT_NE(reused.body.find("used"), std::string::npos) << reused.body;
    // A ticket kept too long is out of date.
    const json old = Ticket(a);
    // The run starts from this ticket's own seeds and the ticket is unused, so its age is the one
    // thing wrong.
    now_ += 8 * kDay;
    const Response late = Post(a, old, RunOn(old, 5, 4));
    EXPECT_EQ(late.status, 422);
    EXPECT_NE(late.body.find("out of date"), std::string::npos) << late.body;
    // A few tickets in hand, no more (those out of date aside): no stockpile of luck to choose.
    int issued = 0;
    while (issued < 20 && Call("POST", "/v1/runs/tickets", "", a.Auth()).status == 201) ++issued;
    // The bound of 20 ends the loop if no limit answers. The three tickets from before do not
    // count towards the ten: one is used and two are eight days old.
    EXPECT_EQ(issued, 10);
    const std::string metrics = Call("GET", "/metrics").body;
    // The tallies are kept by reason; the posts above should leave one run that diverged from its
    // replay and one verified.
    EXPECT_NE(metrics.find("ivorela_runs_refused_total{reason=\"diverges\"} 1"), std::string::npos)
        << metrics;
    EXPECT_NE(metrics.find("ivorela_runs_verified_total 1"), std::string::npos);
}

TEST_P(ServiceTest, BoardsRankTiesToTheEarlierRunShowAroundMeAndTurnWithTheWeek) {
    std::vector<Account> players;
    for (int i = 0; i < 4; ++i) players.push_back(NewPlayer("10.0.0." + std::to_string(i)));
    // Runs as the store holds them once verified: two equal scores, the earlier ranks first.
    const int32_t scores[4] = {50, 50, 70, 30};
    // Writes to the store directly, with no replay, because equal scores are easier to state than
    // to play. Tickets and hashes differ so that each counts as a run of its own, and the times
    // are a second apart so that the tie at 50 has an earlier run.
    for (size_t i = 0; i < players.size(); ++i) {
        server::NewRun run;
        run.player = std::stoll(players[i].id);
        run.ticket = "ticket " + std::to_string(i);
        run.record = "record";
        run.recordHash = "hash " + std::to_string(i);
        run.level = 1;
        run.score = scores[i];
        run.posted = now_ + static_cast<server::Millis>(i) * 1000;
        run.week = server::WeekOf(run.posted);
        ASSERT_EQ(store_->PostRun(run).status, server::PostStatus::Posted);
    }
    const json board = Board(1, "?limit=3");
    ASSERT_EQ(board["entries"].size(), 3u);
    // The limit cuts the entries to three but not the count of players, which stays four.
    EXPECT_EQ(board["players"], 4);
    std::vector<std::string> order;
    const json all = Board(1, "?limit=10");
    for (const auto& e : all["entries"]) order.push_back(e["name"]);
    // 70 is first, the 50 posted at the start second, the 50 posted a second later third, and 30
    // last.
    EXPECT_EQ(order, (std::vector<std::string>{players[2].name, players[0].name, players[1].name,
                                               players[3].name}));
    EXPECT_EQ(board["entries"][1]["rank"], 2);
    EXPECT_EQ(board["entries"][1]["score"], 50);
    const auto at = [&](const std::string& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    const json mine = Board(1, "?around=me", players[1].Auth());
    // A position in the list counts from 0 and a rank from 1: the second player stands at index 2,
    // so the rank is 3.
    EXPECT_EQ(mine["me"]["rank"], at(players[1].name) + 1);
    EXPECT_GE(mine["me"]["entries"].size(), 2u);
    EXPECT_EQ(Call("GET", "/v1/leaderboards/1?around=me").status, 401);
    // A new week's board starts empty; the all-time one keeps everyone.
    EXPECT_EQ(Board(1, "?period=week")["players"], 4);
    // Seven days on is another week whatever day it started from, so the four runs drop off the
    // week's board and stay on the all-time one.
    now_ += 7 * kDay;
    EXPECT_EQ(Board(1, "?period=week")["players"], 0);
    EXPECT_EQ(Board(1, "?period=week")["period"], server::WeekOf(now_));
    EXPECT_EQ(Board(1)["players"], 4);
    // Taken from the level count, so the test still asks for a level that does not exist when
    // levels are added.
    const std::string afterTheLast = std::to_string(Marvolt::Skelda::kLevelCount + 1);
    EXPECT_EQ(Call("GET", "/v1/leaderboards/" + afterTheLast).status, 404);
    EXPECT_EQ(Call("GET", "/v1/leaderboards/1?period=year").status, 400);
}

TEST_P(ServiceTest, AchievementsUnlockOnceAndShowTheirShare) {
    const Account a = NewPlayer();
    const Account b = NewPlayer("127.0.0.2");
    // The first unlock is 201 and a repeat 200, so a client may send it again without harm; an
    // unknown name is a 404 and makes nothing.
    EXPECT_EQ(Call("PUT", "/v1/achievements/AchivementScore100", "", a.Auth()).status, 201);
    EXPECT_EQ(Call("PUT", "/v1/achievements/AchivementScore100", "", a.Auth()).status, 200);
    EXPECT_EQ(Call("PUT", "/v1/achievements/NoSuchThing", "", a.Auth()).status, 404);
    const json all = Body(Call("GET", "/v1/achievements"));
    ASSERT_EQ(all["achievements"].size(), 15u);
    EXPECT_EQ(all["achievements"][0]["name"], "AchivementScore100");
    // One of two players has it, so the share is 0.5. The repeated unlock would have raised it had
    // it been counted.
    EXPECT_DOUBLE_EQ(all["achievements"][0]["share"].get<double>(), 0.5);
    const json mine = Body(Call("GET", "/v1/achievements", "", b.Auth()));
    EXPECT_TRUE(mine["achievements"][0]["unlocked"].is_null());
}

TEST_P(ServiceTest, ProgressFollowsItsVersionAndAStaleWriteGetsTheCurrentOne) {
    const Account a = NewPlayer();
    EXPECT_EQ(Body(Call("GET", "/v1/progress", "", a.Auth()))["version"], 0);
    // A write names the version it was based on. Nothing saved is version 0, so this write passes
    // and makes version 1. The next still says 0 and is refused, with the current version and
    // document in the answer, so the client can settle the conflict without asking again.
    const json first = {{"version", 0}, {"document", {{"_KEY", 3}}}};
    EXPECT_EQ(Call("PUT", "/v1/progress", first.dump(), a.Auth()).status, 200);
    const json stale = {{"version", 0}, {"document", {{"_KEY", 9}}}};
    const Response conflict = Call("PUT", "/v1/progress", stale.dump(), a.Auth());
    EXPECT_EQ(conflict.status, 409);
    EXPECT_EQ(Body(conflict)["version"], 1);
    EXPECT_EQ(Body(conflict)["document"]["_KEY"], 3);
    // The version is right this time, so the refusal is for the document, which has to be an
    // object. The stored one is unchanged.
    EXPECT_EQ(Call("PUT", "/v1/progress", "{\"version\":1,\"document\":[]}", a.Auth()).status, 400);
    EXPECT_EQ(Body(Call("GET", "/v1/progress", "", a.Auth()))["document"]["_KEY"], 3);
}

// Two devices parted: the player keeps one copy and the other is set aside on the server, in
// the same write; a stale write stores neither, and each player sees only their own.
TEST_P(ServiceTest, TheCopyNotKeptIsSetAsideWithTheWriteThatKeepsTheOther) {
    const Account a = NewPlayer();
    const Account b = NewPlayer("127.0.0.2");
    EXPECT_EQ(Call("GET", "/v1/progress/aside", "", a.Auth()).status, 404);
    EXPECT_EQ(Call("GET", "/v1/progress/aside").status, 401);
    const json here = {{"version", 0}, {"document", {{"_KEY", 3}}}};
    ASSERT_EQ(Call("PUT", "/v1/progress", here.dump(), a.Auth()).status, 200);
    const json there = {{"version", 0}, {"document", {{"_KEY", 9}}}};
    ASSERT_EQ(Call("PUT", "/v1/progress", there.dump(), a.Auth()).status, 409);
    // Names version 1, the one the conflict reported, and carries both copies: 9 is kept and 3 set
    // aside. One write does both, so no failure in between can lose a copy.
    const json kept = {{"version", 1}, {"document", {{"_KEY", 9}}}, {"setAside", {{"_KEY", 3}}}};
    const Response chosen = Call("PUT", "/v1/progress", kept.dump(), a.Auth());
    ASSERT_EQ(chosen.status, 200) << chosen.body;
    EXPECT_EQ(Body(chosen)["version"], 2);
    // Still says version 1 when the store is at 2. Had any of it been stored, the checks below
    // would find 1 as the document or 2 as the copy set aside.
    const json late = {{"version", 1}, {"document", {{"_KEY", 1}}}, {"setAside", {{"_KEY", 2}}}};
    EXPECT_EQ(Call("PUT", "/v1/progress", late.dump(), a.Auth()).status, 409);
    const json progress = Body(Call("GET", "/v1/progress", "", a.Auth()));
    EXPECT_EQ(progress["version"], 2);
    EXPECT_EQ(progress["document"], json({{"_KEY", 9}}));
    const Response aside = Call("GET", "/v1/progress/aside", "", a.Auth());
    ASSERT_EQ(aside.status, 200) << aside.body;
    // The whole body is compared, and the time can be exact because the clock stands still between
    // the write and this line.
    EXPECT_EQ(Body(aside), json({{"document", {{"_KEY", 3}}}, {"at", now_.load()}}));
    EXPECT_EQ(Call("GET", "/v1/progress/aside", "", b.Auth()).status, 404);
}

// A JSON object whose compact text is `bytes` long.
json ObjectOfSize(size_t bytes) { return {{"_KEY", std::string(bytes - 11, 'x')}}; }

// Each copy is bounded as it is stored, whatever spacing the body has, and the body as every
// body; a write refused stores nothing, neither its document nor its set-aside copy.
TEST_P(ServiceTest, AProgressWriteIsBoundedByEachCopyAndRefusedWhole) {
    const Account a = NewPlayer();
    // Checks the helper before the bounds rely on it: the braces, key, colon and quotes take 11
    // characters, so 89 more make 100.
    ASSERT_EQ(ObjectOfSize(100).dump().size(), 100u);
    const size_t most = server::kMaxProgressBytes;
    struct Case {
        const char* what;
        json document, aside;  // no set-aside copy when null
        size_t spaces;         // after the body's JSON
        int status;
    };
    // Two copies of 61440 bytes make 122880, within a body's 128 KB although over 64 KB together,
    // so each copy has its own bound. The second row is exactly at that bound, and its 4096 spaces
    // do not count. In the fifth, both copies are tiny and the body alone is too long.
    const std::vector<Case> cases = {
        {"both copies at 60 KB", ObjectOfSize(60 * 1024), ObjectOfSize(60 * 1024), 0, 200},
        {"a document of 64 KB, spaced out", ObjectOfSize(most), nullptr, 4096, 200},
        {"a document over 64 KB", ObjectOfSize(most + 1), ObjectOfSize(100), 0, 413},
        {"a set-aside copy over 64 KB", ObjectOfSize(100), ObjectOfSize(most + 1), 0, 413},
        {"a body over 128 KB", ObjectOfSize(100), ObjectOfSize(100), 130 * 1024, 413},
        {"a set-aside list", ObjectOfSize(100), json::array(), 0, 400},
        {"a set-aside text", ObjectOfSize(100), "saved", 0, 400},
        {"a document list", json::array(), ObjectOfSize(100), 0, 400},
    };
    // Follows the version the server should hold, going up on a 200 alone. Each body names it, so
    // a refusal is about size or shape and not a stale version; reading it back after each row
    // shows that a refused write changed nothing.
    int64_t version = 0;
    for (const Case& c : cases) {
        json body = {{"version", version}, {"document", c.document}};
        if (!c.aside.is_null()) body["setAside"] = c.aside;
        const Response r =
            Call("PUT", "/v1/progress", body.dump() + std::string(c.spaces, ' '), a.Auth());
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        if (r.status == 200) ++version;
        EXPECT_EQ(Body(Call("GET", "/v1/progress", "", a.Auth()))["version"], version) << c.what;
    }
    // Still the copy from the first row. The second row was accepted without a setAside and left
    // it in place, and the refused rows did not replace it.
    EXPECT_EQ(Body(Call("GET", "/v1/progress/aside", "", a.Auth()))["document"],
              ObjectOfSize(60 * 1024));
    // A null setAside is not the same as none: leaving the field out is accepted, while null is
    // refused like any other value that is not an object.
    const json nullAside = {
        {"version", version}, {"document", json::object()}, {"setAside", nullptr}};
    EXPECT_EQ(Call("PUT", "/v1/progress", nullAside.dump(), a.Auth()).status, 400);
}

TEST_P(ServiceTest, ATransferCodeLinksADeviceOnceInItsTimeAndGuessingIsSlowedDown) {
    const Account a = NewPlayer();
    const Response issued = Call("POST", "/v1/transfer-codes", "", a.Auth());
    ASSERT_EQ(issued.status, 201);
    const std::string code = Body(issued)["code"];
    EXPECT_EQ(code.size(), 8u);
    EXPECT_EQ(code.find_first_not_of(server::kCodeAlphabet), std::string::npos);
    const json claim = {{"code", code}};
    // Sent without an authorization header, since a new device has no secret yet and the code
    // stands in for one.
    const Response linked = Call("POST", "/v1/transfer-codes/claim", claim.dump(), "", "10.1.1.1");
    ASSERT_EQ(linked.status, 200) << linked.body;
    EXPECT_EQ(Body(linked)["id"], a.id);
    const Account device{Body(linked)["id"], Body(linked)["secret"], Body(linked)["name"]};
    // The linked device gets a secret of its own for the same player, so linking does not shut out
    // the first device.
    EXPECT_NE(device.secret, a.secret);
    EXPECT_EQ(Call("GET", "/v1/players/me", "", device.Auth()).status, 200);
    EXPECT_EQ(Call("GET", "/v1/players/me", "", a.Auth()).status, 200);  // both devices
    // The code was used by the first claim. This one comes from another address, so a 404 here is
    // about the code and not the limit on guessing.
    EXPECT_EQ(Call("POST", "/v1/transfer-codes/claim", claim.dump(), "", "10.1.1.2").status, 404);
    const std::string late = Body(Call("POST", "/v1/transfer-codes", "", a.Auth()))["code"];
    // Sixteen minutes is past a code's time. The late code gets the same 404 as a used one.
    now_ += 16 * 60 * 1000;
    EXPECT_EQ(Call("POST", "/v1/transfer-codes/claim", json{{"code", late}}.dump(), "", "10.1.1.3")
                  .status,
              404);
    // An address guessing codes is held back after a few.
    int held = 0;
    // The last character runs from 2 to 9 and then starts again, so these are eight different
    // guesses in ten calls. At least four must be held back, so at most six are looked up.
    for (int i = 0; i < 10; ++i) {
        const json guess = {{"code", "ABCDEFG" + std::to_string(i % 8 + 2)}};
        held +=
            Call("POST", "/v1/transfer-codes/claim", guess.dump(), "", "10.9.9.9").status == 429;
    }
    EXPECT_GE(held, 4);
}

TEST_P(ServiceTest, OnlyConfiguredOriginsAreAllowedFromAPage) {
    Request r;
    r.method = "GET";
    r.target = "/healthz";
    r.peer = "127.0.0.1";
    r.headers["origin"] = "https://ivorela.example.com";
    Response allowed = service_->HandleNow(r);
    ASSERT_EQ(allowed.headers.size(), 2u);
    EXPECT_EQ(allowed.headers[0].second, "https://ivorela.example.com");
    // A page elsewhere still gets its answer, but without the headers that a browser needs before
    // it lets the page read it.
    r.headers["origin"] = "https://elsewhere.example.com";
    EXPECT_TRUE(service_->HandleNow(r).headers.empty());
    r.method = "OPTIONS";
    // The origin is still the one not allowed: the preflight is answered with 204 all the same.
    EXPECT_EQ(service_->HandleNow(r).status, 204);
}

// Behind a proxy it names, the limits count each client the proxy forwards, not the proxy; any
// other peer is counted as itself whatever it writes in X-Forwarded-For.
TEST_P(ServiceTest, LimitsCountTheClientsBehindAProxyApart) {
    server::ServiceConfig config;
    config.keyHex = server::RandomHex(32);
    config.now = [this] { return now_.load(); };
    config.secretCost = server::HashCost::Least;
    config.proxies = {"10.0.0.9"};
    // A second service on the same store, with a proxy in its settings. It is local, so it is gone
    // before TearDown closes the store.
    server::Service behind(*store_, config);
    auto newPlayer = [&behind](const std::string& peer, const std::string& forwarded) {
        Request r;
        r.method = "POST";
        r.target = "/v1/players";
        r.peer = peer;
        r.headers["x-forwarded-for"] = forwarded;
        return behind.HandleNow(r).status;
    };
    int made = 0;
    // The first address in the header can be written by the client itself, so the last one is
    // counted. The clock does not move, so no allowance comes back between calls and two of the
    // twelve are refused.
    for (int i = 0; i < 12; ++i) made += newPlayer("10.0.0.9", "203.0.113.5, 198.51.100.1") == 201;
    EXPECT_EQ(made, 10);  // the last address is the one the proxy saw; ten a burst
    // Same proxy, another client: it has an allowance of its own, although the one before has run
    // out.
    EXPECT_EQ(newPlayer("10.0.0.9", "198.51.100.2"), 201);
    EXPECT_EQ(newPlayer("10.0.0.9", "not an address"), 201);  // counted as the proxy itself
    made = 0;
    // Each call claims another address. Were the header believed, the calls would be spread over
    // twelve addresses and not stop at ten; they are all counted under 192.0.2.7.
    for (int i = 0; i < 12; ++i)
        made += newPlayer("192.0.2.7", "198.51.100." + std::to_string(i)) == 201;
    EXPECT_EQ(made, 10);  // not a proxy: what it forwards is not believed
    // The last address is taken with the spaces around it trimmed. An empty header, or a last part
    // that is not wholly an address, falls back to the peer.
    const std::vector<std::pair<std::string, std::string>> addresses = {
        {"198.51.100.1", "198.51.100.1"},
        {"a, 2001:db8::1 ", "2001:db8::1"},
        {"", "10.0.0.9"},
        {"1.2.3.4;drop", "10.0.0.9"}};
    for (const auto& [forwarded, counted] : addresses) {
        Request r;
        r.peer = "10.0.0.9";
        r.headers["x-forwarded-for"] = forwarded;
        EXPECT_EQ(server::ClientAddress(r, config.proxies), counted) << forwarded;
    }
}

// Two hundred clients post at once: every run posts once, none is lost or counted twice.
TEST_P(ServiceTest, TwoHundredClientsPostingAtOnceLoseNothingAndCountNothingTwice) {
    struct Client {
        Account account;
        json ticket;
        std::string record;
    };
    std::vector<Client> clients;
    const Account first = NewPlayer("10.2.0.0");
    const json ticket = Ticket(first);
    const std::string shared = engine::EncodeRunRecord(RunOn(ticket, 7, 1));
    for (int i = 0; i < 200; ++i) {
        Client c;
        c.account = NewPlayer("10.2." + std::to_string(i / 250) + "." + std::to_string(i % 250));
        c.ticket = Ticket(c.account);
        c.record = engine::EncodeRunRecord(RunOn(c.ticket, 7, 100 + i % 7));
        clients.push_back(std::move(c));
    }
    // Sized before the threads start, because each writes to its own slot without a lock and
    // growing the vector would move the slots under them. The extra slot at the end is for the
    // doubled post.
    std::vector<int> status(clients.size() + 1);
    std::vector<std::string> bodies(clients.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < clients.size(); ++i) {
        // The index is copied, as the loop goes on changing it; the rest is held by reference and
        // lives until the threads are joined. Answers are stored here and checked after the join.
        threads.emplace_back([&, i] {
            const Response r = Post(clients[i].account, clients[i].ticket, clients[i].record);
            status[i] = r.status;
            bodies[i] = r.body;
        });
    }
    // The same record twice at once, besides: one run.
    threads.emplace_back([&] { status.back() = Post(first, ticket, shared).status; });
    // Posted from this thread while the others run. Whichever of the two arrives first gets 201
    // and the other 200; two of either would mean the record was stored twice or not at all.
    const int doubled = Post(first, ticket, shared).status;
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < clients.size(); ++i) EXPECT_EQ(status[i], 201) << i << ": " << bodies[i];
    EXPECT_TRUE((status.back() == 201 && doubled == 200) ||
                (status.back() == 200 && doubled == 201))
        << status.back() << " " << doubled;
    // Two hundred clients and the first player, whose doubled record counts once.
    EXPECT_EQ(Board(7)["players"], 201);
}

// Runs every test above once for each engine that StoreEngines lists, so the engines are held to
// the same answers.
INSTANTIATE_TEST_SUITE_P(Engines, ServiceTest, ::testing::ValuesIn(servertest::StoreEngines()),
                         servertest::EngineName);

}  // namespace
