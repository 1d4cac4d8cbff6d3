// The levels' themes in the renderer's colours, made once from the looks of the level table.
#include "scenes/level_themes.h"

namespace scenes {
namespace {

using Marvolt::Skelda::kLevelCount;

constexpr engine::Color Rgb(Marvolt::Skelda::LevelRgb c) {
    // Channels run from 0 to 255 in the table and 0 to 1 here, so 51 becomes 0.2; alpha is always
    // opaque.
    return {static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f,
            static_cast<float>(c.b) / 255.0f, 1.0f};
}

LevelTheme ThemeFrom(const Marvolt::Skelda::LevelLook& look) {
    // Filled by position, so this order must match the members of LevelTheme; swapped colours
    // would still compile.
    return {std::string(look.background), Rgb(look.sky),  Rgb(look.fog), Rgb(look.tile),
            Rgb(look.tileGlow),           Rgb(look.road), Rgb(look.ball)};
}

}  // namespace

const std::array<LevelTheme, kLevelCount>& LevelThemes() {
    // Built on the first call and kept until the program ends, so references handed out stay
    // valid.
    static const std::array<LevelTheme, kLevelCount> themes = [] {
        std::array<LevelTheme, kLevelCount> made;
        for (int n = 1; n <= kLevelCount; ++n) {
            made[static_cast<size_t>(n - 1)] = ThemeFrom(Marvolt::Skelda::FactsOf(n).look);
        }
        return made;
    }();
    return themes;
}

const LevelTheme& ThemeOf(int level) {
    const auto& themes = LevelThemes();
    // Checked before the subtraction below, since level 0 would turn -1 into a huge index.
    if (level < 1 || level > static_cast<int>(themes.size())) return themes[0];
    return themes[static_cast<size_t>(level - 1)];
}

}  // namespace scenes
