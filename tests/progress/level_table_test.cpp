// The level table against everything that must agree with it: the built-in settings
// (assets/settings.json), the named boards and identifiers, the names, the themes and the
// pictures each level needs.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/settings.h"
#include "progress/game_service_names.h"
#include "progress/gpgs_ids.h"
#include "progress/levels.h"
#include "progress/util.h"
#include "scenes/level_themes.h"

namespace {

using Marvolt::Skelda::FactsOf;
using Marvolt::Skelda::GameServiceNames;
using Marvolt::Skelda::GPGSIds;
using Marvolt::Skelda::kLevelCount;
using Marvolt::Skelda::Util;

// The settings list one board a level, in level order, under the table's name and key, each
// with an identifier; the identifiers' list follows them.
TEST(LevelTable, TheSettingsListOneBoardForEachLevel) {
    const auto& boards = engine::Settings::Defaults().leaderboards;
    ASSERT_EQ(boards.size(), static_cast<size_t>(kLevelCount));
    for (int n = 1; n <= kLevelCount; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const size_t i = static_cast<size_t>(n - 1);
        EXPECT_EQ(boards[i].name, FactsOf(n).leaderboard);
        EXPECT_EQ(boards[i].key, FactsOf(n).leaderboardKey);
        EXPECT_FALSE(boards[i].id.empty());
        EXPECT_EQ(GPGSIds::LeadeboardId[i], boards[i].id);
        EXPECT_EQ(GameServiceNames::Leadeboard[i], FactsOf(n).leaderboard);
        EXPECT_EQ(Util::CurrectLevelName[static_cast<size_t>(n)], FactsOf(n).name);
    }
    EXPECT_EQ(Util::CurrectLevelName[0], "");
}

// The named constants of the boards and their identifiers are the first levels' rows, in order.
TEST(LevelTable, TheNamedBoardsAreTheTablesRows) {
    const std::array<std::string_view, 13> names = {
        GameServiceNames::Leaderboard_The_Ice,
        GameServiceNames::Leaderboard_City_Light,
        GameServiceNames::Leaderboard_Helloween,
        GameServiceNames::Leaderboard_Down_To_Hell,
        GameServiceNames::Leaderboard_Travel_To_Brazil,
        GameServiceNames::Leaderboard_Travel_To_London,
        GameServiceNames::Leaderboard_Travel_To_Newyork,
        GameServiceNames::Leaderboard_Travel_To_Sydney,
        GameServiceNames::Leaderboard_Travel_To_Beijing,
        GameServiceNames::Leaderboard_Travel_To_Paris,
        GameServiceNames::Leaderboard_Travel_To_Moscow,
        GameServiceNames::Leaderboard_Travel_To_Berlin,
        GameServiceNames::Leaderboard_Travel_To_Roma,
    };
    const std::array<const std::string*, 13> ids = {
        &GPGSIds::leaderboard_the_ice,           &GPGSIds::leaderboard_city_light,
        &GPGSIds::leaderboard_helloween,         &GPGSIds::leaderboard_down_to_hell,
        &GPGSIds::leaderboard_travel_to_brazil,  &GPGSIds::leaderboard_travel_to_london,
        &GPGSIds::leaderboard_travel_to_newyork, &GPGSIds::leaderboard_travel_to_sydney,
        &GPGSIds::leaderboard_travel_to_beijing, &GPGSIds::leaderboard_travel_to_paris,
        &GPGSIds::leaderboard_travel_to_moscow,  &GPGSIds::leaderboard_travel_to_berlin,
        &GPGSIds::leaderboard_travel_to_roma,
    };
    ASSERT_GE(kLevelCount, static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        EXPECT_EQ(names[i], GameServiceNames::Leadeboard[i]);
        EXPECT_EQ(*ids[i], GPGSIds::LeadeboardId[i]);
        EXPECT_FALSE(ids[i]->empty());
    }
}

// Every level has a theme of its own and the pictures its scene and its card draw.
TEST(LevelTable, EveryLevelHasItsThemeAndPictures) {
    const std::filesystem::path sprites = IVORELA_SPRITES_DIR;
    ASSERT_EQ(scenes::LevelThemes().size(), static_cast<size_t>(kLevelCount));
    for (int n = 1; n <= kLevelCount; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const scenes::LevelTheme& theme = scenes::ThemeOf(n);
        EXPECT_EQ(theme.background, FactsOf(n).look.background);
        EXPECT_TRUE(std::filesystem::exists(sprites / (theme.background + ".svg")));
        EXPECT_TRUE(
            std::filesystem::exists(sprites / ("Chart/level" + std::to_string(n) + ".svg")));
        for (int other = 1; other < n; ++other) {
            EXPECT_NE(scenes::ThemeOf(other).background, theme.background) << "level " << other;
        }
    }
}

}  // namespace
