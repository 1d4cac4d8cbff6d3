// The counter achievements: each relive, restart and level purchase counts, and the highest
// tier the counter reaches is unlocked again at every event of that tier.
#pragma once

namespace engine {
class Engine;
}

// Each counts in the engine's store and unlocks through its services.
namespace Marvolt::Skelda::AchievementRules {

void ReliveStep(engine::Engine& engine);
void RetryStep(engine::Engine& engine);
void LevelPurchaseStep(engine::Engine& engine);

}  // namespace Marvolt::Skelda::AchievementRules
