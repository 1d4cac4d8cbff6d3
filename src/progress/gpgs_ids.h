// The game services' identifiers of the leaderboards and achievements, from the settings of
// the build (assets/settings.json).
#pragma once

#include <array>
#include <string>

#include "progress/levels.h"

namespace Marvolt::Skelda {

// Declares one string per leaderboard and achievement, and an array that reaches the leaderboard
// identifiers by level number. The values come from the settings at run time, which is why the
// members are const and not constexpr, unlike the texts in GameServiceNames. They are defined in
// gpgs_ids.cpp, so a new member needs a definition there with its settings key.
class GPGSIds {
public:
    // Every member is static, so there is never an object to construct.
    GPGSIds() = delete;

    // Each of these also appears in LeadeboardId, at the place of its level; a new leaderboard has
    // to be added to both.
    static const std::string leaderboard_the_ice;
    static const std::string leaderboard_city_light;
    static const std::string leaderboard_helloween;
    static const std::string leaderboard_down_to_hell;
    static const std::string leaderboard_travel_to_brazil;
    static const std::string leaderboard_travel_to_london;
    static const std::string leaderboard_travel_to_newyork;
    static const std::string leaderboard_travel_to_sydney;
    static const std::string leaderboard_travel_to_beijing;
    static const std::string leaderboard_travel_to_paris;
    static const std::string leaderboard_travel_to_moscow;
    static const std::string leaderboard_travel_to_berlin;
    static const std::string leaderboard_travel_to_roma;

    // Achievements have no array of their own and are reached by name only.
    static const std::string achievement_score_100;
    static const std::string achievement_score_250;
    static const std::string achievement_score_500;
    static const std::string achievement_score_1000;
    static const std::string achievement_relive_10_times;
    static const std::string achievement_relive_50_times;
    static const std::string achievement_relive_100_times;
    static const std::string achievement_retry_10_times;
    static const std::string achievement_retry_50_times;
    static const std::string achievement_retry_100_times;
    static const std::string achievement_level_unlock_1_time;
    static const std::string achievement_level_unlock_5_time;
    static const std::string achievement_level_unlock_10_time;
    static const std::string achievement_level_unlock_50_time;
    static const std::string achievement_level_unlock_100_time;

    // The leaderboard identifiers, one per level in level order.
    static const std::array<std::string, kLevelCount> LeadeboardId;
};

}  // namespace Marvolt::Skelda
