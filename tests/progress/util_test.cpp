// The progress accessors over the store (balances, level and name, star grade), the shared
// generator and shuffle, the table of stored keys, and damaged stored values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "platform/prefs.h"
#include "progress/game_service_names.h"
#include "progress/levels.h"
#include "progress/stored_keys.h"
#include "scenes/level_themes.h"

namespace {

using Marvolt::Skelda::GameServiceNames;
using Marvolt::Skelda::StoredType;
using Marvolt::Skelda::Util;
namespace StoredKeys = Marvolt::Skelda::StoredKeys;

// Both neighbours of the valid range 1 to kLevelCount, a plain negative, and the two int limits,
// where index arithmetic such as n - 1 or n + 1 would itself overflow.
const int kDamagedLevels[] = {0, Marvolt::Skelda::kLevelCount + 1, -1, INT32_MAX, INT32_MIN};

using UtilTest = leveltest::LevelTest;

// Searches the live values for a prefix rather than a full key, so a key built from a damaged
// number, such as "MaxBase-1", is found as well.
bool HasKeyStartingWith(const engine::PrefStore& store, const std::string& prefix) {
    for (const auto& [key, value] : store.Values()) {
        // rfind with position 0 can match only at the very start, so this is a starts-with test
        // that does not scan the rest of the key.
        if (key.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Nothing is stored yet, so every value here is the getter's fallback. The level falls back to 1,
// not 0, which is why a name comes out at all.
TEST_F(UtilTest, AFreshStoreStartsEmptyOnTheIce) {
    EXPECT_EQ(Util::GetDiamond(), 0);
    EXPECT_EQ(Util::GetKey(), 0);
    EXPECT_EQ(Util::GetLastScore(), 0);
    EXPECT_EQ(Util::GetBestScore(), 0);
    EXPECT_EQ(Util::GetLevelIndex(), 1);
    EXPECT_EQ(Util::GetLevelName(), "The Ice");
}

TEST_F(UtilTest, LevelNamesFollowTheStoredLevel) {
    // The position in the list is the level number, so the empty first entry stands for level 0.
    // The names are spelled out here instead of read from the level table, so a renamed level
    // fails this test.
    const char* names[] = {"",
                           "The Ice",
                           "City Light",
                           "Helloween",
                           "Down To Hell",
                           "Travel To Brazil",
                           "Travel To London",
                           "Travel To NewYork",
                           "Travel To Sydney",
                           "Travel To Beijing",
                           "Travel To Paris",
                           "Travel To Moscow",
                           "Travel To Berlin",
                           "Travel To Roma"};
    for (int level = 0; level < static_cast<int>(std::size(names)); ++level) {
        Prefs().SetInt("LevelIndex", level);
        // The stored number comes back as it is, 0 included: the getter does not clamp it to a
        // valid level.
        EXPECT_EQ(Util::GetLevelIndex(), level);
        EXPECT_EQ(Util::GetLevelName(), names[level]) << "level " << level;
    }
}

// The leaderboards carry the level names, except that level 7's is spelled "Newyork".
TEST_F(UtilTest, LeaderboardsAreNamedAfterTheirLevels) {
    for (int level = 1; level <= Marvolt::Skelda::kLevelCount; ++level) {
        // The board list counts from 0 and the name list from 1, with an empty slot 0. Level 7 is
        // therefore Leadeboard[6] but CurrectLevelName[7].
        const std::string_view board = GameServiceNames::Leadeboard[level - 1];
        if (level == 7) {
            EXPECT_EQ(board, "Travel To Newyork");
            EXPECT_NE(board, Util::CurrectLevelName[7]);
        } else {
            EXPECT_EQ(board, Util::CurrectLevelName[level]) << "level " << level;
        }
    }
}

// A damaged "LevelIndex" names no level and gets no level keys written for it.
TEST_F(UtilTest, ADamagedLevelIndexNamesNoLevelAndRecordsNothing) {
    // The store is not emptied between passes. Each pass overwrites the same "LevelIndex", so the
    // count of one key at the end holds only if no pass wrote anything else.
    for (int stored : kDamagedLevels) {
        SCOPED_TRACE("LevelIndex " + std::to_string(stored));
        Prefs().SetInt("LevelIndex", stored);
        EXPECT_EQ(Util::GetLevelName(), "");
        EXPECT_EQ(Util::GetBestScore(), 0);
        // Both ways of recording a grade are tried, the direct setter and the grading of a score.
        // The score must still be graded, 600 giving 3, although there is no level to keep the
        // grade for.
        Util::setMaxBaseImage(3);
        EXPECT_EQ(Util::GetBaseImage(600), 3);
        EXPECT_FALSE(HasKeyStartingWith(Prefs(), "MaxBase"));
        EXPECT_EQ(Prefs().Values().size(), 1u) << "only LevelIndex itself";
    }
}

// The level scene plays with its own look whatever the stored index says.
TEST_F(UtilTest, ALevelWithADamagedStoredIndexStillPlays) {
    for (int stored : kDamagedLevels) {
        SCOPED_TRACE("LevelIndex " + std::to_string(stored));
        Release();
        Prefs().SetInt("LevelIndex", stored);
        // Scene 3 is loaded directly while the stored index names no level. The sky must come from
        // the scene's own number, whereas the title is looked up through the stored index and so
        // stays empty.
        Load(3, false);
        StartRun();
        backend.RunSeconds(0.5);
        EXPECT_EQ(E().ActiveSceneIndex(), 3);
        EXPECT_TRUE(GM().gameIsStarted);
        EXPECT_EQ(GM().titleText->text, "");
        EXPECT_EQ(E().FindObjectsWithTag("Plateform").size(), 10u);
        EXPECT_EQ(E().look().sky, scenes::ThemeOf(3).sky);
    }
}

// Many draws each: a score of 50 never earns a star, 51 at least one, 201 never two, 300 and
// 400 always two, 401 at least two, 550 always three; between the bounds both grades occur.
TEST_F(UtilTest, StarGradesKeepTheirBounds) {
    // Both bounds are inclusive. A mixed row must also reach each bound at least once in its
    // draws; an unmixed row only has to stay between them, so 401 may give 3 but need not.
    struct Row {
        int point;
        int lowest;
        int highest;
        bool mixed;
    };
    const Row rows[] = {
        {-5, 0, 0, false},  {0, 0, 0, false},  {50, 0, 0, false},  {51, 1, 1, false},
        {201, 1, 1, false}, {250, 1, 2, true}, {300, 2, 2, false}, {400, 2, 2, false},
        {401, 2, 3, false}, {475, 2, 3, true}, {550, 3, 3, false}, {100000, 3, 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("score " + std::to_string(row.point));
        // The trackers start at the opposite ends of the grades 0 to 3, so the first draw sets
        // both. Draws of 2, 1, 2 for a score of 250 leave low at 1 and high at 2.
        int low = 3;
        int high = 0;
        for (int i = 0; i < 1000; ++i) {
            const int grade = Util::GetBaseImage(row.point);
            low = std::min(low, grade);
            high = std::max(high, grade);
        }
        EXPECT_GE(low, row.lowest);
        EXPECT_LE(high, row.highest);
        if (row.mixed) {
            EXPECT_EQ(low, row.lowest);
            EXPECT_EQ(high, row.highest);
        }
    }
    // Grading also records. No level was stored, so all the rows counted for level 1, and its
    // record is the highest grade that came up.
    EXPECT_EQ(Prefs().GetInt("MaxBase1"), 3);
}

// "MaxBase" of a level only rises, is committed at once, and belongs to its level.
TEST_F(UtilTest, AStarGradeIsKeptPerLevelAndNeverLowered) {
    Prefs().SetInt("LevelIndex", 4);
    Util::setMaxBaseImage(2);
    EXPECT_EQ(Prefs().GetInt("MaxBase4"), 2);
    Util::setMaxBaseImage(1);
    // The grade returned is that of this score, 0 for 10 points, and not the stored best of 2,
    // which stays as it was.
    EXPECT_EQ(Util::GetBaseImage(10), 0);
    EXPECT_EQ(Prefs().GetInt("MaxBase4"), 2);
    // The committed copy can be reached only through the memory backend. The cast gives null for
    // any other backend, so the assertion has to come before the pointer is used.
    auto* memory = dynamic_cast<engine::MemoryPrefBackend*>(&Prefs().Backend());
    ASSERT_NE(memory, nullptr);
    // Reading the live store would not show a missing commit. Here at() throws if the key was not
    // committed, and std::get throws if it was committed as another type.
    EXPECT_EQ(std::get<int32_t>(memory->Committed().at("MaxBase4")), 2);

    // The record follows the stored level at the time of grading: level 5 gets its own 3 and level
    // 4 keeps its 2.
    Prefs().SetInt("LevelIndex", 5);
    EXPECT_EQ(Util::GetBaseImage(600), 3);
    EXPECT_EQ(Prefs().GetInt("MaxBase5"), 3);
    EXPECT_EQ(Prefs().GetInt("MaxBase4"), 2);
}

TEST_F(UtilTest, BalanceSettersStoreUnchangedAndCommit) {
    // Negative balances and both int limits must come back unchanged, so the setters may not
    // clamp. Each pass also checks the commit, so every single call has to save and not just the
    // last.
    for (int value : {42, -7, 0, INT32_MAX, INT32_MIN}) {
        Util::SetDiamond(value);
        Util::SetKey(value);
        EXPECT_EQ(Util::GetDiamond(), value);
        EXPECT_EQ(Util::GetKey(), value);
        auto* memory = dynamic_cast<engine::MemoryPrefBackend*>(&Prefs().Backend());
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(std::get<int32_t>(memory->Committed().at("_DIAMOND")), value);
        EXPECT_EQ(std::get<int32_t>(memory->Committed().at("_KEY")), value);
    }
}

TEST_F(UtilTest, SaturatingAddStopsAtTheLimits) {
    struct Row {
        int a;
        int b;
        int sum;
    };
    // The second row reaches the maximum exactly without being cut, and the third would pass it by
    // one. Numbers of opposite sign cannot overflow, so the minimum plus the maximum must be a
    // true -1.
    const Row rows[] = {
        {5, 10, 15},
        {INT32_MAX - 10, 10, INT32_MAX},
        {INT32_MAX, 1, INT32_MAX},
        {INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, -1, INT32_MIN},
        {INT32_MIN, INT32_MAX, -1},
        {-3, 3, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Util::SaturatingAdd(row.a, row.b), row.sum) << row.a << " + " << row.b;
    }
}

// Never below the minimum, never at the maximum, even where rounding the product would reach
// it (ranges one or two floats wide, large magnitudes).
TEST_F(UtilTest, RandomNumbersStayWithinTheirRange) {
    struct FloatRange {
        float lo;
        float hi;
    };
    // Where the bounds are neighbouring floats, only the lower one may come out. Floats from
    // 16777216 on are 2 apart, so a draw of 0.75 gives 16777216 + 1.5, which rounds to the
    // excluded upper bound 16777218.
    const FloatRange floats[] = {
        {0.0f, 100.0f},
        {-2.5f, 2.5f},
        {1.0f, 2.5f},
        {-2.0f, -1.0f},
        {1.0f, std::nextafter(1.0f, 2.0f)},
        {-1.0f, std::nextafter(-1.0f, 0.0f)},
        {16777216.0f, 16777218.0f},
        {1e30f, std::nextafter(1e30f, 2e30f)},
        {-1e-30f, 1e-30f},
    };
    for (const FloatRange& r : floats) {
        SCOPED_TRACE("float range " + std::to_string(r.lo) + " .. " + std::to_string(r.hi));
        for (int i = 0; i < 20000; ++i) {
            // Float arguments choose the float overload; the loop over doubles further down covers
            // the other one, which rounds at different magnitudes.
            const float v = Util::GetRandomNumber(r.lo, r.hi);
            ASSERT_GE(v, r.lo);
            ASSERT_LT(v, r.hi);
        }
    }
    // Doubles near 1e15 are 0.125 apart, so the third range is two steps wide and may give only
    // 1e15 or 1e15 + 0.125.
    const double doubles[][2] = {
        {0.0, 1.0},
        {1.0, std::nextafter(1.0, 2.0)},
        {1e15, 1e15 + 0.25},
        {-5.0, 5.0},
    };
    for (const auto& r : doubles) {
        SCOPED_TRACE("double range " + std::to_string(r[0]));
        for (int i = 0; i < 20000; ++i) {
            const double v = Util::GetRandomNumber(r[0], r[1]);
            ASSERT_GE(v, r[0]);
            ASSERT_LT(v, r[1]);
        }
    }
    // And spread over the range, not stuck at one end.
    double sum = 0.0;
    // The mean of 10000 even draws from 0 to 100 has a standard deviation of about 0.29, so a
    // tolerance of 2 is wide enough not to fail by chance.
    for (int i = 0; i < 10000; ++i) sum += Util::GetRandomNumber(0.0f, 100.0f);
    EXPECT_NEAR(sum / 10000.0, 50.0, 2.0);
}

TEST_F(UtilTest, ShuffleOfNoneOrOneItemDrawsNothing) {
    std::vector<int> none;
    std::vector<std::string> one = {"only"};
    // The generator is shared, so a draw spent by either shuffle would shift the next number.
    // Seeding with 7 again and drawing first must give the same number, which shows that none was
    // spent.
    Util::SeedRandom(7);
    Util::Shuffle(none);
    Util::Shuffle(one);
    const double next = Util::GetRandomNumber(0.0, 1.0);
    Util::SeedRandom(7);
    EXPECT_EQ(next, Util::GetRandomNumber(0.0, 1.0));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(one, std::vector<std::string>{"only"});
}

// Longer lists come out as permutations, and every order of three is about equally likely.
TEST_F(UtilTest, ShuffleMakesEveryOrderEquallyLikely) {
    std::vector<int> twenty(20);
    std::iota(twenty.begin(), twenty.end(), 0);
    std::vector<int> shuffled = twenty;
    Util::Shuffle(shuffled);
    // An honest shuffle leaves twenty items in place with a chance of 1 in 20!, so equality here
    // means that nothing was moved.
    EXPECT_NE(shuffled, twenty);
    // Sorting brings back the starting list only if no item was lost or doubled.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, twenty);

    std::map<std::vector<int>, int> orders;
    for (int i = 0; i < 6000; ++i) {
        std::vector<int> three = {0, 1, 2};
        Util::Shuffle(three);
        ++orders[three];
    }
    // An order that never came up has no entry in the map, and the loop below would pass over it,
    // so the count of six is checked first.
    ASSERT_EQ(orders.size(), 6u);
    for (const auto& [order, times] : orders) {
        // Each of the six orders is expected 6000 / 6 = 1000 times with a standard deviation of
        // about 29, so 150 is roughly five deviations.
        EXPECT_NEAR(times, 1000, 150) << order[0] << order[1] << order[2];
    }
}

TEST(StoredKeysTest, TypeOfKnowsEveryKeyOfTheTable) {
    // Keys that do not depend on a level, with the gift types sampled at 1, 7 and 12. The last
    // reward time is kept as text, unlike the counters around it.
    std::vector<std::pair<std::string, StoredType>> keys = {
        {"_DIAMOND", StoredType::Int},        {"_KEY", StoredType::Int},
        {"_LASTSCORE", StoredType::Int},      {"RatingOne", StoredType::Int},
        {"LevelIndex", StoredType::Int},      {"UnlockCounter", StoredType::Int},
        {"AvailGift", StoredType::Int},       {"Diamond4Gift", StoredType::Int},
        {"Key4Gift", StoredType::Int},        {"OutGiftClick", StoredType::Int},
        {"RewardAvailable", StoredType::Int}, {"NextRewardDay", StoredType::Int},
        {"LastRewardTime", StoredType::Text}, {"LastRewardDay", StoredType::Int},
        {"Reward", StoredType::Int},          {"AchiScore100", StoredType::Int},
        {"AchiScore250", StoredType::Int},    {"AchiScore500", StoredType::Int},
        {"AchiScore1000", StoredType::Int},   {"ReliveCounter", StoredType::Int},
        {"ReTryCounter", StoredType::Int},    {"Sound", StoredType::Int},
        {"Music", StoredType::Int},           {"swipeSensibility", StoredType::Float},
        {"GiftType1", StoredType::Int},       {"GiftType7", StoredType::Int},
        {"GiftType12", StoredType::Int},
    };
    // Some keys carry the level at the end and others at the front: level 3 has "_BESTSCORE3" but
    // "3_Unlock". The names are put together by hand so that a changed builder cannot agree with
    // itself.
    for (int n = 1; n <= Marvolt::Skelda::kLevelCount; ++n) {
        const std::string d = std::to_string(n);
        keys.push_back({"_BESTSCORE" + d, StoredType::Int});
        keys.push_back({"MaxBase" + d, StoredType::Int});
        keys.push_back({d + "_Unlock", StoredType::Int});
        keys.push_back({d + "_LevelBuy", StoredType::Int});
        keys.push_back({d + "_LevelPlayCounter", StoredType::Int});
        keys.push_back({d + "_LevelLockTime", StoredType::Text});
        // The builders make the same keys.
        EXPECT_EQ(StoredKeys::BestScore(n).name, "_BESTSCORE" + d);
        EXPECT_EQ(StoredKeys::MaxBase(n).name, "MaxBase" + d);
        EXPECT_EQ(StoredKeys::Unlock(n).name, d + "_Unlock");
        EXPECT_EQ(StoredKeys::LevelBuy(n).name, d + "_LevelBuy");
        EXPECT_EQ(StoredKeys::LevelPlayCounter(n).name, d + "_LevelPlayCounter");
        EXPECT_EQ(StoredKeys::LevelLockTime(n).name, d + "_LevelLockTime");
    }
    EXPECT_EQ(StoredKeys::GiftType(3).name, "GiftType3");
    for (const auto& [key, type] : keys) {
        const auto found = StoredKeys::TypeOf(key);
        ASSERT_TRUE(found.has_value()) << key;
        EXPECT_EQ(*found, type) << key;
    }
}

// A key is read in the type it is declared with; reading it as another does not compile.
template <class K>
concept ReadsAsFloat = requires(const engine::PrefStore& s, const K& k) {
    s.GetFloat(k);
};
// True when the call compiles for exactly these key and value types. This lets the assertions
// below state that a call is rejected, which an ordinary test could not contain.
template <class K, class V>
concept WritesAs = requires(engine::PrefStore& s, const K& k, const V& v) {
    s.Set(k, v);
};
static_assert(!ReadsAsFloat<decltype(StoredKeys::Diamond)>);
// The store inside decltype is never constructed; only the return type of Get is looked at.
static_assert(std::same_as<decltype(engine::PrefStore().Get(StoredKeys::Diamond)), int32_t>);
static_assert(std::same_as<decltype(engine::PrefStore().Get(StoredKeys::SwipeSensibility)), float>);
// C++ would convert a double to float silently. The typed setter refuses it, so a value for this
// key has to be a float already.
static_assert(!WritesAs<decltype(StoredKeys::SwipeSensibility), double>);
static_assert(!WritesAs<decltype(StoredKeys::LastRewardTime), int32_t>);
// Here the silent conversion would drop the fraction.
static_assert(!WritesAs<StoredKeys::IntKey, float>);

TEST(StoredKeysTest, ReadsGiveTheDeclaredFallbacks) {
    engine::PrefStore store;
    EXPECT_EQ(store.Get(StoredKeys::SwipeSensibility), 0.5f);
    EXPECT_EQ(store.Get(StoredKeys::Sound), 1);
    EXPECT_EQ(store.Get(StoredKeys::Unlock(3)), 1);
    EXPECT_EQ(store.Get(StoredKeys::LevelLockTime(3)), "");
    // Writing by the bare name goes around the key's type, which is how text can end up under a
    // float key. The read must then give the declared 0.5 and not fail.
    store.SetString(StoredKeys::SwipeSensibility.name, "fast");  // a damaged store
    EXPECT_EQ(store.Get(StoredKeys::SwipeSensibility), 0.5f);
}

TEST(StoredKeysTest, TypeOfRefusesLookalikes) {
    // Taken from the level count, so the first number past the table stays right when levels are
    // added.
    const std::string afterTheLast = std::to_string(Marvolt::Skelda::kLevelCount + 1);
    // Each entry is one step away from a real key: a number out of range, missing, signed or with
    // a leading zero, a changed case, or an extra character. A level has one spelling only, so
    // "_BESTSCORE01" is not another name for "_BESTSCORE1".
    const std::string lookalikes[] = {
        "",
        "_BESTSCORE0",
        "_BESTSCORE" + afterTheLast,
        "_BESTSCORE",
        "_BESTSCORE01",
        "_BESTSCORE-1",
        "_BESTSCORE+1",
        "_BESTSCORE1 ",
        "_bestscore1",
        "MaxBase0",
        "MaxBase" + afterTheLast,
        "01_Unlock",
        "0_Unlock",
        afterTheLast + "_Unlock",
        "_Unlock",
        "1_unlock",
        "-1_Unlock",
        "1_LevelLockTime2",
        "GiftType0",
        "GiftType",
        "GiftType01",
        "GiftType-1",
        "_diamond",
        "_DIAMOND ",
        "DIAMOND",
        "Level Index",
        "swipesensibility",
        "AchiScore200",
        "Unlock1",
        "1_Unlock_",
    };
    for (const std::string& key : lookalikes) {
        EXPECT_FALSE(StoredKeys::TypeOf(key).has_value()) << '"' << key << '"';
    }
}

}  // namespace
