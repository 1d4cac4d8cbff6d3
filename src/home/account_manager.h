// The player's account in the settings: the name everyone sees on the boards and a way to change
// it, "Move to another device" with its code, "I have a code" to play as a player moved here,
// and, on the home screen, the question of which progress to keep when another device wrote.
#pragma once

#include <cstdint>
#include <string>

#include "platform/player_account.h"
#include "platform/scene.h"
#include "platform/ui.h"

class AccountManager : public engine::Component {
public:
    engine::SceneObject* AccountPanel = nullptr;
    engine::SceneObject* CodePanel = nullptr;
    engine::SceneObject* OnlineControls = nullptr;  // the name field and the moves: online only
    engine::UiText* AccountBtnText = nullptr;       // the settings' way in, with the player's name
    engine::UiText* PlayerNameText = nullptr;
    engine::UiText* AccountNoteText = nullptr;
    engine::UiText* TransferCodeText = nullptr;
    engine::UiText* CodeNoteText = nullptr;
    engine::UiTextField* NameField = nullptr;
    engine::UiTextField* CodeField = nullptr;

    void OnFirstFrame() override;
    void OnFrame() override;

    void ShowAccount(bool show);
    void EditName();
    void SaveName();
    void MoveToAnotherDevice();
    void HaveCode(bool show);
    void EditCode();
    void Restore();

    // What a copy of the progress holds, as the player reads it: diamonds, keys, levels open.
    static std::string Balances(const engine::PrefSnapshot& progress);

private:
    engine::PlayerAccount* Account();
    void ShowState();
    void Claim(const std::string& code);
    void AskWhichToKeep();

    std::string shownName_;
    engine::AccountLink shownLink_ = engine::AccountLink::Connecting;
    uint64_t replacedSeen_ = 0;
    bool asking_ = false;  // the alert of which progress to keep is up
    bool busy_ = false;    // a request of the player's is on its way
};
