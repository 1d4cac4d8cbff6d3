// The levels' boards, all time and week by week, held in memory as rank indexes that
// are loaded from the store the first time a board is read and kept up as runs post.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "server/store/rank_index.h"
#include "server/store/store.h"

namespace server {

struct BoardView {
    std::vector<BoardEntry> top;  // from rank 1
    size_t players = 0;
    std::optional<size_t> rank;      // the asking player's, when they are on the board
    size_t aroundFirst = 0;          // the rank of around's first entry
    std::vector<BoardEntry> around;  // the entries around the asking player
};

class Boards {
public:
    explicit Boards(Store& store) : store_(store) {}

    // `limit` entries from the top; with `me`, also that player's rank and `around` entries on
    // each side of it.
    BoardView Read(int level, const std::string& period, size_t limit, std::optional<int64_t> me,
                   size_t around);
    std::optional<size_t> RankOf(int level, const std::string& period, int64_t player);
    // A run posted and now the player's best in these periods.
    void Posted(const Run& run, const std::vector<std::string>& periods);
    // A best raised by another process on the same database.
    void Raised(int level, const std::string& period, const BoardEntry& entry);
    // The boards are read from the store anew when next asked (announcements were missed).
    void Forget();

private:
    using Key = std::pair<int, std::string>;
    // Loaded under the exclusive lock; the caller holds it.
    RankIndex& Loaded(const Key& key);
    const RankIndex* Find(const Key& key) const;

    Store& store_;
    std::shared_mutex mutex_;
    std::map<Key, RankIndex> boards_;
};

}  // namespace server
