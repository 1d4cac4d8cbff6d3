// The leaderboards screen of everyone's boards, as a provider with players beyond this one fills
// it (the online one): what it shows, for the renderer, and where its controls lie, for the input
// and the renderer alike. The local provider shows it in place of its own leaderboards screen
// while one is set (LocalServices::SetBoardScreen).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace engine {

enum class BoardScreenState : uint8_t {
    Loading,  // asked for, not answered yet
    Offline,  // the server cannot be reached: the player's own score alone
    Empty,    // nobody on this board yet
    Filled,
};

struct BoardRowView {
    int64_t rank = 0;  // 0: none (the player's own row while offline)
    std::string name;
    int64_t score = 0;
    bool mine = false;       // the player's own, drawn highlighted
    bool watchable = false;  // its run can be watched
};

struct BoardScreenView {
    int level = 1;      // 1 to the number of boards
    int levels = 0;     // the boards, one a level: as many as the provider's settings list
    std::string title;  // the level's board
    bool week = false;  // this week's board, else all time
    BoardScreenState state = BoardScreenState::Loading;
    std::vector<BoardRowView> rows;  // the top, then the rows around the player
    size_t aroundFrom = 0;           // where the rows around the player begin (rows.size(): none)
    int64_t players = 0;             // how many play the level
    std::string note;                // a plain line under the board: offline, loading, empty
};

// What the screen asks of its provider.
class BoardScreen {
public:
    virtual ~BoardScreen() = default;
    virtual const BoardScreenView& View() const = 0;
    // The screen opens: the board it shows is asked for again.
    virtual void Opened() = 0;
    // The previous (-1) or next (+1) level's board, wrapping round.
    virtual void StepLevel(int step) = 0;
    virtual void ShowWeek(bool week) = 0;
    // The run of a row is watched; the screen closes first.
    virtual void Watch(size_t row) = 0;
};

// The screen's controls: the two arrows beside the level's name, the two period tabs, a row's
// Watch; their places follow the screen's size.
enum class BoardControl : uint8_t { None, PreviousLevel, NextLevel, AllTime, ThisWeek, Watch };

struct BoardLayout {
    explicit BoardLayout(const Screen& screen);
    Rect Title() const;
    Rect LevelBar() const;  // the level's name between its arrows
    Rect Arrow(int step) const;
    Rect Tab(bool week) const;
    Rect Row(size_t row) const;  // the gap before the rows around the player counts as a row
    Rect WatchOf(size_t row) const;
    // The rows there is room for.
    size_t RowsThatFit() const;

    float w, h, unit;
};

// The control under a point, and the row of a Watch.
BoardControl BoardControlAt(const BoardScreenView& view, const BoardLayout& layout, Vec2 at,
                            size_t& row);
// The row a view's row is drawn in: the rows around the player come after a gap of one row.
size_t DrawnRow(const BoardScreenView& view, size_t row);

}  // namespace engine
