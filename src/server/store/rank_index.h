// A board's order in memory: entries ranked by score (higher first), then by when their run was
// posted (earlier first), then by the run's number; a player's rank, the entries from a rank,
// and a player's entry each in O(log n), whatever the board's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace server {

struct BoardEntry {
    int64_t player = 0;
    int32_t score = 0;
    int64_t posted = 0;  // milliseconds since the epoch
    int64_t run = 0;
};

// True when `a` ranks above `b`.
bool RanksAbove(const BoardEntry& a, const BoardEntry& b);

class RankIndex {
public:
    RankIndex();
    ~RankIndex();
    RankIndex(RankIndex&&) noexcept;
    RankIndex& operator=(RankIndex&&) noexcept;

    // The player's entry is `entry` from now on (any earlier one of theirs goes).
    void Set(const BoardEntry& entry);
    std::optional<BoardEntry> EntryOf(int64_t player) const;
    // 1 for the top; nothing for a player with no entry.
    std::optional<size_t> RankOf(int64_t player) const;
    // Up to `count` entries from rank `first` (1 for the top) down.
    std::vector<BoardEntry> Range(size_t first, size_t count) const;
    size_t Size() const { return byPlayer_.size(); }

private:
    struct Node;
    using Tree = std::unique_ptr<Node>;
    static void Split(Tree t, const BoardEntry& key, Tree& above, Tree& rest);
    static Tree Join(Tree a, Tree b);
    static Tree Erase(Tree t, const BoardEntry& key);
    Node* Nth(size_t rank) const;  // 1-based
    size_t Above(const BoardEntry& entry) const;

    std::unique_ptr<Node> root_;
    std::unordered_map<int64_t, BoardEntry> byPlayer_;
};

}  // namespace server
