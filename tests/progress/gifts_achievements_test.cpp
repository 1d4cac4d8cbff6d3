// The gift stack, the daily-reward test, the best score with its rating prompt and the score
// achievements with their gifts, through the progress accessors over a live engine.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "platform/datetime.h"
#include "platform/local_services.h"
#include "platform/prefs.h"
#include "progress/levels.h"

namespace {

using Marvolt::Skelda::Util;

class ProgressTest : public leveltest::LevelTest {
protected:
    int Stored(const std::string& key) { return Prefs().GetInt(key, INT_MIN); }
    int Slot(int k) { return Stored("GiftType" + std::to_string(k)); }

    void SignIn() {
        E().services().SignIn();
        E().services().Local()->SetSignInSucceeds(true);
    }
};

using GiftsTest = ProgressTest;
using AchievementScoreTest = ProgressTest;
using RatingTest = ProgressTest;

TEST_F(GiftsTest, StackGivesTheNewestGiftFirst) {
    EXPECT_EQ(Util::GetGiftType(), 0);
    EXPECT_EQ(Util::PlusGift(1), 1);
    Util::AchievementPlusGift(100, 2);
    EXPECT_EQ(Committed("AvailGift"), 2);
    EXPECT_EQ(Committed("GiftType1"), 1);
    EXPECT_EQ(Committed("GiftType2"), 4);
    EXPECT_EQ(Committed("Diamond4Gift"), 100);
    EXPECT_EQ(Committed("Key4Gift"), 2);
    EXPECT_EQ(Util::GetGiftType(), 4);

    Util::MinusGift();
    EXPECT_EQ(Committed("AvailGift"), 1);
    EXPECT_EQ(Committed("GiftType2"), 0);
    EXPECT_EQ(Util::GetGiftType(), 1);
    Util::MinusGift();
    EXPECT_EQ(Committed("AvailGift"), 0);
    EXPECT_EQ(Util::GetGiftType(), 0);

    // A slot taken before is written afresh when the stack grows into it again.
    EXPECT_EQ(Util::PlusGift(3), 3);
    EXPECT_EQ(Slot(1), 3);
    EXPECT_EQ(Util::GetGiftType(), 3);
}

TEST_F(GiftsTest, WaitingAchievementGiftsAllPayTheLatestAmounts) {
    Util::AchievementPlusGift(50, 1);
    Util::PlusGift(2);
    Util::AchievementPlusGift(250, 5);
    EXPECT_EQ(Stored("AvailGift"), 3);
    EXPECT_EQ(Slot(1), 4);
    EXPECT_EQ(Slot(2), 2);
    EXPECT_EQ(Slot(3), 4);
    EXPECT_EQ(Stored("Diamond4Gift"), 250);
    EXPECT_EQ(Stored("Key4Gift"), 5);
}

// Taking from an empty stack is a logged no-op; a damaged count reads as the stack it can
// still be, and a full one takes no more.
TEST_F(GiftsTest, DamagedOrEmptyCountsKeepTheStackSound) {
    Util::MinusGift();
    EXPECT_FALSE(Prefs().HasKey("GiftType0"));
    EXPECT_FALSE(Prefs().HasKey("AvailGift"));
    EXPECT_EQ(log.Count("MinusGift: no gift is waiting"), 1u);

    Prefs().SetInt("AvailGift", -3);
    Prefs().SetInt("GiftType-3", 2);
    EXPECT_EQ(Util::GetGiftType(), 0);
    Util::MinusGift();
    EXPECT_EQ(Stored("AvailGift"), -3);
    EXPECT_EQ(Stored("GiftType-3"), 2);
    EXPECT_EQ(Util::PlusGift(2), 2);
    EXPECT_EQ(Stored("AvailGift"), 1);
    EXPECT_EQ(Slot(1), 2);

    Prefs().SetInt("AvailGift", INT32_MAX);
    Util::PlusGift(1);
    EXPECT_EQ(Stored("AvailGift"), INT32_MAX);
}

TEST_F(GiftsTest, DiamondCheckNeedsMoreThanTheAmount) {
    struct Row {
        int balance;
        int amount;
        bool available;
    };
    const Row rows[] = {
        {100, 100, false}, {101, 100, true}, {99, 100, false}, {0, 0, false}, {1, 0, true},
    };
    for (const Row& row : rows) {
        Util::SetDiamond(row.balance);
        EXPECT_EQ(Util::CheckDiamondAvailable(row.amount), row.available)
            << row.balance << " against " << row.amount;
    }
}

// Each run grants the highest threshold it reaches that was not granted yet, and books that
// threshold's gift.
TEST_F(AchievementScoreTest, EachRunGrantsTheHighestThresholdNotYetGranted) {
    struct Grant {
        const char* name;  // empty: nothing granted
        int diamonds;
        int keys;
    };
    struct Sequence {
        int score;
        std::vector<Grant> runs;
    };
    const Sequence sequences[] = {
        {1200,
         {{"AchivementScore1000", 500, 10},
          {"AchivementScore500", 250, 5},
          {"AchivementScore250", 100, 2},
          {"AchivementScore100", 50, 1},
          {"", 0, 0}}},
        {300, {{"AchivementScore250", 100, 2}, {"AchivementScore100", 50, 1}, {"", 0, 0}}},
        {1000, {{"AchivementScore1000", 500, 10}, {"AchivementScore500", 250, 5}}},
        {100, {{"AchivementScore100", 50, 1}, {"", 0, 0}}},
        {99, {{"", 0, 0}}},
    };
    SignIn();
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE("runs of " + std::to_string(sequence.score));
        for (const char* flag : {"AchiScore100", "AchiScore250", "AchiScore500", "AchiScore1000"}) {
            Prefs().SetInt(flag, 0);
        }
        Prefs().SetInt("AvailGift", 0);
        int booked = 0;
        int diamonds = INT_MIN;
        int keys = INT_MIN;
        for (size_t run = 0; run < sequence.runs.size(); ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            const Grant& grant = sequence.runs[run];
            const size_t reports = E().services().Local()->Reports().size();
            Util::SetLastScore(sequence.score);
            const std::vector<std::string> sent = AchievementsSince(reports);
            if (*grant.name == '\0') {
                EXPECT_TRUE(sent.empty());
            } else {
                EXPECT_EQ(sent, std::vector<std::string>{grant.name});
                ++booked;
                diamonds = grant.diamonds;
                keys = grant.keys;
                const std::string threshold = std::string(grant.name).substr(15);
                EXPECT_EQ(Committed("AchiScore" + threshold), 1);
            }
            EXPECT_EQ(Committed("AvailGift"), booked);
            if (booked > 0) {
                EXPECT_EQ(Slot(booked), 4);
                EXPECT_EQ(Committed("Diamond4Gift"), diamonds);
                EXPECT_EQ(Committed("Key4Gift"), keys);
            }
        }
    }
}

// The flag and the gift do not wait for the services: an unsent achievement is not sent later.
TEST_F(AchievementScoreTest, WithoutSignInTheGrantIsKeptAndNotSentAgain) {
    Util::SetLastScore(300);
    EXPECT_TRUE(AchievementsSince(0).empty());
    EXPECT_EQ(Committed("AchiScore250"), 1);
    EXPECT_EQ(Stored("AvailGift"), 1);
    EXPECT_EQ(Stored("Diamond4Gift"), 100);

    SignIn();
    Util::SetLastScore(300);
    EXPECT_EQ(AchievementsSince(0), std::vector<std::string>{"AchivementScore100"});
    EXPECT_EQ(Stored("AvailGift"), 2);
}

// A new best above 150 asks for a rating while "RatingOne" is 1; one above 550 asks while it
// is 0; each ask turns it over. Ties and lower scores keep the best and ask nothing.
TEST_F(RatingTest, NewBestScoresAskForARatingInTurn) {
    struct Row {
        int best;    // stored best of the level before the run
        int rating;  // stored "RatingOne"
        int score;
        int bestAfter;
        int asks;
        int ratingAfter;
    };
    const Row rows[] = {
        {200, 1, 200, 200, 0, 1}, {300, 1, 200, 300, 0, 1}, {0, 1, 150, 150, 0, 1},
        {100, 1, 151, 151, 1, 0}, {0, 1, 600, 600, 1, 0},   {0, 0, 150, 150, 0, 0},
        {0, 0, 550, 550, 0, 0},   {0, 0, 551, 551, 1, 1},   {600, 0, 600, 600, 0, 0},
        {551, 0, 552, 552, 1, 1},
    };
    Prefs().SetInt("LevelIndex", 2);
    for (const Row& row : rows) {
        SCOPED_TRACE("best " + std::to_string(row.best) + ", RatingOne " +
                     std::to_string(row.rating) + ", score " + std::to_string(row.score));
        Prefs().SetInt("_BESTSCORE2", row.best);
        Prefs().SetInt("RatingOne", row.rating);
        const int asked = E().services().Local()->ReviewRequests();
        Util::SetLastScore(row.score);
        EXPECT_EQ(Util::GetLastScore(), row.score);
        EXPECT_EQ(Committed("_LASTSCORE"), row.score);
        EXPECT_EQ(Util::GetBestScore(), row.bestAfter);
        EXPECT_EQ(E().services().Local()->ReviewRequests() - asked, row.asks);
        EXPECT_EQ(Stored("RatingOne"), row.ratingAfter);
        if (row.bestAfter != row.best) {
            EXPECT_EQ(Committed("_BESTSCORE2"), row.bestAfter);
            EXPECT_EQ(Committed("RatingOne"), row.ratingAfter);
        }
    }
}

TEST_F(RatingTest, FreshStoreAsksAtTheFirstBestAboveOneHundredFifty) {
    Util::SetLastScore(151);
    EXPECT_EQ(E().services().Local()->ReviewRequests(), 1);
    EXPECT_EQ(Stored("RatingOne"), 0);
    Util::SetLastScore(400);  // above 150, but the next ask waits for one above 550
    EXPECT_EQ(E().services().Local()->ReviewRequests(), 1);
    Util::SetLastScore(700);
    EXPECT_EQ(E().services().Local()->ReviewRequests(), 2);
    EXPECT_EQ(Stored("RatingOne"), 1);
}

// Best scores belong to their level, and a stored number that names no level keeps none.
TEST_F(RatingTest, BestScoresBelongToTheirLevel) {
    Prefs().SetInt("_BESTSCORE4", 100);
    Prefs().SetInt("LevelIndex", 5);
    Util::SetLastScore(300);
    EXPECT_EQ(Stored("_BESTSCORE5"), 300);
    EXPECT_EQ(Stored("_BESTSCORE4"), 100);
    Prefs().SetInt("LevelIndex", 4);
    EXPECT_EQ(Util::GetBestScore(), 100);

    for (const int level : {Marvolt::Skelda::kLevelCount + 1, 0, -1}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Prefs().SetInt("LevelIndex", level);
        const int asked = E().services().Local()->ReviewRequests();
        Util::SetLastScore(900);
        EXPECT_EQ(Util::GetLastScore(), 900);
        EXPECT_FALSE(Prefs().HasKey("_BESTSCORE" + std::to_string(level)));
        EXPECT_EQ(Util::GetBestScore(), 0);
        EXPECT_EQ(E().services().Local()->ReviewRequests(), asked);
    }
}

class RewardTest : public ProgressTest {
protected:
    void TearDown() override { engine::Clock::UseSystemTime(); }

    static engine::DateTime At(int year, int month, int day, int hour, int minute, int second) {
        return *engine::DateTime::FromParts(year, month, day, hour, minute, second);
    }
    void Claim(engine::DateTime when) { Prefs().SetString("LastRewardTime", when.ToString()); }
};

TEST_F(RewardTest, FreshStoreHasARewardDue) {
    for (const engine::DateTime now : {At(2024, 3, 10, 0, 0, 0), At(2024, 3, 10, 23, 59, 59)}) {
        engine::Clock::Set(now);
        EXPECT_TRUE(Util::RewardIsAvailable()) << now.ToString();
    }
    EXPECT_FALSE(Prefs().HasKey("LastRewardTime"));
}

// Due once more than 23:59:59 have passed since the claim, whatever the time of day of the
// claim and whatever midnights lie between.
TEST_F(RewardTest, DueOnlyAFullDayAfterTheClaim) {
    const engine::DateTime claims[] = {
        At(2024, 3, 10, 0, 0, 0),    At(2024, 3, 10, 0, 0, 1),  At(2024, 3, 10, 12, 30, 0),
        At(2024, 3, 10, 23, 59, 59), At(2024, 2, 28, 23, 0, 0), At(2023, 12, 31, 23, 59, 0),
    };
    struct Step {
        int64_t after;  // seconds since the claim
        bool due;
    };
    const Step steps[] = {
        {0, false},    {1, false},    {43200, false},    {86399, false},
        {86400, true}, {86401, true}, {3 * 86400, true},
    };
    for (const engine::DateTime claim : claims) {
        Claim(claim);
        for (const Step& step : steps) {
            engine::Clock::Set(claim.AddSeconds(step.after));
            EXPECT_EQ(Util::RewardIsAvailable(), step.due)
                << "claimed " << claim.ToString() << ", now " << engine::DateTime::Now().ToString();
        }
    }
}

TEST_F(RewardTest, ClockAdvancedFromTheClaimTurnsDueAfterTheLastSecond) {
    const engine::DateTime claim = At(2024, 6, 1, 18, 45, 12);
    engine::Clock::Set(claim);
    Claim(engine::DateTime::Now());
    EXPECT_FALSE(Util::RewardIsAvailable());
    engine::Clock::Advance(engine::TimeSpan::FromSeconds(86399));
    EXPECT_FALSE(Util::RewardIsAvailable());
    engine::Clock::Advance(engine::TimeSpan::FromSeconds(1));
    EXPECT_TRUE(Util::RewardIsAvailable());
}

// A stored text that is not a date-time counts as no claim; the calendar's ends do not
// overflow.
TEST_F(RewardTest, UnreadableOrExtremeClaimTexts) {
    struct Row {
        const char* stored;
        bool due;
    };
    const Row rows[] = {
        {"", true},
        {"yesterday", true},
        {"2024-13-01 00:00:00", true},
        {"2024-03-10T10:00:00", true},
        {"0001-01-01 00:00:00", true},
    };
    engine::Clock::Set(At(2024, 3, 10, 10, 0, 0));
    for (const Row& row : rows) {
        Prefs().SetString("LastRewardTime", row.stored);
        EXPECT_EQ(Util::RewardIsAvailable(), row.due) << "\"" << row.stored << "\"";
    }
}

// A claim stored later than now (a clock that was wrong at the claim and set right since)
// counts as a claim made now: the reward is due a day later, never withheld until that date.
TEST_F(RewardTest, ClaimStoredInTheFutureCountsAsClaimedNow) {
    const engine::DateTime now = At(2024, 3, 10, 10, 0, 0);
    for (const char* stored :
         {"2024-03-10 11:00:00", "2031-06-01 00:00:00", "9999-12-31 23:59:59"}) {
        SCOPED_TRACE(stored);
        engine::Clock::Set(now);
        Prefs().SetString("LastRewardTime", stored);
        EXPECT_FALSE(Util::RewardIsAvailable());
        EXPECT_EQ(Prefs().GetString("LastRewardTime"), now.ToString());
        engine::Clock::Set(now.AddSeconds(86399));
        EXPECT_FALSE(Util::RewardIsAvailable());
        engine::Clock::Set(now.AddDays(1));
        EXPECT_TRUE(Util::RewardIsAvailable());
    }
}

}  // namespace
