// The settings panel of the home screen: the sound and music switches, the rating prompt, the
// help panel and the way to the key shop.
#pragma once

#include <string_view>

#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/ui.h"

class SettingManager : public engine::Component {
public:
    engine::SceneObject* HelpPanel = nullptr;
    engine::UiImage* SoundBgImage = nullptr;
    engine::UiImage* SoundIconImage = nullptr;
    engine::UiImage* MusicBgImage = nullptr;
    engine::UiImage* MusicIconImage = nullptr;
    engine::UiText* SoundOnText = nullptr;
    engine::UiText* MusicOnText = nullptr;

    int Sound = 0;  // the flag as read at the last press of each switch
    int Music = 0;

    void OnActivate() override;

    void SoundOnOff();
    void MusiconOff();
    void RateUs();
    void Help(bool show);
    void PrivatePolicy();
    void OpenShop();

private:
    void setSoundUi();
    void setMusicUi();
    // Flips a switch's stored flag; returns the flag as it was.
    int Toggle(const engine::PrefKey<int32_t>& key);

    bool switchesShown_ = false;  // the switches are set when the panel first shows
};
