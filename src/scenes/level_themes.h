// The look of the thirteen levels: one theme per level scene.
#pragma once

#include <array>
#include <string>

#include "platform/math.h"

namespace scenes {

struct LevelTheme {
    std::string name;        // the level's name, as its scene calls it
    std::string background;  // resource path of the background picture
    engine::Color sky;
    engine::Color fog;
    engine::Color tile;
    engine::Color tileGlow;
    engine::Color road;
    engine::Color ball;
};

// Themes of levels 1 to 13, at [level - 1].
const std::array<LevelTheme, 13>& LevelThemes();
// The theme of a level; a number outside 1 to 13 gets level 1's.
const LevelTheme& ThemeOf(int level);

}  // namespace scenes
