// The level-buying panel: six options, each a diamond price (the last also takes keys) for a
// number of days during which the chosen level is open whatever its plays.
#pragma once

#include <array>

#include "platform/scene.h"

class LevelUnlockScript : public engine::Component {
public:
    static constexpr int kOptions = 6;
    // Keys that the last option takes on top of its diamonds.
    static constexpr int kOptionKeys = 300;

    // Option i (1 to 6) at i - 1: its price in diamonds and its length in days; set by the scene.
    std::array<int, kOptions> Diamonds{};
    std::array<int, kOptions> Days{};

    // Buys the level that "LevelIndex" holds with option `Index` (1 to 6).
    void UnlockLevelByDIamond(int Index);

private:
    void UnlockAchievement();
    bool Pay(int Index);
    void Bought(int level, int Index);
    void Refused(int Index);
};
