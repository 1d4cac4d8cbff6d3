// The identifiers, read from the built-in settings by their constants' names; the boards'
// list by the keys the level table gives.
#include "progress/gpgs_ids.h"

#include "platform/settings.h"

namespace Marvolt::Skelda {
namespace {

// Looks up each identifier in the default settings while the program starts and keeps it as a
// constant string. The named constants pass their own key, and the per-level list passes the key
// from each level's row, so both go through the same lookup. Static objects in other source files
// have no fixed order against these, so their initialisers must not read them.
std::string Id(std::string_view key) { return engine::Settings::Defaults().IdOfKey(key); }

}  // namespace

const std::string GPGSIds::leaderboard_the_ice = Id("leaderboard_the_ice");
const std::string GPGSIds::leaderboard_city_light = Id("leaderboard_city_light");
const std::string GPGSIds::leaderboard_helloween = Id("leaderboard_helloween");
const std::string GPGSIds::leaderboard_down_to_hell = Id("leaderboard_down_to_hell");
const std::string GPGSIds::leaderboard_travel_to_brazil = Id("leaderboard_travel_to_brazil");
const std::string GPGSIds::leaderboard_travel_to_london = Id("leaderboard_travel_to_london");
const std::string GPGSIds::leaderboard_travel_to_newyork = Id("leaderboard_travel_to_newyork");
const std::string GPGSIds::leaderboard_travel_to_sydney = Id("leaderboard_travel_to_sydney");
const std::string GPGSIds::leaderboard_travel_to_beijing = Id("leaderboard_travel_to_beijing");
const std::string GPGSIds::leaderboard_travel_to_paris = Id("leaderboard_travel_to_paris");
const std::string GPGSIds::leaderboard_travel_to_moscow = Id("leaderboard_travel_to_moscow");
const std::string GPGSIds::leaderboard_travel_to_berlin = Id("leaderboard_travel_to_berlin");
const std::string GPGSIds::leaderboard_travel_to_roma = Id("leaderboard_travel_to_roma");
// These keys are a separate set from the names in GameServiceNames: achievement_relive_10_times
// here, AchivementRelive10 there. One cannot stand in for the other.
const std::string GPGSIds::achievement_score_100 = Id("achievement_score_100");
const std::string GPGSIds::achievement_score_250 = Id("achievement_score_250");
const std::string GPGSIds::achievement_score_500 = Id("achievement_score_500");
const std::string GPGSIds::achievement_score_1000 = Id("achievement_score_1000");
const std::string GPGSIds::achievement_relive_10_times = Id("achievement_relive_10_times");
const std::string GPGSIds::achievement_relive_50_times = Id("achievement_relive_50_times");
const std::string GPGSIds::achievement_relive_100_times = Id("achievement_relive_100_times");
const std::string GPGSIds::achievement_retry_10_times = Id("achievement_retry_10_times");
const std::string GPGSIds::achievement_retry_50_times = Id("achievement_retry_50_times");
const std::string GPGSIds::achievement_retry_100_times = Id("achievement_retry_100_times");
const std::string GPGSIds::achievement_level_unlock_1_time = Id("achievement_level_unlock_1_time");
const std::string GPGSIds::achievement_level_unlock_5_time = Id("achievement_level_unlock_5_time");
const std::string GPGSIds::achievement_level_unlock_10_time =
    Id("achievement_level_unlock_10_time");
const std::string GPGSIds::achievement_level_unlock_50_time =
    Id("achievement_level_unlock_50_time");
const std::string GPGSIds::achievement_level_unlock_100_time =
    Id("achievement_level_unlock_100_time");

// Sized and filled from the level table, so a new row there extends this list by itself, while a
// named constant for its board has to be added by hand.
const std::array<std::string, kLevelCount> GPGSIds::LeadeboardId = [] {
    std::array<std::string, kLevelCount> ids;
    for (int n = 1; n <= kLevelCount; ++n) {
        // Level n goes to element n - 1: level 7 puts the identifier for
        // leaderboard_travel_to_newyork in element 6, the same key its named constant looks up.
        // Code holding a level number must check it with IsLevel and subtract one before indexing.
        ids[static_cast<size_t>(n - 1)] = Id(FactsOf(n).leaderboardKey);
    }
    return ids;
}();

}  // namespace Marvolt::Skelda
