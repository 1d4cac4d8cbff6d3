// The thirteen themes: ice, city lights, a pumpkin night, the underworld and nine cities.
#include "scenes/level_themes.h"

namespace scenes {
namespace {

constexpr engine::Color Rgb(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
            static_cast<float>(b) / 255.0f, 1.0f};
}

}  // namespace

const std::array<LevelTheme, Marvolt::Skelda::kLevelCount>& LevelThemes() {
    static const std::array<LevelTheme, Marvolt::Skelda::kLevelCount> themes = {{
        {"Background/level1", Rgb(168, 214, 240), Rgb(210, 236, 250), Rgb(235, 248, 255),
         Rgb(120, 200, 255), Rgb(90, 140, 180), Rgb(240, 70, 90)},
        {"Background/level2", Rgb(20, 18, 48), Rgb(40, 30, 80), Rgb(255, 214, 90),
         Rgb(255, 160, 40), Rgb(50, 50, 70), Rgb(255, 80, 160)},
        {"Background/level3", Rgb(40, 16, 52), Rgb(70, 30, 60), Rgb(255, 140, 30), Rgb(255, 90, 0),
         Rgb(40, 30, 30), Rgb(120, 220, 60)},
        {"Background/level4", Rgb(60, 8, 4), Rgb(110, 20, 6), Rgb(90, 20, 16), Rgb(255, 80, 20),
         Rgb(30, 8, 6), Rgb(255, 200, 60)},
        {"Background/level5", Rgb(79, 176, 230), Rgb(170, 215, 225), Rgb(255, 214, 40),
         Rgb(60, 48, 0), Rgb(22, 100, 68), Rgb(30, 70, 205)},
        {"Background/level6", Rgb(76, 88, 132), Rgb(160, 140, 165), Rgb(214, 40, 46),
         Rgb(70, 10, 12), Rgb(74, 74, 90), Rgb(255, 205, 40)},
        {"Background/level7", Rgb(171, 74, 120), Rgb(235, 160, 120), Rgb(250, 210, 40),
         Rgb(70, 50, 0), Rgb(84, 80, 98), Rgb(25, 190, 175)},
        {"Background/level8", Rgb(150, 200, 230), Rgb(190, 222, 232), Rgb(250, 250, 246),
         Rgb(30, 60, 90), Rgb(40, 110, 170), Rgb(255, 110, 40)},
        {"Background/level9", Rgb(190, 75, 62), Rgb(240, 155, 85), Rgb(90, 200, 160),
         Rgb(20, 60, 45), Rgb(85, 28, 50), Rgb(225, 40, 50)},
        {"Background/level10", Rgb(130, 78, 150), Rgb(215, 132, 155), Rgb(250, 248, 244),
         Rgb(40, 40, 44), Rgb(60, 45, 95), Rgb(0, 190, 200)},
        {"Background/level11", Rgb(63, 47, 110), Rgb(180, 105, 112), Rgb(135, 205, 240),
         Rgb(20, 45, 60), Rgb(36, 34, 80), Rgb(255, 200, 40)},
        {"Background/level12", Rgb(27, 59, 116), Rgb(85, 126, 165), Rgb(215, 35, 55),
         Rgb(90, 10, 20), Rgb(20, 36, 72), Rgb(250, 250, 245)},
        {"Background/level13", Rgb(122, 150, 182), Rgb(237, 204, 148), Rgb(30, 165, 140),
         Rgb(10, 55, 45), Rgb(110, 60, 40), Rgb(35, 75, 220)},
    }};
    return themes;
}

const LevelTheme& ThemeOf(int level) {
    const auto& themes = LevelThemes();
    if (level < 1 || level > static_cast<int>(themes.size())) return themes[0];
    return themes[static_cast<size_t>(level - 1)];
}

}  // namespace scenes
