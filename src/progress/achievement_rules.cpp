// Counting an event of a family and unlocking its current tier.
#include "progress/achievement_rules.h"

#include <string_view>

#include "platform/engine.h"
#include "progress/game_service_names.h"
#include "progress/stored_keys.h"
#include "progress/util.h"

namespace Marvolt::Skelda::AchievementRules {
namespace {

// Each step function hands its own counter key and list of tiers to CountAndUnlock, which adds one
// to the stored counter, saves, and asks the game services to unlock the highest tier reached. The
// counter in the engine's store is the only state: nothing here remembers what was unlocked
// before.
struct Tier {
    int from;
    std::string_view name;
};

// Highest tier first; a counter below every tier unlocks nothing.
template <size_t N>
void CountAndUnlock(engine::Engine& engine, const engine::PrefKey<int32_t>& counterKey,
                    const Tier (&tiers)[N]) {
    engine::PrefStore& store = engine.prefs();
    store.Set(counterKey, Util::SaturatingAdd(store.Get(counterKey), 1));
    store.Save();
    const int counter = store.Get(counterKey);
    // The first match ends the search, so each list must run from high to low. A counter of 57
    // fails 100 and stops at 50; with 10 listed first it would stop there, and 50 would never be
    // unlocked.
    for (const Tier& t : tiers) {
        if (counter >= t.from) {
            engine.services().UnlockAchievement(t.name);
            return;
        }
    }
}

using Names = GameServiceNames;

}  // namespace

void ReliveStep(engine::Engine& engine) {
    static constexpr Tier kTiers[] = {{100, Names::Achievement_AchivementRelive100},
                                      {50, Names::Achievement_AchivementRelive50},
                                      {10, Names::Achievement_AchivementRelive10}};
    CountAndUnlock(engine, StoredKeys::ReliveCounter, kTiers);
}

void RetryStep(engine::Engine& engine) {
    static constexpr Tier kTiers[] = {{100, Names::Achievement_AchivementRetry100},
                                      {50, Names::Achievement_AchivementRetry50},
                                      {10, Names::Achievement_AchivementRetry10}};
    CountAndUnlock(engine, StoredKeys::ReTryCounter, kTiers);
}

void LevelPurchaseStep(engine::Engine& engine) {
    // This list goes down to 1, so a counter of 1 already unlocks something, while in the other
    // two lists counters 1 to 9 match nothing.
    static constexpr Tier kTiers[] = {{100, Names::Achievement_AchivementLevelUnlock100},
                                      {50, Names::Achievement_AchivementLevelUnlock50},
                                      {10, Names::Achievement_AchivementLevelUnlock10},
                                      {5, Names::Achievement_AchivementLevelUnlock5},
                                      {1, Names::Achievement_AchivementLevelUnlock1}};
    CountAndUnlock(engine, StoredKeys::UnlockCounter, kTiers);
}

}  // namespace Marvolt::Skelda::AchievementRules
