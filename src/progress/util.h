// The player's stored progress: balances, scores, the chosen level and its name, the star
// grade, and the shared generator. Every setter commits the store at once.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/datetime.h"
#include "platform/random.h"
#include "progress/levels.h"

namespace engine {
class PrefStore;
class UiRect;
class UiText;
}  // namespace engine

namespace Marvolt::Skelda {

class Util {
public:
    Util() = delete;

    // Level names by level number, as the level table gives them; 0 (and any number that names
    // no level) is the empty name.
    static const std::array<std::string, kLevelCount + 1> CurrectLevelName;

    static int GetDiamond();
    static void SetDiamond(int diamond);
    static int GetKey();
    static void SetKey(int key);
    // Records the run's score as the last one and maybe as the level's best, and grants the
    // score achievement it earns; once per game over.
    static void SetLastScore(int score);
    static int GetLastScore();
    static int GetBestScore();

    static int GetLevelIndex();
    static std::string GetLevelName();
    // Draws the star grade of a run that scored `point` and records it for the level.
    static int GetBaseImage(int point);
    static void setMaxBaseImage(int index);

    // minimum + (maximum - minimum) x r, r uniform in [0, 1); never reaches maximum.
    static float GetRandomNumber(float minimum, float maximum);
    static double GetRandomNumber(double minimum, double maximum);
    template <class T>
    static void Shuffle(std::vector<T>& list);
    // The generator starts from a time-dependent seed; a seed makes runs repeatable.
    static void SeedRandom(uint64_t seed);
    // The shared generator itself: a run's record keeps its state.
    static engine::Random& Generator();

    // The stack of waiting gifts; slot "AvailGift" is the top, the newest.
    static int PlusGift(int Type);
    static void AchievementPlusGift(int diamond, int key);
    static int GetGiftType();
    static void MinusGift();
    // A daily reward is due when more than 23:59:59 have passed since the last claim; a claim
    // stored later than now counts as made now.
    static bool RewardIsAvailable();
    // The last claim of the daily reward, no later than `now` (StoredTimeNoLaterThan).
    static std::optional<engine::DateTime> LastClaimNoLaterThan(engine::PrefStore& store,
                                                                const engine::DateTime& now);
    static bool CheckDiamondAvailable(int diamondd);

    // The countdown "hh : mm : ss" of a locked level; once the lock is over it opens the level
    // and reads "00:00:00".
    static std::string GetLevelUnlockTime(int LevelIndex);

    // The date-time stored at `key`, or `latest` when it lies further ahead (a clock that was
    // wrong when it was stored, a hand-edited store): then `latest` is stored in its place, so
    // that the wait it starts ends, and `note` logged. Empty when nothing there reads as one.
    static std::optional<engine::DateTime> StoredTimeNoLaterThan(engine::PrefStore& store,
                                                                 std::string_view key,
                                                                 const engine::DateTime& latest,
                                                                 std::string_view note);

    static void ReloadLevel();
    static void CleanMemory();
    static void SetAlpha(engine::UiText& text, float alpha);
    static void SetScaleX(engine::UiRect& rect, float scale);

    // a + b without wrapping past the 32-bit limits: balances and counters saturate.
    static int SaturatingAdd(int a, int b);

    // a x b without wrapping: rewards saturate at the 32-bit limits.
    static int SaturatingMultiply(int a, int b);

private:
    static void SetBestScore(int score);
    static void UnlockScoreAchievement(int score);
    static engine::PrefStore& Store();
    static int Draw(int minimum, int maximum);
};

template <class T>
void Util::Shuffle(std::vector<T>& list) {
    size_t n = list.size();
    while (n > 1) {
        const size_t j = static_cast<size_t>(Draw(0, static_cast<int>(n)));
        --n;
        std::swap(list[j], list[n]);
    }
}

}  // namespace Marvolt::Skelda
