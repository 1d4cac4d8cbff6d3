// Buying a level: the balance must be strictly greater than the price; a purchase opens the
// level for the option's days and counts towards the purchase achievements.
#include "home/level_unlock_script.h"

#include <string>

#include "home/main_screen_manager.h"
#include "platform/datetime.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "progress/achievement_rules.h"
#include "progress/levels.h"
#include "progress/stored_keys.h"
#include "progress/util.h"

namespace {

using Marvolt::Skelda::IsLevel;
using Marvolt::Skelda::MainScreenManager;
using Marvolt::Skelda::Util;
namespace Keys = Marvolt::Skelda::StoredKeys;

}  // namespace

void LevelUnlockScript::UnlockLevelByDIamond(int Index) {
    engine::Log("UnlockLevelByDIamond " + std::to_string(Index));
    // Only six options exist; any other number would read past the price and day lists.
    if (Index < 1 || Index > kOptions) {
        engine::Log("UnlockLevelByDIamond: no option " + std::to_string(Index) +
                    "; nothing bought");
        return;
    }
    const int level = Util::GetLevelIndex();
    // A damaged "LevelIndex" names no level: nothing is paid for it.
    if (!IsLevel(level)) {
        engine::Log("UnlockLevelByDIamond: no level " + std::to_string(level) + "; nothing bought");
        return;
    }
    if (Pay(Index)) {
        Bought(level, Index);
    } else {
        Refused(Index);
    }
    if (MainScreenManager::mainScreenManagerRef) {
        MainScreenManager::mainScreenManagerRef->RefressLevelUi();
    }
}

// The level is open for the option's days, whatever its plays.
void LevelUnlockScript::Bought(int level, int Index) {
    const int days = Days[static_cast<size_t>(Index - 1)];
    engine::PrefStore& store = GetEngine().prefs();
    store.Set(Keys::Unlock(level), 1);
    store.Set(Keys::LevelBuy(level), 1);
    store.Set(Keys::LevelLockTime(level), engine::DateTime::Now().AddDays(days).ToString());
    store.Save();
    GetEngine().services().ShowToast("Level Unlock Success For " + std::to_string(days) + " Days",
                                     engine::ToastLength::Long);
    if (MainScreenManager* home = MainScreenManager::mainScreenManagerRef) {
        // Mended: the balance labels showed the balance from before the payment until something
        // else refreshed them; a paid purchase now refreshes them as a shop purchase does.
        home->UpdateDiamondKeyText();
        home->ShowUnlockLevel(false);
    }
    UnlockAchievement();
}

// Nothing is paid; the player is sent to the key shop.
void LevelUnlockScript::Refused(int Index) {
    GetEngine().services().ShowToast("insufficient Diamond", engine::ToastLength::Short);
    engine::Log("UnlockLevelByDIamond: not enough to pay option " + std::to_string(Index));
    MainScreenManager* home = MainScreenManager::mainScreenManagerRef;
    if (!home) return;
    home->OpenShop(true);
    home->ShowUnlockLevel(false);
}

// Takes the option's price when the balances are strictly greater than it; false when not.
bool LevelUnlockScript::Pay(int Index) {
    const int price = Diamonds[static_cast<size_t>(Index - 1)];
    const int diamonds = Util::GetDiamond();
    if (diamonds <= price) return false;
    if (Index == kOptions) {
        const int keys = Util::GetKey();
        if (keys <= kOptionKeys) return false;
        Util::SetKey(keys - kOptionKeys);
    }
    Util::SetDiamond(diamonds - price);
    return true;
}

void LevelUnlockScript::UnlockAchievement() {
    Marvolt::Skelda::AchievementRules::LevelPurchaseStep(GetEngine());
}
