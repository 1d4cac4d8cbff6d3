// The engine log's capture and the seedable random generator.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/random.h"

using engine::Log;
using engine::LogCapture;
using engine::Random;

namespace {

// Checks that a LogCapture collects the lines logged while it is the current sink, and that Random
// repeats itself from a seed and keeps to the range it is given. Captures nest: the newest one
// takes the lines, and its destruction puts the one before it back, so their lifetimes must nest
// too. The Random tests use fixed seeds and many draws, so a failing value turns up again on the
// next run.
TEST(LogCaptureTest, CapturesLinesAndRestoresThePreviousSink) {
    LogCapture outer;
    Log("before");
    {
        // While this capture lives, the outer one receives nothing. The closing brace ends it,
        // which is why "after" lands in the outer capture right behind "before".
        LogCapture inner;
        Log("inside one");
        Log("inside two");
        EXPECT_EQ(inner.Lines(), (std::vector<std::string>{"inside one", "inside two"}));
        // Count gives the number of lines that contain the text: "inside" is in both lines, "two"
        // in one.
        EXPECT_EQ(inner.Count("inside"), 2u);
        EXPECT_EQ(inner.Count("two"), 1u);
    }
    Log("after");
    EXPECT_EQ(outer.Lines(), (std::vector<std::string>{"before", "after"}));
}

TEST(LogCaptureTest, TakeLinesEmptiesTheBuffer) {
    LogCapture log;
    Log("one");
    EXPECT_EQ(log.TakeLines(), std::vector<std::string>{"one"});
    Log("two");
    EXPECT_EQ(log.TakeLines(), std::vector<std::string>{"two"});
    EXPECT_TRUE(log.TakeLines().empty());
    Log("three");
    log.Clear();
    EXPECT_TRUE(log.Lines().empty());
}

TEST(LogCaptureTest, SetLogSinkReturnsThePreviousSink) {
    LogCapture log;
    engine::LogSink* previous = engine::SetLogSink(nullptr);  // standard error for a moment
    EXPECT_EQ(previous, &log);
    Log("to standard error");
    // Null stands for standard error in both directions: it was passed in above, and it comes back
    // here as the sink being replaced.
    EXPECT_EQ(engine::SetLogSink(previous), nullptr);
    Log("captured");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"captured"});
}

// Lines from several threads each arrive whole.
TEST(LogCaptureTest, LinesFromThreadsArriveWhole) {
    LogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) Log("thread " + std::to_string(t));
        });
    }
    // All writers must have finished before the lines are counted.
    for (auto& th : threads) th.join();
    EXPECT_EQ(log.Lines().size(), 400u);
    // A torn or merged line would upset the total or one of these counts. Thread numbers stay at
    // one digit because Count matches parts of lines: "thread 1" would also be found in "thread
    // 10".
    for (int t = 0; t < 4; ++t) EXPECT_EQ(log.Count("thread " + std::to_string(t)), 100u);
}

TEST(RandomTest, SameSeedGivesTheSameSequence) {
    // The seeds include both ends of the 64-bit range, zero and all ones. Mixing three kinds of
    // draw also checks that each kind advances both generators equally.
    for (uint64_t seed : {0ull, 1ull, 42ull, ~0ull}) {
        Random a(seed), b(seed);
        for (int i = 0; i < 100; ++i) {
            ASSERT_EQ(a.NextU64(), b.NextU64()) << seed;
            ASSERT_EQ(a.Range(0, 1000), b.Range(0, 1000)) << seed;
            ASSERT_EQ(a.Value(), b.Value()) << seed;
        }
    }
    Random a(7), b(8);
    int same = 0;
    for (int i = 0; i < 16; ++i) same += a.NextU64() == b.NextU64() ? 1 : 0;
    EXPECT_EQ(same, 0);

    Random c(9);
    uint64_t first = c.NextU64();
    // Moves the generator further on, so the match below can only come from reseeding.
    c.NextU64();
    c.Seed(9);  // reseeding starts the sequence over
    EXPECT_EQ(c.NextU64(), first);
}

TEST(RandomTest, IntegerRangeExcludesItsUpperBound) {
    Random r(3);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        // Five values are possible, -2 to 2. An even spread over 2000 draws gives each about 400,
        // so a value missing from the set points to a fault in the range.
        int v = r.Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));
}

TEST(RandomTest, IntegerRangeEdges) {
    Random r(11);
    struct Case {
        int min;
        int max;
        int only;  // the single possible result
    };
    // An empty range (5, 5) and an inverted one (5, 3) both give the minimum, and (7, 8) holds
    // only 7 because the maximum is excluded. The rows at the int limits catch arithmetic that
    // steps past either end.
    const Case cases[] = {{5, 5, 5},
                          {5, 3, 5},
                          {7, 8, 7},
                          {INT_MAX, INT_MIN, INT_MAX},
                          {INT_MAX - 1, INT_MAX, INT_MAX - 1},
                          {INT_MIN, INT_MIN + 1, INT_MIN},
                          {INT_MAX, INT_MAX, INT_MAX}};
    for (const Case& c : cases) {
        for (int i = 0; i < 20; ++i) ASSERT_EQ(r.Range(c.min, c.max), c.only) << c.min;
    }
}

TEST(RandomTest, WholeIntRangeDoesNotOverflow) {
    Random r(5);
    bool negative = false, positive = false;
    for (int i = 0; i < 1000; ++i) {
        // The width of this range is 2^32 - 1, which does not fit in an int, so subtracting the
        // bounds as ints would overflow.
        int v = r.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative);
    EXPECT_TRUE(positive);
    for (int i = 0; i < 1000; ++i) ASSERT_LT(r.Range(INT_MIN + 1, INT_MAX), INT_MAX);
}

TEST(RandomTest, FloatRangeStaysInsideAndExcludesMax) {
    Random r(13);
    struct Case {
        float min;
        float max;
    };
    // Scaling a fraction below 1 to the range can still round up to the maximum. The range one
    // step wide is the strictest case, since 1.0 is its only allowed result. For -FLT_MAX to
    // FLT_MAX the width itself overflows a float to infinity.
    const Case cases[] = {
        {0.0f, 1.0f},        {-3.5f, 2.25f},
        {100.0f, 100.5f},    {1.0f, std::nextafter(1.0f, 2.0f)},  // one float step wide
        {-FLT_MAX, FLT_MAX}, {1e30f, 3e38f}};
    for (const Case& c : cases) {
        for (int i = 0; i < 2000; ++i) {
            float v = r.Range(c.min, c.max);
            ASSERT_GE(v, c.min) << c.min << " " << c.max;
            ASSERT_LT(v, c.max) << c.min << " " << c.max;
        }
    }
    for (int i = 0; i < 2000; ++i) {
        float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
    }
}

TEST(RandomTest, WideFloatRangeIsSpreadOverBothSigns) {
    Random r(17);
    int negative = 0;
    // An even spread gives about 500 negatives with a standard deviation near 16, so the limits of
    // 400 and 600 leave ample room.
    for (int i = 0; i < 1000; ++i) negative += r.Range(-FLT_MAX, FLT_MAX) < 0.0f ? 1 : 0;
    EXPECT_GT(negative, 400);
    EXPECT_LT(negative, 600);
}

TEST(RandomTest, EmptyOrInvertedFloatRangeGivesMin) {
    Random r(19);
    EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
    EXPECT_EQ(r.Range(2.5f, -1.0f), 2.5f);
    // Comparisons with NaN are false, so a plain test for max <= min would let this range through.
    EXPECT_EQ(r.Range(0.0f, std::nanf("")), 0.0f);
}

}  // namespace
