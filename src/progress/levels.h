// The game's levels: one row of plain facts a level, in level order. How many levels there are,
// which numbers name one, and everything a level differs by are read from this table alone.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Marvolt::Skelda {

// A colour as its picture's bytes; the scenes turn it into the renderer's colour.
struct LevelRgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// How a level looks: its background picture and the colours of its sky, fog, tiles, road, ball.
struct LevelLook {
    std::string_view background;  // resource path of the background picture
    LevelRgb sky;
    LevelRgb fog;
    LevelRgb tile;
    LevelRgb tileGlow;
    LevelRgb road;
    LevelRgb ball;
};

// Where the background sits above the camera, and where the carrier rests, on most levels and
// on a stored number that names no level.
inline constexpr float kUsualCameraLift = 18.0f;
inline constexpr float kUsualRestingHeight = 90.0f;

struct LevelFacts {
    std::string_view name;            // its title on its card and over its run
    std::string_view leaderboard;     // the game services' board of its scores
    std::string_view leaderboardKey;  // that board's identifier in assets/settings.json
    float cameraLift = kUsualCameraLift;
    float restingHeight = kUsualRestingHeight;
    int listPrice = 0;  // diamonds, as the home screen lists it; 0: none listed
    LevelLook look;
};

// Level n is row n - 1. A fact left out is the usual one: the usual lift and resting height,
// no list price.
inline constexpr std::array kLevelTable = {
    LevelFacts{.name = "The Ice",
               .leaderboard = "The Ice",
               .leaderboardKey = "leaderboard_the_ice",
               .restingHeight = 90.3f,
               .look = {.background = "Background/level1",
                        .sky = {168, 214, 240},
                        .fog = {210, 236, 250},
                        .tile = {235, 248, 255},
                        .tileGlow = {120, 200, 255},
                        .road = {90, 140, 180},
                        .ball = {240, 70, 90}}},
    LevelFacts{.name = "City Light",
               .leaderboard = "City Light",
               .leaderboardKey = "leaderboard_city_light",
               .cameraLift = 19.0f,
               .listPrice = 1000,
               .look = {.background = "Background/level2",
                        .sky = {20, 18, 48},
                        .fog = {40, 30, 80},
                        .tile = {255, 214, 90},
                        .tileGlow = {255, 160, 40},
                        .road = {50, 50, 70},
                        .ball = {255, 80, 160}}},
    LevelFacts{.name = "Helloween",
               .leaderboard = "Helloween",
               .leaderboardKey = "leaderboard_helloween",
               .cameraLift = 13.0f,
               .listPrice = 2000,
               .look = {.background = "Background/level3",
                        .sky = {40, 16, 52},
                        .fog = {70, 30, 60},
                        .tile = {255, 140, 30},
                        .tileGlow = {255, 90, 0},
                        .road = {40, 30, 30},
                        .ball = {120, 220, 60}}},
    LevelFacts{.name = "Down To Hell",
               .leaderboard = "Down To Hell",
               .leaderboardKey = "leaderboard_down_to_hell",
               .cameraLift = 5.0f,
               .listPrice = 5000,
               .look = {.background = "Background/level4",
                        .sky = {60, 8, 4},
                        .fog = {110, 20, 6},
                        .tile = {90, 20, 16},
                        .tileGlow = {255, 80, 20},
                        .road = {30, 8, 6},
                        .ball = {255, 200, 60}}},
    LevelFacts{.name = "Travel To Brazil",
               .leaderboard = "Travel To Brazil",
               .leaderboardKey = "leaderboard_travel_to_brazil",
               .listPrice = 10000,
               .look = {.background = "Background/level5",
                        .sky = {79, 176, 230},
                        .fog = {170, 215, 225},
                        .tile = {255, 214, 40},
                        .tileGlow = {60, 48, 0},
                        .road = {22, 100, 68},
                        .ball = {30, 70, 205}}},
    LevelFacts{.name = "Travel To London",
               .leaderboard = "Travel To London",
               .leaderboardKey = "leaderboard_travel_to_london",
               .listPrice = 15000,
               .look = {.background = "Background/level6",
                        .sky = {76, 88, 132},
                        .fog = {160, 140, 165},
                        .tile = {214, 40, 46},
                        .tileGlow = {70, 10, 12},
                        .road = {74, 74, 90},
                        .ball = {255, 205, 40}}},
    // The level's name has a capital Y, its board's name does not; both stay as they are.
    LevelFacts{.name = "Travel To NewYork",
               .leaderboard = "Travel To Newyork",
               .leaderboardKey = "leaderboard_travel_to_newyork",
               .listPrice = 20000,
               .look = {.background = "Background/level7",
                        .sky = {171, 74, 120},
                        .fog = {235, 160, 120},
                        .tile = {250, 210, 40},
                        .tileGlow = {70, 50, 0},
                        .road = {84, 80, 98},
                        .ball = {25, 190, 175}}},
    LevelFacts{.name = "Travel To Sydney",
               .leaderboard = "Travel To Sydney",
               .leaderboardKey = "leaderboard_travel_to_sydney",
               .look = {.background = "Background/level8",
                        .sky = {150, 200, 230},
                        .fog = {190, 222, 232},
                        .tile = {250, 250, 246},
                        .tileGlow = {30, 60, 90},
                        .road = {40, 110, 170},
                        .ball = {255, 110, 40}}},
    LevelFacts{.name = "Travel To Beijing",
               .leaderboard = "Travel To Beijing",
               .leaderboardKey = "leaderboard_travel_to_beijing",
               .look = {.background = "Background/level9",
                        .sky = {190, 75, 62},
                        .fog = {240, 155, 85},
                        .tile = {90, 200, 160},
                        .tileGlow = {20, 60, 45},
                        .road = {85, 28, 50},
                        .ball = {225, 40, 50}}},
    LevelFacts{.name = "Travel To Paris",
               .leaderboard = "Travel To Paris",
               .leaderboardKey = "leaderboard_travel_to_paris",
               .look = {.background = "Background/level10",
                        .sky = {130, 78, 150},
                        .fog = {215, 132, 155},
                        .tile = {250, 248, 244},
                        .tileGlow = {40, 40, 44},
                        .road = {60, 45, 95},
                        .ball = {0, 190, 200}}},
    LevelFacts{.name = "Travel To Moscow",
               .leaderboard = "Travel To Moscow",
               .leaderboardKey = "leaderboard_travel_to_moscow",
               .look = {.background = "Background/level11",
                        .sky = {63, 47, 110},
                        .fog = {180, 105, 112},
                        .tile = {135, 205, 240},
                        .tileGlow = {20, 45, 60},
                        .road = {36, 34, 80},
                        .ball = {255, 200, 40}}},
    LevelFacts{.name = "Travel To Berlin",
               .leaderboard = "Travel To Berlin",
               .leaderboardKey = "leaderboard_travel_to_berlin",
               .look = {.background = "Background/level12",
                        .sky = {27, 59, 116},
                        .fog = {85, 126, 165},
                        .tile = {215, 35, 55},
                        .tileGlow = {90, 10, 20},
                        .road = {20, 36, 72},
                        .ball = {250, 250, 245}}},
    LevelFacts{.name = "Travel To Roma",
               .leaderboard = "Travel To Roma",
               .leaderboardKey = "leaderboard_travel_to_roma",
               .look = {.background = "Background/level13",
                        .sky = {122, 150, 182},
                        .fog = {237, 204, 148},
                        .tile = {30, 165, 140},
                        .tileGlow = {10, 55, 45},
                        .road = {110, 60, 40},
                        .ball = {35, 75, 220}}},
};

inline constexpr int kLevelCount = static_cast<int>(kLevelTable.size());

// Levels are numbered 1 to kLevelCount; 0, and any other number a damaged store may hold,
// names none.
constexpr bool IsLevel(int n) { return n >= 1 && n <= kLevelCount; }

// The row of level n; only for a number IsLevel accepts.
constexpr const LevelFacts& FactsOf(int n) { return kLevelTable[static_cast<size_t>(n - 1)]; }

// A level's lift and resting height; a number that names no level gets the usual ones.
constexpr float CameraLiftOf(int n) {
    return IsLevel(n) ? FactsOf(n).cameraLift : kUsualCameraLift;
}
constexpr float RestingHeightOf(int n) {
    return IsLevel(n) ? FactsOf(n).restingHeight : kUsualRestingHeight;
}

}  // namespace Marvolt::Skelda
