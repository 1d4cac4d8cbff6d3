// Everyone's boards on the leaderboards screen (platform/board_screen.h), read from the server
// as the screen opens and as the player turns to another level or period; while the server
// cannot be reached, the player's own best alone, said plainly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/board_screen.h"
#include "platform/http_client.h"
#include "platform/run_record.h"

namespace engine {

class OnlineServices;

class OnlineBoards : public BoardScreen {
public:
    explicit OnlineBoards(OnlineServices& online);

    const BoardScreenView& View() const override { return view_; }
    void Opened() override;
    void StepLevel(int step) override;
    void ShowWeek(bool week) override;
    void Watch(size_t row) override;

    // The level whose board the screen shows next (the one last played); one out of range
    // changes nothing.
    void ShowLevel(int level);

    // Where a watched run goes (the game plays it); false when it cannot be played.
    std::function<bool(const RunRecord&)> watchRun;

private:
    struct Row {
        BoardRowView view;
        std::string run;
    };
    void Fetch();
    void Read(const HttpResponse& answer);
    void Offline(const std::string& why);
    void Fill(const std::vector<Row>& top, const std::vector<Row>& around, int64_t myRank);
    void Watched(const HttpResponse& answer);
    const std::string& BoardName() const;

    OnlineServices& online_;
    BoardScreenView view_;
    std::vector<std::string> runs_;  // the run of each row of the view
    uint64_t asked_ = 0;             // the latest request: older answers are let go
};

}  // namespace engine
