// Tests for the preference store over a memory backend: typed reads and their defaults, reads
// through a declared key, the limits of a write, and when values reach the backend (save, flush,
// open, close).
#include "platform/prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

enum class Read { kInt, kFloat, kString };

PrefValue ReadAs(const PrefStore& store, Read read, const std::string& key,
                 const PrefValue& fallback) {
    switch (read) {
        case Read::kInt:
            return store.GetInt(key, std::get<int32_t>(fallback));
        case Read::kFloat:
            return store.GetFloat(key, std::get<float>(fallback));
        case Read::kString:
            return store.GetString(key, std::get<std::string>(fallback));
    }
    return {};
}

TEST(PrefStoreTest, ReadGivesTheValueOnlyForItsOwnTypeElseTheDefault) {
    PrefStore store;
    store.SetInt("coins", 120);
    store.SetFloat("volume", 0.75f);
    store.SetString("ball", "amber");
    store.SetInt("retyped", 3);
    store.SetFloat("retyped", 2.5f);  // a key takes the type of its last write

    struct Case {
        const char* key;
        Read read;
        PrefValue fallback;
        PrefValue expected;
    };
    const std::vector<Case> cases = {
        {"coins", Read::kInt, int32_t{-1}, int32_t{120}},
        {"missing", Read::kInt, int32_t{-1}, int32_t{-1}},
        {"volume", Read::kInt, int32_t{-1}, int32_t{-1}},
        {"ball", Read::kInt, int32_t{-1}, int32_t{-1}},
        {"retyped", Read::kInt, int32_t{-1}, int32_t{-1}},
        {"volume", Read::kFloat, 9.5f, 0.75f},
        {"retyped", Read::kFloat, 9.5f, 2.5f},
        {"missing", Read::kFloat, 9.5f, 9.5f},
        {"coins", Read::kFloat, 9.5f, 9.5f},
        {"ball", Read::kFloat, 9.5f, 9.5f},
        {"ball", Read::kString, std::string("none"), std::string("amber")},
        {"missing", Read::kString, std::string("none"), std::string("none")},
        {"coins", Read::kString, std::string("none"), std::string("none")},
        {"volume", Read::kString, std::string("none"), std::string("none")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadAs(store, c.read, c.key, c.fallback), c.expected)
            << c.key << " read as " << static_cast<int>(c.read);
    }
    EXPECT_TRUE(store.HasKey("volume"));
    EXPECT_FALSE(store.HasKey("missing"));
    EXPECT_EQ(store.GetString("missing"), "");
    EXPECT_EQ(store.GetInt("missing"), 0);
}

// Hears the reads, as a run's recorder does.
class CountingWatcher : public PrefWatcher {
public:
    void Read(std::string_view key) override { reads.emplace_back(key); }
    void Written(std::string_view) override {}
    std::vector<std::string> reads;
};

// A key with a slot reads what a read by name reads after every kind of change to the store,
// however many reads it has remembered before, and whichever other store was read in between.
TEST(PrefStoreTest, ASlottedKeyReadsWhatAReadByNameReads) {
    PrefStore store;
    PrefStore other;
    other.SetInt("level", 9);
    constexpr PrefKey<int32_t> level{"level", -1, 1};
    constexpr PrefKey<float> levelAsFloat{"level", -1.0f, 2};
    constexpr PrefKey<float> speed{"speed", -1.0f, 40};  // beyond the first slots made
    constexpr PrefKey<int32_t> unslotted{"level", -1};
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"missing", [] {}},
        {"written", [&] { store.SetInt("level", 3); }},
        {"rewritten", [&] { store.SetInt("level", 4); }},
        {"another key added", [&] { store.SetInt("coins", 1); }},
        {"retyped", [&] { store.SetFloat("level", 2.5f); }},
        {"deleted", [&] { store.DeleteKey("level"); }},
        {"written again", [&] { store.SetInt("level", 5); }},
        {"float written", [&] { store.SetFloat("speed", 0.25f); }},
        {"all replaced",
         [&] {
             store.ReplaceAll({{"level", int32_t{6}}});
         }},
        {"stood in for",
         [&] {
             store.BeginStandIn({{"level", int32_t{7}}});
         }},
        {"stand-in over", [&] { store.EndStandIn(); }},
        {"reopened", [&] { store.Open(std::make_unique<MemoryPrefBackend>()); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(store.Get(level), store.GetInt("level", -1));
            EXPECT_EQ(store.Get(levelAsFloat), store.GetFloat("level", -1.0f));
            EXPECT_EQ(store.Get(speed), store.GetFloat("speed", -1.0f));
            EXPECT_EQ(store.Get(unslotted), store.GetInt("level", -1));
            EXPECT_EQ(other.Get(level), 9);  // another store, read in between
        }
    }
    CountingWatcher watcher;
    store.SetWatcher(&watcher);
    store.Get(level);
    store.Get(level);
    store.SetWatcher(nullptr);
    EXPECT_THAT(watcher.reads, ElementsAre("level", "level"));
}

// A declared key is read and written in its own type only: the mistyped call does not compile.
template <class K>
concept ReadsAsFloatByName = requires(const PrefStore& s, const K& k) {
    s.GetFloat(k);
};
template <class K, class V>
concept Writes = requires(PrefStore& s, const K& k, const V& v) {
    s.Set(k, v);
};
constexpr PrefKey<int32_t> kCount{"count", 0};
constexpr PrefKey<PrefText> kMotto{"motto", "none"};
static_assert(!ReadsAsFloatByName<PrefKey<int32_t>>);
static_assert(std::same_as<decltype(PrefStore().Get(kCount)), int32_t>);
static_assert(std::same_as<decltype(PrefStore().Get(kMotto)), std::string>);
static_assert(Writes<PrefKey<int32_t>, int32_t> && !Writes<PrefKey<int32_t>, float>);
static_assert(!Writes<PrefKey<float>, double> && !Writes<PrefKey<float>, int32_t>);
static_assert(Writes<PrefKey<PrefText>, std::string> && !Writes<PrefKey<PrefText>, int32_t>);
static_assert(Writes<PrefMadeKey<int32_t>, int32_t> && !Writes<PrefMadeKey<int32_t>, bool>);

TEST(PrefStoreTest, ADeclaredKeyGivesItsFallbackForMissingAndMistypedValues) {
    PrefStore store;
    EXPECT_EQ(store.Get(kMotto), "none");
    store.SetFloat("count", 2.5f);
    EXPECT_EQ(store.Get(kCount), 0);
    store.Set(kCount, 7);
    store.Set(kMotto, std::string("onward"));
    EXPECT_EQ(store.GetInt("count"), 7);
    EXPECT_EQ(store.Get(kMotto), "onward");
    EXPECT_EQ(store.Get(PrefMadeKey<int32_t>{"count" + std::to_string(2), 4}), 4);
    EXPECT_TRUE(store.Has(kCount));
}

TEST(PrefStoreTest, WriteOverALimitIsRefusedAndTheOldValueStays) {
    PrefStore store;
    store.SetString("name", "Ada");
    LogCapture log;
    const std::string longestKey(kMaxPrefKeyBytes, 'k');
    const std::string longestText(kMaxPrefTextBytes, 't');
    store.SetInt(longestKey, 1);
    store.SetString("motto", longestText);
    EXPECT_TRUE(log.Lines().empty());

    store.SetInt(longestKey + "k", 2);
    store.SetFloat(longestKey + "k", 2.0f);
    store.SetString("name", longestText + "t");
    EXPECT_EQ(store.Values(),
              (PrefSnapshot{
                  {longestKey, int32_t{1}}, {"motto", longestText}, {"name", std::string("Ada")}}));
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_THAT(log.Lines()[0], HasSubstr("4097 bytes, over the limit of 4096"));
    EXPECT_LT(log.Lines()[0].size(), 200u);  // the key is cut short in the line
    EXPECT_THAT(log.Lines()[2], HasSubstr("\"name\" is 65537 bytes, over the limit of 65536"));
}

TEST(PrefStoreTest, ValuesReachTheBackendOnlyOnSave) {
    auto owned = std::make_unique<MemoryPrefBackend>(PrefSnapshot{{"best", int32_t{7}}});
    MemoryPrefBackend& backend = *owned;
    PrefStore store(std::move(owned));
    EXPECT_EQ(store.GetInt("best"), 7);

    store.SetInt("best", 9);
    EXPECT_EQ(backend.Commits(), 0);
    store.Save();
    store.SetString("name", "late");  // after the save: stays in memory
    EXPECT_EQ(backend.Commits(), 1);
    EXPECT_EQ(backend.Committed(), (PrefSnapshot{{"best", int32_t{9}}}));
}

// Records the calls a store makes, in order, into a list shared by several backends.
class RecordingBackend : public PrefBackend {
public:
    RecordingBackend(std::string name, std::vector<std::string>& calls, PrefSnapshot stored)
        : name_(std::move(name)), calls_(calls), stored_(std::move(stored)) {}
    PrefSnapshot Load() override {
        calls_.push_back(name_ + ".Load");
        return stored_;
    }
    void Commit(const PrefSnapshot&) override { calls_.push_back(name_ + ".Commit"); }
    void Flush() override { calls_.push_back(name_ + ".Flush"); }

private:
    std::string name_;
    std::vector<std::string>& calls_;
    PrefSnapshot stored_;
};

TEST(PrefStoreTest, OpenFlushesTheOldBackendThenTakesTheNewValues) {
    std::vector<std::string> calls;
    {
        PrefStore store(
            std::make_unique<RecordingBackend>("a", calls, PrefSnapshot{{"coins", int32_t{1}}}));
        store.SetInt("unsaved", 5);
        store.Save();
        store.Open(
            std::make_unique<RecordingBackend>("b", calls, PrefSnapshot{{"level", int32_t{4}}}));
        EXPECT_FALSE(store.HasKey("coins"));
        EXPECT_FALSE(store.HasKey("unsaved"));
        EXPECT_EQ(store.GetInt("level"), 4);
        store.Flush();
    }
    EXPECT_THAT(calls,
                ElementsAre("a.Load", "a.Commit", "a.Flush", "b.Load", "b.Flush", "b.Flush"));
}

}  // namespace
}  // namespace engine
