// Reading a board for the screen: the top ten, and when the player is further down, the two
// above and below them after a gap; a row's run fetched and handed to the game to watch.
#include "backends/online/online_boards.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "backends/online/online_services.h"
#include "platform/local_services.h"
#include "platform/log.h"

namespace engine {
namespace {

using nlohmann::json;

// Fills the leaderboard view from the server's answers and fetches runs to watch. Fetch empties
// the view and asks; Read checks the answer and hands its rows to Fill, or falls back to Offline
// with the local best score. The rows of the view and runs_ are always changed together, so a
// row's index on the screen also finds its run. Each board request has a number, and an answer to
// an older one is dropped.
constexpr size_t kTop = 10;
constexpr int64_t kAround = 2;  // rows shown above and below the player's own

std::string Plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// The services must already have their local part, whose settings give one level for each
// leaderboard.
OnlineBoards::OnlineBoards(OnlineServices& online) : online_(online) {
    view_.levels = static_cast<int>(online_.LocalPart()->GetSettings().leaderboards.size());
    view_.title = BoardName();
}

const std::string& OnlineBoards::BoardName() const {
    static const std::string none;
    const auto& boards = online_.LocalPart()->GetSettings().leaderboards;
    // Levels count from 1. A level of 0 wraps to a huge index, fails the bound below and gives the
    // empty name.
    const size_t i = static_cast<size_t>(view_.level - 1);
    return i < boards.size() ? boards[i].name : none;
}

void OnlineBoards::Opened() { Fetch(); }

// Only sets the level; the board is read when the screen opens.
void OnlineBoards::ShowLevel(int level) {
    if (level >= 1 && level <= view_.levels) view_.level = level;
}

void OnlineBoards::StepLevel(int step) {
    if (view_.levels <= 0) return;
    // Wraps at both ends. With 12 levels, a step of -1 from level 1 gives (0 - 1 + 12) % 12 + 1 =
    // 12, and a step of 1 from level 12 gives 1. Adding the count keeps the left side of the last
    // remainder from going negative.
    view_.level = (view_.level - 1 + step % view_.levels + view_.levels) % view_.levels + 1;
    Fetch();
}

void OnlineBoards::ShowWeek(bool week) {
    if (week == view_.week) return;
    view_.week = week;
    Fetch();
}

void OnlineBoards::Fetch() {
    view_.title = BoardName();
    view_.state = BoardScreenState::Loading;
    view_.rows.clear();
    runs_.clear();
    view_.aroundFrom = 0;
    view_.players = 0;
    view_.note = "Loading the board...";
    // If the player turns from level 3 to level 4 before the first answer is in, asked_ has moved
    // on and the late answer for level 3 is not shown under level 4's title.
    const uint64_t asked = ++asked_;
    const std::string path = "/v1/leaderboards/" + std::to_string(view_.level) +
                             "?around=me&period=" + (view_.week ? "week" : "all");
    online_.Ask("GET", path, "", [this, asked](const HttpResponse& answer) {
        if (asked == asked_) Read(answer);
    });
}

void OnlineBoards::Read(const HttpResponse& answer) {
    if (answer.status == 0 || (answer.status >= 502 && answer.status <= 504))
        return Offline("Offline: you are seeing only your own score.");
    const json body = json::parse(answer.body, nullptr, false);
    if (answer.status != 200 || !body.is_object() || !body.value("entries", json()).is_array())
        return Offline("The board could not be read just now: your own score alone.");
    // Anything but a list gives no rows, and entries that are not objects are skipped, so a partly
    // odd answer still shows the rest.
    auto rowsOf = [](const json& list) {
        std::vector<Row> rows;
        if (!list.is_array()) return rows;
        for (const json& e : list) {
            if (!e.is_object()) continue;
            Row r;
            r.view.rank = e.value("rank", int64_t{0});
            r.view.name = e.value("name", "");
            r.view.score = e.value("score", int64_t{0});
            r.run = e.value("run", "");
            rows.push_back(r);
        }
        return rows;
    };
    const json me = body.value("me", json::object());
    // Rank 0 stands for a player who is not on this board.
    const int64_t myRank = me.is_object() && me.value("rank", json()).is_number_integer()
                               ? me["rank"].get<int64_t>()
                               : 0;
    view_.players = body.value("players", int64_t{0});
    Fill(rowsOf(body["entries"]), rowsOf(me.is_object() ? me.value("entries", json()) : json()),
         myRank);
}

// With the top ending at rank 10 and the player at 30, ranks 28 to 32 follow after a gap at index
// 10. At rank 12, rank 10 is already shown, so 11 to 14 are added, and with 11 next to 10 there is
// no gap.
void OnlineBoards::Fill(const std::vector<Row>& top, const std::vector<Row>& around,
                        int64_t myRank) {
    std::vector<Row> rows(top.begin(), top.begin() + std::min(top.size(), kTop));
    const int64_t lastTop = rows.empty() ? 0 : rows.back().view.rank;
    size_t aroundFrom = rows.size();
    // A player within the top rows is already shown, so nothing is added.
    if (myRank > lastTop) {
        for (const Row& r : around) {
            if (r.view.rank > lastTop && r.view.rank >= myRank - kAround &&
                r.view.rank <= myRank + kAround)
                rows.push_back(r);
        }
    }
    // A gap only where ranks are left out between the top and the rows around the player.
    if (aroundFrom == rows.size() || rows[aroundFrom].view.rank == lastTop + 1)
        aroundFrom = rows.size();
    view_.rows.clear();
    runs_.clear();
    // An aroundFrom equal to the number of rows means that there is no gap.
    view_.aroundFrom = aroundFrom;
    for (Row r : rows) {
        // The player's row is found by rank, as a row carries no player id.
        r.view.mine = myRank > 0 && r.view.rank == myRank;
        // The same two conditions that Watch checks, so a row offered for watching is not ignored
        // when picked.
        r.view.watchable = !r.run.empty() && watchRun != nullptr;
        view_.rows.push_back(r.view);
        runs_.push_back(r.run);
    }
    // The player count decides this, not the number of rows.
    if (view_.players == 0) {
        view_.state = BoardScreenState::Empty;
        view_.note = "Nobody has played this level yet: be the first.";
        return;
    }
    view_.state = BoardScreenState::Filled;
    view_.note = Plural(view_.players, "player", "players") +
                 (myRank > 0 ? ". You are number " + std::to_string(myRank) + "."
                             : ". Play this level to join the board.");
}

void OnlineBoards::Offline(const std::string& why) {
    view_.state = BoardScreenState::Offline;
    view_.rows.clear();
    runs_.clear();
    view_.aroundFrom = 0;
    view_.players = 0;
    view_.note = why;
    const std::optional<int64_t> best = online_.LocalPart()->BestScore(BoardName());
    // Without a local score the board stays empty and only the note is shown.
    if (!best) return;
    BoardRowView mine;
    mine.name = "You";
    mine.score = *best;
    mine.mine = true;
    view_.rows.push_back(mine);
    // The empty run keeps runs_ in line with the rows and makes Watch ignore this one.
    runs_.push_back({});
    view_.aroundFrom = view_.rows.size();
}

void OnlineBoards::Watch(size_t row) {
    // Covers a row index left over from a longer board as well as rows without a run.
    if (row >= runs_.size() || runs_[row].empty() || !watchRun) return;
    Log("online: watching run " + runs_[row] + " of level " + std::to_string(view_.level));
    online_.Ask("GET", "/v1/runs/" + runs_[row] + "/record", "",
                [this](const HttpResponse& answer) { Watched(answer); });
}

void OnlineBoards::Watched(const HttpResponse& answer) {
    LocalServices& local = *online_.LocalPart();
    if (answer.status != 200) {
        local.ShowToast("The run could not be fetched just now", ToastLength::Long);
        return;
    }
    std::string error;
    const std::optional<RunRecord> record = DecodeRunRecord(answer.body, error);
    // watchRun gets only a record that decoded. Watch tested it before asking, and it must still
    // be set when the answer comes. The log tells a record that did not decode from one the game
    // turned down.
    if (!record || !watchRun(*record)) {
        Log("online: the run cannot be watched: " +
            (record ? "this build plays it otherwise" : error));
        local.ShowToast("This run cannot be watched in this version", ToastLength::Long);
    }
}

}  // namespace engine
