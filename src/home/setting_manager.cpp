// The settings panel: the sound and music switches store their flags (their owners read them
// when they next play), the rating prompt, the help panel and the way to the key shop.
#include "home/setting_manager.h"

#include <string>

#include "home/main_screen_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "progress/stored_keys.h"

using Marvolt::Skelda::MainScreenManager;
namespace StoredKeys = Marvolt::Skelda::StoredKeys;

namespace {

constexpr const char* kOnBackground = "shopItemImage/shopItem3";
constexpr const char* kOffBackground = "SettingItemImage/DeActiveShopItem";
constexpr const char* kSoundOnIcon = "Button/speaker";
constexpr const char* kSoundOffIcon = "Button/speaker 1";
constexpr const char* kMusicOnIcon = "Button/music-player";

const char* Label(bool on) { return on ? "On" : "Off"; }

}  // namespace

void SettingManager::OnActivate() {
    if (switchesShown_) return;
    switchesShown_ = true;
    setSoundUi();
    setMusicUi();
}

// Only 1 is on: any other stored value counts as off and turns on.
int SettingManager::Toggle(const engine::PrefKey<int32_t>& key) {
    engine::PrefStore& store = GetEngine().prefs();
    const int flag = store.Get(key);
    engine::Log(std::string(key.name) + " " + std::to_string(flag));
    store.Set(key, flag != 1 ? 1 : 0);
    store.Save();
    return flag;
}

void SettingManager::SoundOnOff() {
    Sound = Toggle(StoredKeys::Sound);
    setSoundUi();
}

void SettingManager::MusiconOff() {
    Music = Toggle(StoredKeys::Music);
    setMusicUi();
}

void SettingManager::RateUs() { GetEngine().services().RequestStoreReview(); }

void SettingManager::Help(bool show) { HelpPanel->SetActive(show); }

void SettingManager::PrivatePolicy() { GetEngine().services().ShowPrivacyPolicy(); }

void SettingManager::OpenShop() {
    MainScreenManager* home = MainScreenManager::mainScreenManagerRef;
    if (!home) {
        engine::Log("SettingManager: no home screen for OpenShop");
        return;
    }
    home->OpenShop(true);
}

void SettingManager::setSoundUi() {
    const bool on = GetEngine().prefs().Get(StoredKeys::Sound) == 1;
    SoundBgImage->sprite = on ? kOnBackground : kOffBackground;
    SoundIconImage->sprite = on ? kSoundOnIcon : kSoundOffIcon;
    SoundOnText->text = Label(on);
}

// The off state has no icon of its own: the icon keeps what it showed last.
void SettingManager::setMusicUi() {
    const bool on = GetEngine().prefs().Get(StoredKeys::Music) == 1;
    MusicBgImage->sprite = on ? kOnBackground : kOffBackground;
    if (on) MusicIconImage->sprite = kMusicOnIcon;
    MusicOnText->text = Label(on);
}
