// The account panel of the settings and the choice of progress on the home screen: every call
// goes to the provider's account (none where the game services are this device's alone).
#include "home/account_manager.h"

#include <algorithm>

#include "home/main_screen_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "progress/levels.h"
#include "progress/stored_keys.h"

using Marvolt::Skelda::MainScreenManager;
namespace StoredKeys = Marvolt::Skelda::StoredKeys;

namespace {

constexpr int kHomeScene = 0;
constexpr float kNoteBelowControls = -230.0f;
constexpr float kNoteUnderName = 200.0f;
constexpr const char* kLocalOnly =
    "Offline: your scores and progress stay on this device. Playing online needs the game's "
    "server.";

// As the store reads the key: its fallback when missing or of another type.
template <class K>
int IntOf(const engine::PrefSnapshot& progress, const K& key) {
    const auto it = progress.find(key.name);
    if (it == progress.end()) return key.fallback;
    const int32_t* value = std::get_if<int32_t>(&it->second);
    return value ? *value : key.fallback;
}

std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string AccountManager::Balances(const engine::PrefSnapshot& progress) {
    // A level is open unless its key says it is locked, as the home screen reads it.
    int open = 0;
    int best = 0;
    for (int level = 1; level <= Marvolt::Skelda::kLevelCount; ++level) {
        open += IntOf(progress, StoredKeys::Unlock(level)) != 0;
        best = std::max(best, IntOf(progress, StoredKeys::BestScore(level)));
    }
    return Plural(IntOf(progress, StoredKeys::Diamond), "diamond", "diamonds") + ", " +
           Plural(IntOf(progress, StoredKeys::Key), "key", "keys") + ", " +
           Plural(open, "level", "levels") + " open, best " + std::to_string(best);
}

engine::PlayerAccount* AccountManager::Account() { return GetEngine().services().Account(); }

void AccountManager::OnFirstFrame() {
    if (engine::PlayerAccount* account = Account()) replacedSeen_ = account->ProgressReplaced();
    ShowState();
}

void AccountManager::OnFrame() {
    engine::PlayerAccount* account = Account();
    if (!account) return;
    if (account->Name() != shownName_ || account->Link() != shownLink_) ShowState();
    // Progress from the server took this device's place: the home screen shows it afresh.
    if (account->ProgressReplaced() != replacedSeen_) {
        replacedSeen_ = account->ProgressReplaced();
        GetEngine().LoadSceneAsync(kHomeScene);
        return;
    }
    // The question waits for a calm moment: the home screen itself, nothing open over it.
    const MainScreenManager* home = MainScreenManager::mainScreenManagerRef;
    if (account->PendingChoice() && !asking_ && !GetEngine().services().Capturing() && home &&
        !home->AnyPanelOpen())
        AskWhichToKeep();
}

// The name, or why there is none, wherever the panel shows it.
void AccountManager::ShowState() {
    engine::PlayerAccount* account = Account();
    shownName_ = account ? account->Name() : "";
    shownLink_ = account ? account->Link() : engine::AccountLink::Offline;
    const std::string name = !account                                     ? "On this device"
                             : !shownName_.empty()                        ? shownName_
                             : shownLink_ == engine::AccountLink::Offline ? "Offline"
                                                                          : "Connecting...";
    if (AccountBtnText) AccountBtnText->text = "Player: " + name;
    if (PlayerNameText) PlayerNameText->text = name;
    if (OnlineControls) OnlineControls->SetActive(account != nullptr);
    if (!AccountNoteText || busy_) return;
    // Alone on the panel, the note sits under the name; beside the controls, below them.
    if (engine::UiRect* at = AccountNoteText->Object().GetComponent<engine::UiRect>())
        at->anchoredPosition.y = account ? kNoteBelowControls : kNoteUnderName;
    if (!account) {
        AccountNoteText->text = kLocalOnly;
    } else if (shownLink_ == engine::AccountLink::Offline) {
        AccountNoteText->text =
            "Offline: you are seeing only your own scores. Your progress is "
            "backed up when the game is online again.";
    } else if (AccountNoteText->text == kLocalOnly ||
               AccountNoteText->text.rfind("Offline", 0) == 0) {
        AccountNoteText->text = "";
    }
}

void AccountManager::ShowAccount(bool show) {
    AccountPanel->SetActive(show);
    if (!show) return;
    CodePanel->SetActive(false);
    TransferCodeText->text = "";
    NameField->text = "";
    ShowState();
}

void AccountManager::EditName() {
    if (!Account()) return ShowState();
    NameField->Focus();
}

void AccountManager::SaveName() {
    engine::PlayerAccount* account = Account();
    if (!account || busy_) return;
    NameField->Blur();
    if (NameField->text.empty()) {
        AccountNoteText->text = "Type the new name first.";
        return;
    }
    busy_ = true;
    AccountNoteText->text = "Saving the name...";
    account->Rename(NameField->text, [this](const engine::AccountAnswer& answer) {
        busy_ = false;
        AccountNoteText->text =
            answer.ok ? "Everyone sees you as " + answer.text + " now." : answer.text;
        if (answer.ok) NameField->text = "";
        ShowState();
    });
}

void AccountManager::MoveToAnotherDevice() {
    engine::PlayerAccount* account = Account();
    if (!account || busy_) return;
    busy_ = true;
    AccountNoteText->text = "Asking the server for a code...";
    account->MakeTransferCode([this](const engine::AccountAnswer& answer) {
        busy_ = false;
        TransferCodeText->text = answer.ok ? answer.text : "";
        AccountNoteText->text = answer.ok ? "On the other device, open Settings, then Player, "
                                            "then I have a code, and type this within 15 minutes. "
                                            "It works once."
                                          : answer.text;
    });
}

void AccountManager::HaveCode(bool show) {
    CodePanel->SetActive(show);
    if (!show) return;
    CodeField->text = "";
    CodeNoteText->text = Account() ? "Type the code your other device shows." : kLocalOnly;
}

void AccountManager::EditCode() {
    if (Account()) CodeField->Focus();
}

// Restoring replaces this device's progress, so the player says yes to it first.
void AccountManager::Restore() {
    if (!Account() || busy_) return;
    CodeField->Blur();
    const std::string code = CodeField->text;
    if (code.empty()) {
        CodeNoteText->text = "Type the code first.";
        return;
    }
    GetEngine().services().ShowAlert(
        "Restore that player?",
        "This device will play as the player of that code, and their progress takes the place "
        "of the progress here.",
        "Restore", "Cancel", [this, code](int button) {
            if (button == 0) Claim(code);
        });
}

void AccountManager::Claim(const std::string& code) {
    engine::PlayerAccount* account = Account();
    if (!account) return;
    busy_ = true;
    CodeNoteText->text = "Restoring...";
    account->ClaimTransferCode(code, [this](const engine::AccountAnswer& answer) {
        busy_ = false;
        CodeNoteText->text = answer.ok ? "Welcome back, " + answer.text + "." : answer.text;
        ShowState();
    });
}

// Both copies' balances, so the player sees what each holds; the one not kept stays on the
// server.
void AccountManager::AskWhichToKeep() {
    engine::PlayerAccount* account = Account();
    const engine::ProgressChoice* choice = account->PendingChoice();
    asking_ = true;
    GetEngine().services().ShowAlert(
        "Which progress to keep?",
        "This device: " + Balances(choice->here) + ".\nYour other device: " +
            Balances(choice->there) + ".\nThe other stays on the server.",
        "This device", "Other device", [this](int button) {
            asking_ = false;
            if (engine::PlayerAccount* a = Account(); a && a->PendingChoice())
                a->Choose(button == 0);
        });
}
