// What each achievement is called on its screen and what earns it, in the game's own words, in
// four groups; and, for those that count something, the counter they climb.
#pragma once

#include <string_view>
#include <vector>

#include "platform/prefs.h"

namespace Marvolt::Skelda {

struct AchievementText {
    std::string_view name;   // the achievement's name in the game services
    std::string_view group;  // the page it is on
    std::string_view title;
    std::string_view line;             // what earns it
    engine::PrefKey<int32_t> counter;  // the stored counter it climbs; no name for a score's
    int target = 0;                    // that counter's value when it is earned
};

// In the order the screen shows them: a group's achievements together.
const std::vector<AchievementText>& AchievementTexts();

}  // namespace Marvolt::Skelda
