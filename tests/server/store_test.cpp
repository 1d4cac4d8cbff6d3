// The storage interface, for every engine: players and their secrets, tickets, runs posted once
// with the players' bests raised only upwards, renames a day, idempotent unlocks, versioned
// progress and the copy set aside with a write, one-use transfer codes, what survives reopening,
// and a database of the first schema brought up to date.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engines.h"
#include "server/store/store.h"

namespace {

using server::Millis;
using server::NewRun;
using server::PostStatus;

// A day in milliseconds, 86,400,000. The rename tests multiply it to place a call within a chosen
// day: 10 * kDay + 5 is five milliseconds into day 10.
constexpr Millis kDay = 24LL * 60 * 60 * 1000;

// Runs each test body once for every storage engine. The engine case makes an empty place, opens a
// store on it and drops it afterwards, so no test sees another's rows. The helpers fill in the
// fields a test doesn't care about, and the tests reach the store through S(), which needs store_
// to be open.
class StoreTest : public ::testing::TestWithParam<servertest::EngineCase> {
protected:
    void SetUp() override {
        place_ = GetParam().make();
        // A fatal failure during SetUp makes GoogleTest skip the test body, so no test starts
        // without an open store.
        ASSERT_FALSE(place_.empty());
        Reopen();
    }
    void TearDown() override {
        // The store is closed before its place is dropped, so nothing still holds the database
        // when it is removed.
        store_.reset();
        GetParam().drop(place_);
    }
    void Reopen() {
        // The old store goes before the new one opens. Two are never open on the place through
        // this fixture, and whatever the new one reads must have come from the database, not from
        // the old object's memory.
        store_.reset();
        std::string error;
        store_ = GetParam().open(place_, error);
        ASSERT_TRUE(store_) << error;
    }
    server::Store& S() { return *store_; }

    int64_t Player(const std::string& name = "Swift Comet 1") {
        // The secret's hash is built from the name, so a test can work out the expected value; the
        // first test compares against "hash-of-Swift Comet 1".
        return S().CreatePlayer(name, "hash-of-" + name, 1000);
    }
    // Stores an unused ticket and hands its id back, so the call can sit inside Run(...): the
    // ticket is then in the store before PostRun is entered.
    std::string Ticket(int64_t player, const std::string& id) {
        server::Ticket t;
        t.id = id;
        t.player = player;
        t.engineSeed = 0xfedcba9876543210ull;  // beyond a signed 64-bit number's half
        t.gameSeed = 7;
        t.issued = 2000;
        S().AddTicket(t);
        return id;
    }
    // Builds a run without posting it. The record and its hash come from the ticket alone, so two
    // calls with one ticket describe the same record even when score or time differ; a test that
    // wants a different record overwrites recordHash.
    NewRun Run(int64_t player, const std::string& ticket, int32_t score, Millis posted,
               const std::string& week = "2027-W01") {
        NewRun r;
        r.player = player;
        r.ticket = ticket;
        r.record = "record of " + ticket;
        r.recordHash = "hash of " + ticket;
        // The same level that Bests() asks for by default.
        r.level = 3;
        r.score = score;
        r.frames = 600;
        r.posted = posted;
        r.week = week;
        return r;
    }
    // Gathers what the store passes to the callback; a level and period with no bests give an
    // empty vector.
    std::vector<server::BoardEntry> Bests(const std::string& period, int level = 3) {
        std::vector<server::BoardEntry> got;
        S().ForEachBest(level, period, [&](const server::BoardEntry& e) { got.push_back(e); });
        return got;
    }

    std::string place_;
    std::unique_ptr<server::Store> store_;
};

TEST_P(StoreTest, PlayersKeepTheirNamesAndEveryDevicesSecret) {
    const int64_t a = Player("Swift Comet 1");
    const int64_t b = Player("Bold Otter 2");
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    ASSERT_TRUE(S().FindPlayer(a));
    EXPECT_EQ(S().FindPlayer(a)->name, "Swift Comet 1");
    EXPECT_FALSE(S().FindPlayer(999));
    S().AddSecret(a, "second device");
    // The vectors are compared element by element, so the order counts too: the secret given at
    // creation, then the added one.
    EXPECT_EQ(S().SecretHashes(a),
              (std::vector<std::string>{"hash-of-Swift Comet 1", "second device"}));
    EXPECT_EQ(S().PlayerCount(), 2);
    // The unknown id 999 is left out of the answer instead of getting a blank name, so three ids
    // give two names.
    EXPECT_EQ(S().Names({a, b, 999}).size(), 2u);
    // A name with SQL in it is a name.
    EXPECT_EQ(S().Rename(a, "x'); DROP TABLE players;--", 5 * kDay, 3),
              server::RenameStatus::Renamed);
    EXPECT_EQ(S().FindPlayer(a)->name, "x'); DROP TABLE players;--");
    EXPECT_EQ(S().PlayerCount(), 2);
}

// The last argument is the day's limit, here 3. Renames at 0, 1 and 2 ms into day 10 use it up,
// the one at 5 ms is refused and leaves "Name 2" in place, and 11 * kDay, the first millisecond of
// the next day, is allowed again.
TEST_P(StoreTest, RenamesAreCountedByTheDay) {
    const int64_t p = Player();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(S().Rename(p, "Name " + std::to_string(i), 10 * kDay + i, 3),
                  server::RenameStatus::Renamed);
    }
    EXPECT_EQ(S().Rename(p, "Name 3", 10 * kDay + 5, 3), server::RenameStatus::TooMany);
    EXPECT_EQ(S().FindPlayer(p)->name, "Name 2");
    EXPECT_EQ(S().Rename(p, "Next Day", 11 * kDay, 3), server::RenameStatus::Renamed);
}

TEST_P(StoreTest, ARunPostsOnceAndRaisesOnlyBetterBests) {
    const int64_t p = Player();
    const auto first = S().PostRun(Run(p, Ticket(p, "t1"), 40, 5000));
    ASSERT_EQ(first.status, PostStatus::Posted);
    // The periods whose best this run raised, the all-time one first and then the run's week.
    EXPECT_EQ(first.bests, (std::vector<std::string>{"all", "2027-W01"}));
    // The same record again is the same run; its ticket cannot carry another.
    EXPECT_EQ(S().PostRun(Run(p, "t1", 40, 6000)).status, PostStatus::Same);
    // Only the hash makes this another record; the ticket is the one already spent.
    NewRun other = Run(p, "t1", 90, 6000);
    other.recordHash = "another record";
    EXPECT_EQ(S().PostRun(other).status, PostStatus::TicketUsed);
    ASSERT_TRUE(S().FindTicket("t1"));
    // The ticket still points at the run that used it first, after both later attempts.
    EXPECT_EQ(S().FindTicket("t1")->run, first.run.id);
    // The seed must come back bit for bit, though its top bit is set and it would read as negative
    // in a signed column.
    EXPECT_EQ(S().FindTicket("t1")->engineSeed, 0xfedcba9876543210ull);
    // A lower run leaves the bests; a higher one raises them, and a new week starts afresh.
    EXPECT_TRUE(S().PostRun(Run(p, Ticket(p, "t2"), 30, 7000)).bests.empty());
    // After 40 and 30 in week 1, this 60 in week 2 raises the all-time best from 40 to 60 and
    // opens week 2 at 60, while week 1 stays at 40.
    const auto higher = S().PostRun(Run(p, Ticket(p, "t3"), 60, 8000, "2027-W02"));
    EXPECT_EQ(higher.bests, (std::vector<std::string>{"all", "2027-W02"}));
    // Checked fatally because the next lines index the vector.
    ASSERT_EQ(Bests("all").size(), 1u);
    EXPECT_EQ(Bests("all")[0].score, 60);
    EXPECT_EQ(Bests("2027-W01")[0].score, 40);
    EXPECT_EQ(Bests("2027-W02")[0].run, higher.run.id);
    EXPECT_TRUE(Bests("all", 4).empty());
    EXPECT_EQ(S().RunRecord(first.run.id), "record of t1");
    EXPECT_EQ(S().FindRunByHash("hash of t3")->score, 60);
    EXPECT_FALSE(S().FindRun(12345));
}

// Many posts at once: none lost, none twice, each ticket once.
TEST_P(StoreTest, PostsFromManyThreadsAreEachStoredOnce) {
    const int64_t p = Player();
    // All tickets exist before the first thread starts, so a refusal can't come from a ticket not
    // yet added.
    for (int i = 0; i < 64; ++i) Ticket(p, "t" + std::to_string(i));
    std::vector<std::thread> threads;
    // Sized up front so that each thread writes its own element and needs no lock.
    std::vector<PostStatus> status(128);
    for (int i = 0; i < 128; ++i) {
        threads.emplace_back([&, i] {
            // Two threads share each ticket: 5 and 69 both post with "t5".
            NewRun r = Run(p, "t" + std::to_string(i % 64), i, 1000 + i);
            // Different hashes make the pair rivals for the ticket, not one record sent twice.
            r.recordHash = "hash " + std::to_string(i);
            status[static_cast<size_t>(i)] = S().PostRun(r).status;
        });
    }
    // The statuses may be read only once every thread has finished.
    for (auto& t : threads) t.join();
    int posted = 0, refused = 0;
    for (PostStatus s : status) (s == PostStatus::Posted ? posted : refused) += 1;
    EXPECT_EQ(posted, 64);
    EXPECT_EQ(refused, 64);
    // Which thread of a pair wins is open, so the best's score is not checked, only that the
    // player has a single entry.
    EXPECT_EQ(Bests("all").size(), 1u);
}

TEST_P(StoreTest, UnlocksAreIdempotentAndCounted) {
    const int64_t a = Player("A");
    const int64_t b = Player("B");
    EXPECT_TRUE(S().Unlock(a, "AchivementScore100", 100));
    EXPECT_FALSE(S().Unlock(a, "AchivementScore100", 200));
    EXPECT_TRUE(S().Unlock(b, "AchivementScore100", 300));
    EXPECT_TRUE(S().Unlock(b, "AchivementRelive10", 300));
    // The time of the first unlock stays; the repeat at 200 does not move it.
    EXPECT_EQ(S().Achievements(a).at("AchivementScore100"), 100);
    // Counts players, not calls: three calls, two players.
    EXPECT_EQ(S().AchievementCounts().at("AchivementScore100"), 2);
    EXPECT_EQ(S().AchievementCounts().at("AchivementRelive10"), 1);
}

TEST_P(StoreTest, ProgressMovesOnlyFromTheVersionItIsAt) {
    const int64_t p = Player();
    // Version 0 stands for no progress yet, and is what a first write must name.
    EXPECT_EQ(S().ReadProgress(p).version, 0);
    bool written = false;
    EXPECT_EQ(S().WriteProgress(p, 0, "{\"_KEY\":3}", nullptr, written).version, 1);
    EXPECT_TRUE(written);
    // A write from a version that is no longer current changes nothing and returns the stored
    // progress, here version 1 with the first document.
    const server::Progress stale = S().WriteProgress(p, 0, "{\"_KEY\":9}", nullptr, written);
    EXPECT_FALSE(written);
    EXPECT_EQ(stale.version, 1);
    EXPECT_EQ(stale.document, "{\"_KEY\":3}");
    EXPECT_EQ(S().WriteProgress(p, 1, "{\"_KEY\":4}", nullptr, written).version, 2);
    EXPECT_TRUE(written);
}

// The copy not kept goes in with the write that keeps the other, or not at all; a later one
// takes its place, and a write without one leaves it.
TEST_P(StoreTest, ASetAsideCopyIsStoredOnlyWithItsWrite) {
    const int64_t p = Player("A");
    const int64_t q = Player("B");
    bool written = false;
    S().WriteProgress(p, 0, "{\"_KEY\":1}", nullptr, written);
    EXPECT_FALSE(S().ReadSetAside(p));
    const server::SetAside stale{"{\"_KEY\":2}", 4000};
    // The store is at version 1, so this write from 0 fails, and its copy must not be kept either.
    EXPECT_EQ(S().WriteProgress(p, 0, "{\"_KEY\":3}", &stale, written).document, "{\"_KEY\":1}");
    EXPECT_FALSE(written);
    EXPECT_FALSE(S().ReadSetAside(p));
    const server::SetAside first{"{\"_KEY\":1}", 5000};
    EXPECT_EQ(S().WriteProgress(p, 1, "{\"_KEY\":3}", &first, written).version, 2);
    EXPECT_TRUE(written);
    ASSERT_TRUE(S().ReadSetAside(p));
    EXPECT_EQ(S().ReadSetAside(p)->document, "{\"_KEY\":1}");
    EXPECT_EQ(S().ReadSetAside(p)->at, 5000);
    const server::SetAside second{"{\"_KEY\":3}", 6000};
    S().WriteProgress(p, 2, "{\"_KEY\":4}", &second, written);
    S().WriteProgress(p, 3, "{\"_KEY\":5}", nullptr, written);
    // Four writes went through, from 0, 1, 2 and 3; the refused one did not count.
    EXPECT_EQ(S().ReadProgress(p).version, 4);
    EXPECT_EQ(S().ReadSetAside(p)->document, "{\"_KEY\":3}");
    EXPECT_EQ(S().ReadSetAside(p)->at, 6000);
    EXPECT_FALSE(S().ReadSetAside(q));
}

// A claim returns the code's player once. The expiry time itself is already too late: with 10'000,
// a claim at 5'000 works and one at 10'000 does not. A claim with a wrong code leaves the real one
// usable.
TEST_P(StoreTest, ATransferCodeIsUsedOnceAndOnlyInTime) {
    const int64_t p = Player();
    S().AddTransferCode("code", p, 10'000);
    EXPECT_FALSE(S().ClaimTransferCode("other", 5'000));
    EXPECT_EQ(S().ClaimTransferCode("code", 5'000), p);
    EXPECT_FALSE(S().ClaimTransferCode("code", 5'001));  // used
    S().AddTransferCode("late", p, 10'000);
    EXPECT_FALSE(S().ClaimTransferCode("late", 10'000));  // expired
}

TEST_P(StoreTest, EverythingSurvivesReopening) {
    const int64_t p = Player();
    const auto posted = S().PostRun(Run(p, Ticket(p, "t1"), 40, 5000));
    bool written = false;
    const server::SetAside aside{"{\"_KEY\":1}", 5000};
    S().WriteProgress(p, 0, "{}", &aside, written);
    Reopen();
    EXPECT_EQ(S().FindPlayer(p)->name, "Swift Comet 1");
    EXPECT_EQ(S().FindRun(posted.run.id)->score, 40);
    EXPECT_EQ(S().ReadProgress(p).version, 1);
    EXPECT_EQ(S().ReadSetAside(p)->document, "{\"_KEY\":1}");
    EXPECT_EQ(Bests("all").size(), 1u);
}

// A database the first server made, a player's progress in it, takes the later versions when
// it opens, once (a second opening applies none again), and keeps what it had.
TEST_P(StoreTest, ADatabaseOfTheFirstSchemaIsBroughtUpToDateOnce) {
    // SetUp has already opened this place and so given it the current schema; the test needs an
    // untouched one to build the old schema in by hand.
    store_.reset();
    GetParam().drop(place_);
    place_ = GetParam().make();
    std::vector<std::string> first = {"CREATE TABLE schema_version(version INTEGER NOT NULL)"};
    for (const std::string& sql : GetParam().versions().at(0)) first.push_back(sql);
    // Records the first version as applied, so that opening has only the later ones left to add.
    first.push_back("INSERT INTO schema_version(version) VALUES(1)");
    first.push_back("INSERT INTO players(id, name, created) VALUES(7, 'Old Hand', 1000)");
    first.push_back("INSERT INTO progress(player, version, document) VALUES(7, 3, '{}')");
    ASSERT_TRUE(GetParam().run(place_, first));
    // This query must fail: it proves the table is absent before opening, so the copy read at the
    // end depends on the upgrade.
    ASSERT_FALSE(GetParam().run(place_, {"SELECT 1 FROM progress_aside"}));
    Reopen();
    EXPECT_EQ(S().FindPlayer(7)->name, "Old Hand");
    EXPECT_EQ(S().ReadProgress(7).version, 3);
    bool written = false;
    const server::SetAside aside{"{\"_KEY\":1}", 5000};
    // Writes from version 3, the one inserted by hand, and uses the table the upgrade added.
    S().WriteProgress(7, 3, "{\"_KEY\":2}", &aside, written);
    EXPECT_TRUE(written);
    // The second opening must leave the upgraded table and its row as they are.
    Reopen();
    EXPECT_EQ(S().ReadSetAside(7)->document, "{\"_KEY\":1}");
}

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::ValuesIn(servertest::StoreEngines()),
                         servertest::EngineName);

// Where the tests must run on PostgreSQL too (scripts/test), they do.
TEST(StoreEngines, PostgresIsThereWhenItIsRequired) {
    if (!std::getenv("IVORELA_REQUIRE_POSTGRES")) GTEST_SKIP() << "PostgreSQL is not required here";
    ASSERT_FALSE(servertest::PostgresServer().empty()) << "IVORELA_TEST_POSTGRES is not set";
    EXPECT_TRUE(servertest::PostgresAdmin("SELECT 1")) << servertest::PostgresServer();
}

// A database from a newer server is refused, not half-read.
TEST(SqliteStore, ADatabaseOfANewerSchemaIsRefused) {
    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char pattern[] = "/tmp/ivorela-store-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/test.db";
    std::string error;
    // Creates the schema; the returned store is not kept, so it is closed before SQLite opens the
    // file directly.
    ASSERT_TRUE(server::OpenSqliteStore(path, error)) << error;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "INSERT INTO schema_version(version) VALUES(99)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_FALSE(server::OpenSqliteStore(path, error));
    // The message must name the version found, not just report a failure.
    EXPECT_NE(error.find("schema version 99"), std::string::npos) << error;
    std::filesystem::remove_all(pattern);
}

}  // namespace
