// The names by which the game addresses its leaderboards and achievements.
#pragma once

#include <array>
#include <string_view>

#include "progress/levels.h"

namespace Marvolt::Skelda {

// Holds the strings passed to the game services, as compile-time constants that need no object.
// The achievement constants feed both the unlocking rules and the achievement texts, so the two
// agree on each name. Boards can be reached by constant or, through the array at the end, by level
// number; the array is filled from the level table and not from the constants above it.
class GameServiceNames {
public:
    GameServiceNames() = delete;

    // A board's name is written here and in the level table, so renaming one takes a change in
    // both places.
    static constexpr std::string_view Leaderboard_The_Ice = "The Ice";
    static constexpr std::string_view Leaderboard_City_Light = "City Light";
    static constexpr std::string_view Leaderboard_Helloween = "Helloween";
    static constexpr std::string_view Leaderboard_Down_To_Hell = "Down To Hell";
    static constexpr std::string_view Leaderboard_Travel_To_Brazil = "Travel To Brazil";
    static constexpr std::string_view Leaderboard_Travel_To_London = "Travel To London";
    // Equals the leaderboard field of row 7 in the level table, not its name field, which is
    // spelled "NewYork".
    static constexpr std::string_view Leaderboard_Travel_To_Newyork = "Travel To Newyork";
    static constexpr std::string_view Leaderboard_Travel_To_Sydney = "Travel To Sydney";
    static constexpr std::string_view Leaderboard_Travel_To_Beijing = "Travel To Beijing";
    static constexpr std::string_view Leaderboard_Travel_To_Paris = "Travel To Paris";
    static constexpr std::string_view Leaderboard_Travel_To_Moscow = "Travel To Moscow";
    static constexpr std::string_view Leaderboard_Travel_To_Berlin = "Travel To Berlin";
    static constexpr std::string_view Leaderboard_Travel_To_Roma = "Travel To Roma";

    // The spelling inside the quotes is part of the name sent to the services, so changing it asks
    // for a different achievement.
    static constexpr std::string_view Achievement_AchivementScore100 = "AchivementScore100";
    static constexpr std::string_view Achievement_AchivementScore250 = "AchivementScore250";
    static constexpr std::string_view Achievement_AchivementScore500 = "AchivementScore500";
    static constexpr std::string_view Achievement_AchivementScore1000 = "AchivementScore1000";
    static constexpr std::string_view Achievement_AchivementRelive10 = "AchivementRelive10";
    static constexpr std::string_view Achievement_AchivementRelive50 = "AchivementRelive50";
    static constexpr std::string_view Achievement_AchivementRelive100 = "AchivementRelive100";
    static constexpr std::string_view Achievement_AchivementRetry10 = "AchivementRetry10";
    static constexpr std::string_view Achievement_AchivementRetry50 = "AchivementRetry50";
    static constexpr std::string_view Achievement_AchivementRetry100 = "AchivementRetry100";
    static constexpr std::string_view Achievement_AchivementLevelUnlock1 = "AchivementLevelUnlock1";
    static constexpr std::string_view Achievement_AchivementLevelUnlock5 = "AchivementLevelUnlock5";
    static constexpr std::string_view Achievement_AchivementLevelUnlock10 =
        "AchivementLevelUnlock10";
    static constexpr std::string_view Achievement_AchivementLevelUnlock50 =
        "AchivementLevelUnlock50";
    static constexpr std::string_view Achievement_AchivementLevelUnlock100 =
        "AchivementLevelUnlock100";

    // The leaderboard of level n is element n - 1, as the level table names it.
    static constexpr std::array<std::string_view, kLevelCount> Leadeboard = [] {
        std::array<std::string_view, kLevelCount> names;
        // Counts level numbers, since FactsOf subtracts one itself: n = 7 reads row 6 and fills
        // element 6. Starting at 0 would index before the table.
        for (int n = 1; n <= kLevelCount; ++n) {
            names[static_cast<size_t>(n - 1)] = FactsOf(n).leaderboard;
        }
        return names;
    }();
};

}  // namespace Marvolt::Skelda
