// The boards' rank index at a million players: a player's rank, the top ten with the entries
// around a player, and a new best set, each on a board that holds one entry a player.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "server/store/rank_index.h"

namespace {

constexpr int64_t kPlayers = 1'000'000;

// One board of a million players, made once.
server::RankIndex& MillionBoard() {
    static server::RankIndex board = [] {
        server::RankIndex b;
        std::mt19937_64 random(1);
        for (int64_t p = 0; p < kPlayers; ++p) {
            b.Set({p, static_cast<int32_t>(random() % 5000),
                   static_cast<int64_t>(random() % 1'000'000'000), p});
        }
        return b;
    }();
    return board;
}

void BM_RankOfAPlayer(benchmark::State& state) {
    server::RankIndex& board = MillionBoard();
    std::mt19937_64 random(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(board.RankOf(static_cast<int64_t>(random() % kPlayers)));
    state.counters["players"] = static_cast<double>(board.Size());
}
BENCHMARK(BM_RankOfAPlayer);

void BM_TopTenAndAroundAPlayer(benchmark::State& state) {
    server::RankIndex& board = MillionBoard();
    std::mt19937_64 random(3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.Range(1, 10));
        const auto rank = board.RankOf(static_cast<int64_t>(random() % kPlayers));
        benchmark::DoNotOptimize(board.Range(*rank > 5 ? *rank - 5 : 1, 11));
    }
}
BENCHMARK(BM_TopTenAndAroundAPlayer);

void BM_SetANewBest(benchmark::State& state) {
    server::RankIndex& board = MillionBoard();
    std::mt19937_64 random(4);
    int64_t run = kPlayers;
    for (auto _ : state) {
        const int64_t p = static_cast<int64_t>(random() % kPlayers);
        board.Set({p, static_cast<int32_t>(random() % 5000),
                   static_cast<int64_t>(random() % 1'000'000'000), run++});
    }
}
BENCHMARK(BM_SetANewBest);

}  // namespace

BENCHMARK_MAIN();
