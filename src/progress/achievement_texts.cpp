// The achievements' words. The counters are the ones achievement_rules.cpp counts.
#include "progress/achievement_texts.h"

#include "progress/game_service_names.h"
#include "progress/stored_keys.h"

namespace Marvolt::Skelda {

// Gives the screen one fixed list that joins each achievement's service name to its page, title
// and explanation, and to the stored counter that shows its progress. The four score rows carry an
// empty counter key and a target of 0, as no stored count leads to them. The other rows name the
// counter and the value at which they are earned, so progress can be shown by reading that counter
// against the target.
const std::vector<AchievementText>& AchievementTexts() {
    using N = GameServiceNames;
    // The list is built once, on the first call, and shared by later ones. Each target repeats a
    // threshold from the tiers in achievement_rules.cpp: the Wanderer row has 5 on UnlockCounter,
    // as the LevelUnlock5 tier does. A threshold changed in one place must be changed in the
    // other, and in the words of its line.
    static const std::vector<AchievementText> texts = {
        {N::Achievement_AchivementScore100,
         "High scores",
         "First Hundred",
         "Score 100 in one run.",
         {},
         0},
        {N::Achievement_AchivementScore250,
         "High scores",
         "Sure Footing",
         "Score 250 in one run.",
         {},
         0},
        {N::Achievement_AchivementScore500,
         "High scores",
         "Tile Dancer",
         "Score 500 in one run.",
         {},
         0},
        {N::Achievement_AchivementScore1000,
         "High scores",
         "Sky Walker",
         "Score 1,000 in one run.",
         {},
         0},
        {N::Achievement_AchivementRelive10, "Second chances", "Back on the Lane",
         "Carry on after a fall 10 times.", StoredKeys::ReliveCounter, 10},
        {N::Achievement_AchivementRelive50, "Second chances", "Hard to Stop",
         "Carry on after a fall 50 times.", StoredKeys::ReliveCounter, 50},
        {N::Achievement_AchivementRelive100, "Second chances", "Unstoppable",
         "Carry on after a fall 100 times.", StoredKeys::ReliveCounter, 100},
        {N::Achievement_AchivementRetry10, "Fresh starts", "One More Go",
         "Start a run over 10 times.", StoredKeys::ReTryCounter, 10},
        {N::Achievement_AchivementRetry50, "Fresh starts", "Patient Player",
         "Start a run over 50 times.", StoredKeys::ReTryCounter, 50},
        {N::Achievement_AchivementRetry100, "Fresh starts", "Never Twice the Same",
         "Start a run over 100 times.", StoredKeys::ReTryCounter, 100},
        {N::Achievement_AchivementLevelUnlock1, "New places", "Road Opener", "Open a new level.",
         StoredKeys::UnlockCounter, 1},
        {N::Achievement_AchivementLevelUnlock5, "New places", "Wanderer", "Open 5 new levels.",
         StoredKeys::UnlockCounter, 5},
        {N::Achievement_AchivementLevelUnlock10, "New places", "Mapmaker", "Open 10 new levels.",
         StoredKeys::UnlockCounter, 10},
        {N::Achievement_AchivementLevelUnlock50, "New places", "Globetrotter",
         "Open new levels 50 times over.", StoredKeys::UnlockCounter, 50},
        {N::Achievement_AchivementLevelUnlock100, "New places", "Keeper of Keys",
         "Open new levels 100 times over.", StoredKeys::UnlockCounter, 100},
    };
    // The list is static and const, so the reference stays good after the call.
    return texts;
}

}  // namespace Marvolt::Skelda
