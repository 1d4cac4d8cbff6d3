// The boards' rank index: ranks by score, ties to the earlier run, a player's one entry, ranges
// from any rank, and a large board that agrees with a plain sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "server/store/rank_index.h"

namespace {

using server::BoardEntry;
using server::RankIndex;

TEST(RankIndex, RanksByScoreThenTheEarlierRun) {
    RankIndex board;
    board.Set({1, 50, 1000, 11});
    board.Set({2, 70, 3000, 12});
    board.Set({3, 50, 900, 13});   // the same score, posted earlier: above player 1
    board.Set({4, 50, 1000, 10});  // the same score and moment: the lower run number first
    EXPECT_EQ(board.RankOf(2), 1u);
    EXPECT_EQ(board.RankOf(3), 2u);
    EXPECT_EQ(board.RankOf(4), 3u);
    EXPECT_EQ(board.RankOf(1), 4u);
    EXPECT_FALSE(board.RankOf(9));
    EXPECT_EQ(board.Size(), 4u);
    // A player has one entry: a better run moves it.
    board.Set({1, 80, 5000, 20});
    EXPECT_EQ(board.RankOf(1), 1u);
    EXPECT_EQ(board.RankOf(2), 2u);
    EXPECT_EQ(board.Size(), 4u);
    const std::vector<BoardEntry> two = board.Range(2, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].player, 2);
    EXPECT_EQ(two[1].player, 3);
    EXPECT_TRUE(board.Range(5, 3).empty());
    EXPECT_EQ(board.Range(4, 10).size(), 1u);
}

TEST(RankIndex, ALargeBoardAgreesWithASort) {
    std::mt19937_64 random(3);
    RankIndex board;
    std::vector<BoardEntry> best(20000);
    for (int round = 0; round < 3; ++round) {
        for (int64_t p = 0; p < static_cast<int64_t>(best.size()); ++p) {
            const BoardEntry e{p, static_cast<int32_t>(random() % 500),
                               static_cast<int64_t>(random() % 100000), round * 100000 + p};
            if (round == 0 || server::RanksAbove(e, best[static_cast<size_t>(p)])) {
                best[static_cast<size_t>(p)] = e;
                board.Set(e);
            }
        }
    }
    std::vector<BoardEntry> sorted = best;
    std::sort(sorted.begin(), sorted.end(), server::RanksAbove);
    ASSERT_EQ(board.Size(), sorted.size());
    for (size_t i = 0; i < sorted.size(); i += 97) {
        EXPECT_EQ(board.RankOf(sorted[i].player), i + 1);
    }
    const std::vector<BoardEntry> page = board.Range(1001, 50);
    for (size_t i = 0; i < page.size(); ++i) EXPECT_EQ(page[i].run, sorted[1000 + i].run);
}

}  // namespace
