// The counter achievements: each relive, restart and level purchase counts, and the highest
// tier the counter reaches is unlocked again at every event of that tier.
#pragma once

namespace Marvolt::Skelda::AchievementRules {

void ReliveStep();
void RetryStep();
void LevelPurchaseStep();

}  // namespace Marvolt::Skelda::AchievementRules
