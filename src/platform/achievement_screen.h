// The achievements screen with each achievement's own words: what it is called and what earns it,
// whether and when it was unlocked, how far along its steps the player is, and how many players
// have it. The game fills it (it knows the words and the steps); the local provider shows it in
// place of its own list while one is set (LocalServices::SetAchievementScreen).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/board_screen.h"

namespace engine {

struct AchievementRowView {
    std::string title;
    std::string line;        // what earns it
    std::string identifier;  // the game's name for it, shown small underneath
    bool unlocked = false;
    std::string when;  // when it was unlocked, as the player reads it; empty when not known
    int progress = 0;  // steps done, of `target` (0: it has no steps)
    int target = 0;
    double share = -1.0;  // of all players, 0 to 1; < 0 while not known
};

struct AchievementScreenView {
    int page = 0;  // one group of achievements a page
    int pages = 1;
    std::string group;  // the page's name
    std::vector<AchievementRowView> rows;
    std::string note;  // a plain line at the foot: offline, loading
};

class AchievementScreen {
public:
    virtual ~AchievementScreen() = default;
    virtual const AchievementScreenView& View() const = 0;
    // The screen opens: what the server knows is asked for again.
    virtual void Opened() = 0;
    // The previous (-1) or next (+1) page, wrapping round.
    virtual void StepPage(int step) = 0;
};

// Rows two and a half reference lines tall under the same title and page bar as the boards.
struct AchievementLayout : BoardLayout {
    using BoardLayout::BoardLayout;
    Rect Row(size_t row) const;
    size_t RowsThatFit() const;
};

}  // namespace engine
