// Builds the home screen's settings panel: the sound and music switches, rating, help, privacy
// policy, the way to the key shop, the player's account and the close control, each named after
// its field.
#include "home/account_manager.h"
#include "home/main_screen_manager.h"
#include "home/setting_manager.h"
#include "platform/type_scale.h"
#include "scenes/home_panels.h"
#include "scenes/ui_build.h"

namespace scenes {
namespace {

const engine::Color kBackdropColor{0.05f, 0.05f, 0.12f, 0.85f};
// The settings window and the help and account panels that cover it.
const Place kWindowPlace{{0.5f, 0.5f}, {0, 0}, {640, 1120}};
const engine::Color kNoteColor{0.93f, 0.92f, 1.0f, 1.0f};
// Every row's icon: one set, one size, at one place from the row's left end.
constexpr engine::Vec2 kIconAt{70, 3};
constexpr engine::Vec2 kIconSize{60, 60};

struct SwitchParts {
    engine::UiImage* background;
    engine::UiImage* icon;
    engine::UiText* label;
};

// A switch: its background is the control; the icon and the label let clicks through.
SwitchParts MakeSwitch(engine::SceneObject& parent, const std::string& field,
                       const std::string& operation, std::function<void()> action, float y,
                       const std::string& icon, const std::string& title) {
    engine::UiButton& button =
        MakeButton(parent, field + "BgImage", operation, std::move(action),
                   {{0.5f, 0.5f}, {0, y}, {520, 130}}, "shopItemImage/shopItem3");
    engine::SceneObject& o = button.Object();
    engine::UiImage& iconImage =
        MakeImage(o, field + "IconImage", icon, {{0.0f, 0.5f}, kIconAt, kIconSize});
    iconImage.raycastTarget = false;
    Bold(Rimmed(MakeLabel(o, field + "TitleText", title, {{0.5f, 0.5f}, {-20, 3}, {220, 90}},
                          engine::type::kHeading)));
    engine::UiText& label = Bold(Rimmed(MakeLabel(
        o, field + "OnText", "On", {{1.0f, 0.5f}, {-84, 3}, {120, 90}}, engine::type::kHeading)));
    return {o.GetComponent<engine::UiImage>(), &iconImage, &label};
}

void BuildSwitches(engine::SceneObject& card, SettingManager& settings) {
    const SwitchParts sound = MakeSwitch(
        card, "Sound", "SettingManager.SoundOnOff()", [&settings] { settings.SoundOnOff(); }, 300,
        "Button/speaker", "Sound");
    settings.SoundBgImage = sound.background;
    settings.SoundIconImage = sound.icon;
    settings.SoundOnText = sound.label;
    const SwitchParts music = MakeSwitch(
        card, "Music", "SettingManager.MusiconOff()", [&settings] { settings.MusiconOff(); }, 150,
        "Button/music-player", "Music");
    settings.MusicBgImage = music.background;
    settings.MusicIconImage = music.icon;
    settings.MusicOnText = music.label;
}

// How loudly a control asks: the one thing a panel is for in green, the ways around it in
// the quieter violet.
enum class Emphasis : uint8_t { Primary, Secondary };

// A plain control with a label, one under the other below the switches, with an icon of the
// settings' set at its left when it has one.
engine::UiButton& MakeTextButton(engine::SceneObject& parent, const std::string& name,
                                 const std::string& operation, std::function<void()> action,
                                 float y, const std::string& text,
                                 Emphasis emphasis = Emphasis::Secondary,
                                 const std::string& icon = {}) {
    engine::UiButton& button =
        MakeButton(parent, name, operation, std::move(action), {{0.5f, 0.5f}, {0, y}, {520, 100}},
                   emphasis == Emphasis::Primary ? "Button/green" : "Button/violet");
    const float shift = icon.empty() ? 0.0f : 30.0f;
    if (!icon.empty()) {
        Passive(
            MakeImage(button.Object(), name + "Icon", icon, {{0.0f, 0.5f}, kIconAt, kIconSize}));
    }
    Bold(Rimmed(MakeLabel(button.Object(), name + "Text", text,
                          {{0.5f, 0.5f}, {shift, 3}, {480 - 2 * shift, 90}}, engine::type::kBody)));
    return button;
}

void BuildControls(engine::SceneObject& card, SettingManager& settings) {
    MakeTextButton(
        card, "RateUsBtn", "SettingManager.RateUs()", [&settings] { settings.RateUs(); }, 5,
        "Rate us", Emphasis::Secondary, "SettingItemImage/rate");
    MakeTextButton(
        card, "HelpBtn", "SettingManager.Help(true)", [&settings] { settings.Help(true); }, -115,
        "Help", Emphasis::Secondary, "SettingItemImage/help");
    MakeTextButton(
        card, "PrivatePolicyBtn", "SettingManager.PrivatePolicy()",
        [&settings] { settings.PrivatePolicy(); }, -235, "Privacy policy", Emphasis::Secondary,
        "SettingItemImage/privacy");
    MakeTextButton(
        card, "KeyShopBtn", "SettingManager.OpenShop()", [&settings] { settings.OpenShop(); }, -355,
        "Key shop", Emphasis::Secondary, "SettingItemImage/keys");
}

// Closing goes through the home screen, which hides this panel with its click sound.
void CloseSettings() {
    if (Marvolt::Skelda::MainScreenManager* home =
            Marvolt::Skelda::MainScreenManager::mainScreenManagerRef) {
        home->OpenSetting(false);
    }
}

// The help panel lies over the whole settings window, its own title and all.
void BuildHelpPanel(engine::SceneObject& root, SettingManager& settings) {
    engine::SceneObject& help = MakeWindow(root, "HelpPanel", kWindowPlace);
    MakeTitle(help, "HelpTitleText", "How to play", -75, engine::type::kTitle);
    Passive(MakeImage(help, "HelpHalo", "UI/halo", {{0.5f, 0.5f}, {0, 210}, {300, 300}}));
    Passive(MakeImage(help, "HelpHandImage", "UI/hand", {{0.5f, 0.5f}, {0, 210}, {170, 170}}));
    MakeLabel(help, "HelpText",
              "Drag left and right to steer the ball.\nLand on the tiles to keep bouncing.\n"
              "Collect diamonds to unlock levels.",
              {{0.5f, 0.5f}, {0, -30}, {580, 260}}, engine::type::kBody);
    // The back key goes back too.
    MakeTextButton(
        help, "HelpCloseBtn", "SettingManager.Help(false)", [&settings] { settings.Help(false); },
        -355, "Back")
        .answersBack = true;
    help.SetActive(false);
    settings.HelpPanel = &help;
}

// A plain line of the game's own words, broken to fit.
engine::UiText& MakeNote(engine::SceneObject& parent, const std::string& name, float y,
                         float height) {
    engine::UiText& note = Rimmed(MakeLabel(parent, name, "", {{0.5f, 0.5f}, {0, y}, {560, height}},
                                            engine::type::kLabel, kNoteColor));
    note.wrap = true;
    return note;
}

// The player's name and the ways to change it or move it, over the settings window.
void BuildAccountWindow(engine::SceneObject& root, AccountManager& account) {
    engine::SceneObject& panel = MakeWindow(root, "AccountPanel", kWindowPlace);
    MakeTitle(panel, "AccountTitleText", "Player", -75, engine::type::kTitle);
    account.PlayerNameText = &Bold(Rimmed(MakeLabel(
        panel, "PlayerNameText", "", {{0.5f, 0.5f}, {0, 380}, {560, 80}}, engine::type::kTitle)));
    // What needs the server; without one the panel says so and shows none of it.
    engine::SceneObject& online = MakeRect(panel, "AccountOnlineControls", kFill).Object();
    account.OnlineControls = &online;
    account.NameField = &MakeTextField(
        online, "NameField", "AccountManager.EditName()", [&account] { account.EditName(); },
        {{0.5f, 0.5f}, {0, 260}, {520, 96}}, "Type a new name", 20);
    account.NameField->onSubmit = [&account](const std::string&) { account.SaveName(); };
    MakeTextButton(
        online, "SaveNameBtn", "AccountManager.SaveName()", [&account] { account.SaveName(); }, 140,
        "Save name", Emphasis::Primary);
    MakeTextButton(
        online, "MoveBtn", "AccountManager.MoveToAnotherDevice()",
        [&account] { account.MoveToAnotherDevice(); }, 0, "Move to another device");
    account.TransferCodeText =
        &Bold(Rimmed(MakeLabel(online, "TransferCodeText", "", {{0.5f, 0.5f}, {0, -110}, {560, 90}},
                               engine::type::kTitle, kTitleColor)));
    account.AccountNoteText = &MakeNote(panel, "AccountNoteText", -230, 150);
    MakeTextButton(
        online, "HaveCodeBtn", "AccountManager.HaveCode(true)",
        [&account] { account.HaveCode(true); }, -360, "I have a code");
    // The back key goes back too.
    MakeTextButton(
        panel, "AccountBackBtn", "AccountManager.ShowAccount(false)",
        [&account] { account.ShowAccount(false); }, -475, "Back")
        .answersBack = true;
    panel.SetActive(false);
    account.AccountPanel = &panel;
}

// "I have a code": the code, the restore, over the account window.
void BuildCodeWindow(engine::SceneObject& root, AccountManager& account) {
    engine::SceneObject& panel = MakeWindow(root, "CodePanel", kWindowPlace);
    MakeTitle(panel, "CodeTitleText", "I have a code", -75, engine::type::kTitle);
    account.CodeNoteText = &MakeNote(panel, "CodeNoteText", 300, 180);
    account.CodeField = &MakeTextField(
        panel, "CodeField", "AccountManager.EditCode()", [&account] { account.EditCode(); },
        {{0.5f, 0.5f}, {0, 130}, {520, 96}}, "ABCD-2345", 12);
    account.CodeField->onSubmit = [&account](const std::string&) { account.Restore(); };
    MakeTextButton(
        panel, "RestoreBtn", "AccountManager.Restore()", [&account] { account.Restore(); }, 0,
        "Restore", Emphasis::Primary);
    // The back key goes back too.
    MakeTextButton(
        panel, "CodeBackBtn", "AccountManager.HaveCode(false)",
        [&account] { account.HaveCode(false); }, -475, "Back")
        .answersBack = true;
    panel.SetActive(false);
    account.CodePanel = &panel;
}

// The account lives on an object of its own that stays active with the home screen, so the
// question of which progress to keep can come while the settings are closed.
void BuildAccount(engine::SceneObject& root, engine::SceneObject& card) {
    AccountManager& account =
        root.GetEngine().CreateObject("AccountManager").AddComponent<AccountManager>();
    engine::UiButton& open = MakeButton(
        card, "AccountBtn", "AccountManager.ShowAccount(true)",
        [&account] { account.ShowAccount(true); }, {{0.5f, 0.5f}, {0, -475}, {520, 100}},
        "Button/violet");
    Passive(MakeImage(open.Object(), "AccountBtnIcon", "SettingItemImage/player",
                      {{0.0f, 0.5f}, kIconAt, kIconSize}));
    account.AccountBtnText =
        &Bold(Rimmed(MakeLabel(open.Object(), "AccountBtnText", "Player",
                               {{0.5f, 0.5f}, {40, 3}, {400, 90}}, engine::type::kBody)));
    BuildAccountWindow(root, account);
    BuildCodeWindow(root, account);
}

}  // namespace

SettingManager& BuildSettingPanel(engine::SceneObject& panel) {
    engine::SceneObject& root = MakePanel(panel, "SettingManager", kFill, kBackdropColor);
    SettingManager& settings = root.AddComponent<SettingManager>();
    engine::SceneObject& card = MakeWindow(root, "SettingCard", kWindowPlace);
    MakeTitle(card, "SettingTitleText", "Settings", -75, engine::type::kTitle);
    BuildSwitches(card, settings);
    BuildControls(card, settings);
    MakeCloseControl(card, "SettingCloseBtn", "MainScreenManager.OpenSetting(false)",
                     CloseSettings);
    BuildHelpPanel(root, settings);
    BuildAccount(root, card);
    return settings;
}

}  // namespace scenes
