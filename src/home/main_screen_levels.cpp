// The level half of the home screen: opening a level, drawing the cards, and the per-frame
// check that locks a level after three plays or at the end of a bought period.
#include <algorithm>
#include <string>

#include "home/level_unlock_script.h"
#include "home/main_screen_manager.h"
#include "platform/datetime.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "progress/levels.h"
#include "progress/stored_keys.h"
#include "progress/util.h"

namespace Marvolt::Skelda {
namespace {

constexpr int kLockHours = 3;
constexpr int kPlaysBeforeLock = 3;

size_t Slot(int level) { return static_cast<size_t>(level - 1); }

void SetSprite(engine::UiImage* image, const std::string& sprite) {
    if (image) image->sprite = sprite;
}

void SetText(engine::UiText* label, const std::string& text) {
    if (label) label->text = text;
}

// The longest period the level-buying panel sells, in days; 0 when the scene has no panel.
int LongestBoughtDays(const engine::Engine& engine) {
    const auto* panel = engine.FindObjectOfType<LevelUnlockScript>(true);
    if (!panel) return 0;
    return *std::max_element(panel->Days.begin(), panel->Days.end());
}

// An end that cannot be read would keep the level bought for ever: it counts as passed. One
// further ahead than the longest period the game sells (a hand-edited or damaged store) counts
// as that period from now, so that it ends.
bool BoughtPeriodOver(engine::Engine& engine, int level) {
    engine::PrefStore& store = engine.prefs();
    const std::string key = StoredKeys::LevelLockTime(level).name;
    const engine::DateTime now = engine::DateTime::Now();
    const int longest = LongestBoughtDays(engine);
    const auto end = longest > 0
                         ? Util::StoredTimeNoLaterThan(
                               store, key, now.AddDays(longest),
                               "Level " + std::to_string(level) +
                                   " was bought further ahead than " + std::to_string(longest) +
                                   " days; bought for " + std::to_string(longest) + " from now")
                         : engine::DateTime::Parse(store.GetString(key));
    if (!end) return true;
    return now > *end;
}

}  // namespace

void MainScreenManager::OpenLevel(int levelIndex) {
    if (!newOpenLevel) return;
    // Request 44 with no stored level passes 0, and 0 is this very scene: refused, so no play is
    // counted for a level that does not exist.
    if (!IsLevel(levelIndex)) {
        engine::Log("OpenLevel: no level " + std::to_string(levelIndex) + "; nothing opened");
        return;
    }
    newOpenLevel = false;
    PlayButtonClick();
    engine::PrefStore& store = GetEngine().prefs();
    store.Set(StoredKeys::LevelIndex, levelIndex);
    store.Save();
    const StoredKeys::IntKey counter = StoredKeys::LevelPlayCounter(levelIndex);
    const int plays = Util::SaturatingAdd(store.Get(counter), 1);
    store.Set(counter, plays);
    store.Save();
    engine::Log("LevelPlayCounter " + std::to_string(plays));
    engine::Log("Playing level " + std::to_string(levelIndex));
    GetEngine().LoadSceneAsync(levelIndex);
}

void MainScreenManager::UnlockLevel(int LevelIndexx) {
    // The buying panel acts on the stored level, so only a real level is stored.
    if (!IsLevel(LevelIndexx)) {
        engine::Log("UnlockLevel: no level " + std::to_string(LevelIndexx));
        return;
    }
    engine::PrefStore& store = GetEngine().prefs();
    store.Set(StoredKeys::LevelIndex, LevelIndexx);
    store.Save();
    ShowUnlockLevel(true);
}

void MainScreenManager::ShowUnlockLevel(bool show) {
    if (LevelUnlockCanvas) LevelUnlockCanvas->SetActive(show);
}

void MainScreenManager::RefressLevelUi() {
    const engine::PrefStore& store = GetEngine().prefs();
    for (int n = 1; n <= kLevels; ++n) {
        const size_t i = Slot(n);
        SetSprite(LevelBaseImage[i], std::to_string(store.Get(StoredKeys::MaxBase(n))) + "star");
        SetText(LevelBestScore[i], std::to_string(store.Get(StoredKeys::BestScore(n))));
        // During a bought period the plays picture stays as it was.
        if (store.Get(StoredKeys::LevelBuy(n)) != 1) {
            SetSprite(LevelLifeImage[i],
                      "Button/heart" + std::to_string(store.Get(StoredKeys::LevelPlayCounter(n))));
        }
        if (LevelUnlock[i]) LevelUnlock[i]->SetActive(store.Get(StoredKeys::Unlock(n)) == 0);
    }
}

// Whether the level check redraws the cards at level n: open, not bought, under three plays.
// It reads only level n's keys, which only level n's own steps change.
bool MainScreenManager::AsksForRedraw(int n) const {
    const engine::PrefStore& store = GetEngine().prefs();
    return store.Get(StoredKeys::Unlock(n)) != 0 && store.Get(StoredKeys::LevelBuy(n)) != 1 &&
           store.Get(StoredKeys::LevelPlayCounter(n)) < kPlaysBeforeLock;
}

// Every open level under three plays asks for a redraw of all the cards; a redraw only reads
// the store, so the one at the last asking level leaves the cards as all of them would.
void MainScreenManager::LevelCheck() {
    const engine::PrefStore& store = GetEngine().prefs();
    int lastRedraw = 0;
    for (int n = 1; n <= kLevels; ++n) {
        if (AsksForRedraw(n)) lastRedraw = n;
    }
    for (int n = 1; n <= kLevels; ++n) {
        if (store.Get(StoredKeys::Unlock(n)) != 0) {
            if (AsksForRedraw(n)) {
                if (n == lastRedraw) RefressLevelUi();
            } else {
                UnlockLevelChecker(n);
            }
        }
        if (store.Get(StoredKeys::Unlock(n)) == 0) {
            SetText(RemainingTime[Slot(n)], Util::GetLevelUnlockTime(n));
        }
    }
}

void MainScreenManager::UnlockLevelChecker(int Level) {
    if (!IsLevel(Level)) {
        engine::Log("UnlockLevelChecker: no level " + std::to_string(Level));
        return;
    }
    engine::PrefStore& store = GetEngine().prefs();
    if (store.Get(StoredKeys::LevelBuy(Level)) == 1) {
        if (!BoughtPeriodOver(GetEngine(), Level)) return;
        store.Set(StoredKeys::LevelBuy(Level), 0);
        LockLevel(Level);
        engine::Log("Level " + std::to_string(Level) + " bought period over; locked");
        return;
    }
    const int plays = store.Get(StoredKeys::LevelPlayCounter(Level));
    if (plays < kPlaysBeforeLock) {
        engine::Log("Level " + std::to_string(Level) + " plays " + std::to_string(plays));
        return;
    }
    store.Set(StoredKeys::LevelPlayCounter(Level), 0);
    LockLevel(Level);
    engine::Log("Level " + std::to_string(Level) + " locked after " + std::to_string(plays) +
                " plays");
    engine::Log("Level " + std::to_string(Level) + " unlocks at " +
                store.Get(StoredKeys::LevelLockTime(Level)));
}

// Locked from now for three hours, with the other writes of the caller in the same commit.
void MainScreenManager::LockLevel(int Level) {
    engine::PrefStore& store = GetEngine().prefs();
    store.Set(StoredKeys::Unlock(Level), 0);
    store.Set(StoredKeys::LevelLockTime(Level),
              engine::DateTime::Now().AddHours(kLockHours).ToString());
    store.Save();
    RefressLevelUi();
}

// List prices of the levels, from the level table; the buying panel takes its own prices from
// the scene.
int MainScreenManager::GetPriceFromLevel(int levelIndex) {
    return IsLevel(levelIndex) ? FactsOf(levelIndex).listPrice : 0;
}

}  // namespace Marvolt::Skelda
