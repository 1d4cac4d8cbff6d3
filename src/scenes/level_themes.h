// The look of the levels in the renderer's terms: one theme per level scene.
#pragma once

#include <array>
#include <string>

#include "platform/math.h"
#include "progress/levels.h"

namespace scenes {

struct LevelTheme {
    std::string background;  // resource path of the background picture
    engine::Color sky;
    engine::Color fog;
    engine::Color tile;
    engine::Color tileGlow;
    engine::Color road;
    engine::Color ball;
};

// Themes of levels 1 to kLevelCount, at [level - 1], from the level table's looks.
const std::array<LevelTheme, Marvolt::Skelda::kLevelCount>& LevelThemes();
// The theme of a level; a number that names no level gets level 1's.
const LevelTheme& ThemeOf(int level);

}  // namespace scenes
