// The board's order as a treap whose nodes count their subtrees: an entry's rank is the count
// of the entries that rank above it, found on one path from the root.
#include "server/store/rank_index.h"

#include <utility>

namespace server {
namespace {

// A node's heap priority, from its run's number: the tree's shape stays balanced on average and
// is the same for the same entries.
uint32_t Priority(int64_t run) {
    uint64_t z = static_cast<uint64_t>(run) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(z ^ (z >> 31));
}

}  // namespace

bool RanksAbove(const BoardEntry& a, const BoardEntry& b) {
    if (a.score != b.score) return a.score > b.score;
    if (a.posted != b.posted) return a.posted < b.posted;
    return a.run < b.run;
}

struct RankIndex::Node {
    BoardEntry entry;
    uint32_t priority = 0;
    size_t size = 1;
    std::unique_ptr<Node> left;  // the entries that rank above this one
    std::unique_ptr<Node> right;

    static size_t SizeOf(const std::unique_ptr<Node>& n) { return n ? n->size : 0; }
    void Update() { size = 1 + SizeOf(left) + SizeOf(right); }
};

// Splits `t` into the entries that rank above `key` and the rest.
void RankIndex::Split(Tree t, const BoardEntry& key, Tree& above, Tree& rest) {
    if (!t) {
        above.reset();
        rest.reset();
        return;
    }
    if (RanksAbove(t->entry, key)) {
        Split(std::move(t->right), key, t->right, rest);
        t->Update();
        above = std::move(t);
    } else {
        Split(std::move(t->left), key, above, t->left);
        t->Update();
        rest = std::move(t);
    }
}

// Joins two trees, every entry of `a` ranking above every entry of `b`.
RankIndex::Tree RankIndex::Join(Tree a, Tree b) {
    if (!a) return b;
    if (!b) return a;
    if (a->priority > b->priority) {
        a->right = Join(std::move(a->right), std::move(b));
        a->Update();
        return a;
    }
    b->left = Join(std::move(a), std::move(b->left));
    b->Update();
    return b;
}

// Takes out the node of `key`, its two subtrees joined in its place.
RankIndex::Tree RankIndex::Erase(Tree t, const BoardEntry& key) {
    if (!t) return t;
    if (t->entry.run == key.run && t->entry.player == key.player)
        return Join(std::move(t->left), std::move(t->right));
    if (RanksAbove(key, t->entry)) {
        t->left = Erase(std::move(t->left), key);
    } else {
        t->right = Erase(std::move(t->right), key);
    }
    t->Update();
    return t;
}

RankIndex::RankIndex() = default;
RankIndex::~RankIndex() = default;
RankIndex::RankIndex(RankIndex&&) noexcept = default;
RankIndex& RankIndex::operator=(RankIndex&&) noexcept = default;

void RankIndex::Set(const BoardEntry& entry) {
    if (auto old = byPlayer_.find(entry.player); old != byPlayer_.end()) {
        root_ = Erase(std::move(root_), old->second);
    }
    auto node = std::make_unique<Node>();
    node->entry = entry;
    node->priority = Priority(entry.run);
    Tree above, below;
    Split(std::move(root_), entry, above, below);
    root_ = Join(Join(std::move(above), std::move(node)), std::move(below));
    byPlayer_[entry.player] = entry;
}

std::optional<BoardEntry> RankIndex::EntryOf(int64_t player) const {
    auto it = byPlayer_.find(player);
    if (it == byPlayer_.end()) return std::nullopt;
    return it->second;
}

size_t RankIndex::Above(const BoardEntry& entry) const {
    size_t above = 0;
    for (const Node* n = root_.get(); n;) {
        if (RanksAbove(n->entry, entry)) {
            above += Node::SizeOf(n->left) + 1;
            n = n->right.get();
        } else {
            n = n->left.get();
        }
    }
    return above;
}

std::optional<size_t> RankIndex::RankOf(int64_t player) const {
    const std::optional<BoardEntry> entry = EntryOf(player);
    if (!entry) return std::nullopt;
    return Above(*entry) + 1;
}

RankIndex::Node* RankIndex::Nth(size_t rank) const {
    Node* n = root_.get();
    while (n) {
        const size_t left = Node::SizeOf(n->left);
        if (rank <= left) {
            n = n->left.get();
        } else if (rank == left + 1) {
            return n;
        } else {
            rank -= left + 1;
            n = n->right.get();
        }
    }
    return nullptr;
}

std::vector<BoardEntry> RankIndex::Range(size_t first, size_t count) const {
    std::vector<BoardEntry> out;
    if (first == 0) first = 1;
    for (size_t rank = first; rank < first + count; ++rank) {
        const Node* n = Nth(rank);
        if (!n) break;
        out.push_back(n->entry);
    }
    return out;
}

}  // namespace server
