// Reading boards from their rank indexes.
#include "server/api/boards.h"

#include <algorithm>
#include <mutex>

namespace server {

// Boards live in a map keyed by level and period, each filled from the store on its first read and
// answered from memory after that. Read checks for the board under a shared lock, loads it here
// under the exclusive one, then takes the shared lock again to build its view. Posted, Raised and
// Forget change the map under the exclusive lock, and the first two touch only boards already
// loaded.
RankIndex& Boards::Loaded(const Key& key) {
    auto it = boards_.find(key);
    if (it != boards_.end()) return it->second;
    RankIndex& index = boards_[key];
    store_.ForEachBest(key.first, key.second, [&index](const BoardEntry& e) { index.Set(e); });
    return index;
}

const RankIndex* Boards::Find(const Key& key) const {
    auto it = boards_.find(key);
    return it == boards_.end() ? nullptr : &it->second;
}

BoardView Boards::Read(int level, const std::string& period, size_t limit,
                       std::optional<int64_t> me, size_t around) {
    const Key key{level, period};
    {
        std::shared_lock<std::shared_mutex> read(mutex_);
        if (!Find(key)) {
            // A shared lock can't be upgraded, so it is released first. Another reader may load
            // the board in between, which is why Loaded looks again.
            read.unlock();
            std::unique_lock<std::shared_mutex> write(mutex_);
            Loaded(key);
        }
    }
    std::shared_lock<std::shared_mutex> read(mutex_);
    const RankIndex& index = *Find(key);
    BoardView view;
    view.players = index.Size();
    view.top = index.Range(1, limit);
    if (me) view.rank = index.RankOf(*me);
    if (view.rank) {
        // With 5 around, rank 10 starts at 5 and takes 11 entries; rank 3 starts at 1 and takes 8.
        view.aroundFirst = *view.rank > around ? *view.rank - around : 1;
        view.around = index.Range(view.aroundFirst, *view.rank - view.aroundFirst + around + 1);
    }
    return view;
}

std::optional<size_t> Boards::RankOf(int level, const std::string& period, int64_t player) {
    return Read(level, period, 0, player, 0).rank;
}

void Boards::Raised(int level, const std::string& period, const BoardEntry& entry) {
    std::unique_lock<std::shared_mutex> write(mutex_);
    auto it = boards_.find({level, period});
    if (it == boards_.end()) return;
    const std::optional<BoardEntry> now = it->second.EntryOf(entry.player);
    // A repeated or late entry with an equal or lower score changes nothing.
    if (!now || entry.score > now->score) it->second.Set(entry);
}

void Boards::Forget() {
    std::unique_lock<std::shared_mutex> write(mutex_);
    boards_.clear();
}

void Boards::Posted(const Run& run, const std::vector<std::string>& periods) {
    std::unique_lock<std::shared_mutex> write(mutex_);
    for (const std::string& period : periods) {
        // A board not loaded yet finds the run in the store when it is.
        auto it = boards_.find({run.level, period});
        if (it != boards_.end()) it->second.Set({run.player, run.score, run.posted, run.id});
    }
}

}  // namespace server
