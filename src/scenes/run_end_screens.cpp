// Builds the run's end screens: the relive offers with the live key price and countdown bar,
// the result screen on its card, and the pause panel's card.
#include "scenes/run_end_screens.h"
#include "platform/type_scale.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/routine.h"
#include "scenes/look_build.h"
#include "scenes/ui_build.h"

namespace scenes {
namespace {

using Marvolt::Skelda::GameManager;

constexpr engine::Color kClear{0.0f, 0.0f, 0.0f, 0.0f};
constexpr engine::Color kGold{1.0f, 0.86f, 0.3f, 1.0f};
constexpr float kBarWidth = 420.0f;
// Drawing only: how long the result's score takes to count up to its value.
constexpr float kScoreCountSeconds = 0.9f;

// Drawing only: the relive offers' live parts, read from the run controller's own state. The
// key price on the relive control follows `UseKey`; the countdown bar shrinks smoothly between
// the whole seconds the countdown counts, and stands still while the countdown is stopped.
class ReliveLook : public engine::Component {
public:
    GameManager* gm = nullptr;
    engine::UiText* price = nullptr;
    engine::UiRect* barFill = nullptr;
    engine::UiImage* barColor = nullptr;

    void OnFrame() override {
        if (!priceShown_ || gm->UseKey != shownKeys_) {  // a new text only when it moved
            priceShown_ = true;
            shownKeys_ = gm->UseKey;
            price->text = std::to_string(shownKeys_);
        }
        const float value = gm->currCountdownValue;
        if (value != shown_) {
            if (value > shown_) full_ = value;  // a fresh countdown
            shown_ = value;
            elapsed_ = 0.0f;
        } else if (GetEngine().routines().IsRunning(gm->countDownRoutine)) {
            elapsed_ = std::min(1.0f, elapsed_ + GetEngine().time().DeltaTime());
        }
    }

    void OnBeforeDraw() override {
        const float value = gm->currCountdownValue;
        const float left = full_ > 0.0f ? std::clamp((value - elapsed_) / full_, 0.0f, 1.0f) : 0.0f;
        barFill->sizeDelta.x = kBarWidth * left;
        // Green while there is time, through yellow to red at the end.
        barColor->color = left > 0.5f ? engine::Color{0.26f + (1.0f - left) * 1.4f, 0.85f, 0.36f, 1}
                                      : engine::Color{1.0f, 0.3f + left * 1.1f, 0.25f, 1};
    }

private:
    float shown_ = 0.0f;
    bool priceShown_ = false;
    int shownKeys_ = 0;
    float full_ = 0.0f;
    float elapsed_ = 0.0f;
};

// Drawing only: a run that beat the level's best, as it stood when the run began, gets its
// moment on the result screen: a gold ribbon in place of the score's caption.
class NewBestLook : public engine::Component {
public:
    GameManager* gm = nullptr;
    engine::SceneObject* ribbon = nullptr;
    engine::SceneObject* caption = nullptr;

    // Each frame, and again before a draw, so the picture taken as the screen opens has it.
    void OnFrame() override { Refresh(); }
    void OnBeforeDraw() override { Refresh(); }

private:
    void Refresh() {
        const bool beaten = Beaten();
        if (ribbon->ActiveSelf() == beaten) return;
        ribbon->SetActive(beaten);
        caption->SetActive(!beaten);
    }

    bool Beaten() const {
        if (!gm->OutScreenCan || !gm->OutScreenCan->ActiveSelf() || !gm->bestScoreText)
            return false;
        const long long score = WholeNumber(gm->ScoreText->text);
        return score > 0 && score > WholeNumber(gm->bestScoreText->text);
    }
    static long long WholeNumber(const std::string& text) {
        long long value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        return error == std::errc{} && stop == end ? value : -1;
    }
};

// A control of the run's screens, bound to the controller's operation of that name.
engine::UiButton& RunControl(engine::SceneObject& parent, const std::string& name,
                             const std::string& operation, void (GameManager::*action)(),
                             GameManager& gm, const Place& at, const std::string& sprite) {
    return MakeButton(
        parent, name, "GameManager." + operation + "()", [&gm, action] { (gm.*action)(); }, at,
        sprite);
}

// Places on the relive screen, from the canvas centre: the relive control at y -100 and the
// decline controls 140 below it, as children of their offer panels (centred at y 200).
constexpr float kOfferY = 200.0f;
constexpr float kReliveY = -100.0f;
constexpr Place kDeclinePlace{{0.5f, 0.5f}, {0, kReliveY - 140.0f - kOfferY}, {300, 80}};

// The key offer: a key, the price text and, over the relive control, the price with a key.
engine::SceneObject& BuildKeyOffer(engine::SceneObject& root, GameManager& gm, ReliveLook& look) {
    engine::SceneObject& keys =
        MakePanel(root, "MinusKeyPanel", {{0.5f, 0.5f}, {0, kOfferY}, {600, 300}}, kClear);
    Passive(MakeImage(keys, "KeyOfferIcon", "Gift/keys", {{0.5f, 0.5f}, {0, 40}, {170, 170}}));
    gm.KeyMinusText = &Bold(Rimmed(MakeLabel(
        keys, "KeyMinusText", "", {{0.5f, 0.5f}, {0, -90}, {560, 130}}, engine::type::kHeading)));
    engine::SceneObject& tag =
        MakeRect(keys, "RelivePriceTag", {{0.5f, 0.5f}, {70, kReliveY - kOfferY + 4}, {160, 80}})
            .Object();
    Passive(MakeImage(tag, "RelivePriceKey", "UI/key", {{0.5f, 0.5f}, {-36, 0}, {70, 70}}));
    look.price = &Bold(Rimmed(MakeLabel(tag, "RelivePriceText", "",
                                        {{0.5f, 0.5f}, {34, 0}, {90, 80}}, engine::type::kTitle)));
    look.price->outline = kPinkRim;
    // The back key declines an offer, as these do.
    RunControl(keys, "KeyNoThanksBtn", "NoThanksBtnClick", &GameManager::NoThanksBtnClick, gm,
               kDeclinePlace, "Button/nothanks")
        .answersBack = true;
    keys.SetActive(false);
    return keys;
}

// The advertisement offer: the seconds left in a ring, and a bar that drains with them.
engine::SceneObject& BuildAdOffer(engine::SceneObject& root, GameManager& gm, ReliveLook& look) {
    engine::SceneObject& countdown =
        MakePanel(root, "AdCOuntDownPanel", {{0.5f, 0.5f}, {0, kOfferY}, {600, 300}}, kClear);
    Passive(MakeImage(countdown, "CountDownRing", "UI/timer", {{0.5f, 0.5f}, {0, 5}, {170, 170}}));
    gm.CountDownText =
        &Bold(Rimmed(MakeLabel(countdown, "CountDownText", "10", {{0.5f, 0.5f}, {0, 5}, {200, 120}},
                               engine::type::kDisplay)));
    engine::SceneObject& bar = Passive(MakeImage(countdown, "CountDownBar", "UI/bar",
                                                 {{0.5f, 0.5f}, {0, -120}, {kBarWidth + 12, 36}}))
                                   .Object();
    engine::UiRect& fill =
        MakeRect(bar, "CountDownBarFill", {{0.0f, 0.5f}, {6, 0}, {kBarWidth, 22}});
    fill.pivot = {0.0f, 0.5f};
    look.barFill = &fill;
    look.barColor = &fill.Object().AddComponent<engine::UiImage>();
    look.barColor->raycastTarget = false;
    RunControl(countdown, "AdNoThanksBtn", "NoThanksBtnClick", &GameManager::NoThanksBtnClick, gm,
               kDeclinePlace, "Button/nothanks")
        .answersBack = true;
    countdown.SetActive(false);
    return countdown;
}

// The result screen's own balances, over a solid bar so the run's labels never show through.
void BuildResultBalances(engine::SceneObject& out, GameManager& gm) {
    MakePanel(out, "OutTopBar", {{0.5f, 1.0f}, {0, -50}, {720, 100}}, {0.05f, 0.06f, 0.13f, 1.0f});
    Passive(MakeImage(out, "OutDiamondIcon", "UI/diamond", {{0.0f, 1.0f}, {50, -50}, {60, 60}}));
    gm.TotalDiamondText = &Bold(Rimmed(MakeLabel(
        out, "TotalDiamondText", "0", {{0.0f, 1.0f}, {150, -50}, {140, 60}}, engine::type::kBody)));
    Passive(MakeImage(out, "OutKeyIcon", "UI/key", {{1.0f, 1.0f}, {-50, -50}, {60, 60}}));
    gm.TotalKeyText = &Bold(Rimmed(MakeLabel(
        out, "TotalKeyText", "0", {{1.0f, 1.0f}, {-150, -50}, {140, 60}}, engine::type::kBody)));
}

// The grey slots of "0star" and the gold stars laid exactly over them: the picture is 520 x 200
// with its side slots 140.8 wide centred 10 below its middle and its middle slot 172.8 wide 10
// above it.
void BuildStars(engine::SceneObject& out, GameManager& gm) {
    constexpr float y = 320.0f;
    gm.BaseImage = &MakeImage(out, "BaseImage", "0star", {{0.5f, 0.5f}, {0, y}, {520, 200}});
    gm.BaseImage1 = &MakeImage(out, "BaseImage1", "Star/star",
                               {{0.5f, 0.5f}, {-160, y - 10}, {140.8f, 140.8f}});
    gm.BaseImage2 =
        &MakeImage(out, "BaseImage2", "Star/star", {{0.5f, 0.5f}, {0, y + 10}, {172.8f, 172.8f}});
    gm.BaseImage3 =
        &MakeImage(out, "BaseImage3", "Star/star", {{0.5f, 0.5f}, {160, y - 10}, {140.8f, 140.8f}});
    // Drawing only: each star pops in from small, one after the other.
    float delay = 0.15f;
    for (engine::UiImage* star : {gm.BaseImage1, gm.BaseImage2, gm.BaseImage3}) {
        engine::UiRect& rect = *star->Object().GetComponent<engine::UiRect>();
        rect.popIn = true;
        rect.popInFrom = 0.2f;
        rect.popInDelay = delay;
        delay += 0.3f;
        star->Object().SetActive(false);
    }
}

// An icon and a number on a dark pill; the pill and icon are named after `look`.
engine::UiText& IconNumber(engine::SceneObject& parent, const std::string& look,
                           const std::string& icon, const std::string& name, Place at) {
    engine::SceneObject& pill = Passive(MakeImage(parent, look + "Pill", "UI/pill", at)).Object();
    Passive(MakeImage(pill, look + "Icon", icon, {{0.0f, 0.5f}, {52, 0}, {60, 60}}));
    return Bold(Rimmed(
        MakeLabel(pill, name, "+0", {{0.5f, 0.5f}, {30, 0}, {170, 64}}, engine::type::kHeading)));
}

// The score's caption, and the ribbon that takes its place when the run set a new best; it pops
// in as the score's count reaches its value.
void BuildNewBest(engine::Engine& engine, engine::SceneObject& out, GameManager& gm,
                  engine::SceneObject& caption) {
    engine::UiImage& ribbon = Passive(
        MakeImage(out, "NewBestRibbon", "UI/new-best", {{0.5f, 0.5f}, {0, 228}, {340, 90}}));
    engine::UiRect& rect = *ribbon.Object().GetComponent<engine::UiRect>();
    rect.popIn = true;
    rect.popInFrom = 0.2f;
    rect.popInDelay = kScoreCountSeconds;
    Bold(MakeLabel(ribbon.Object(), "NewBestText", "NEW BEST!", {{0.5f, 0.5f}, {0, 8}, {260, 54}},
                   engine::type::kBody, {0.36f, 0.17f, 0.02f, 1.0f}));
    ribbon.Object().SetActive(false);
    NewBestLook& look = engine.CreateObject("NewBestLook").AddComponent<NewBestLook>();
    look.gm = &gm;
    look.ribbon = &ribbon.Object();
    look.caption = &caption;
}

void BuildScore(engine::Engine& engine, engine::SceneObject& out, GameManager& gm) {
    engine::UiText& caption =
        MakeLabel(out, "ScoreCaption", "SCORE", {{0.5f, 0.5f}, {0, 222}, {300, 40}},
                  engine::type::kLabel, {0.65f, 0.72f, 0.95f, 1.0f});
    caption.bold = true;
    gm.ScoreText = &Bold(Rimmed(MakeLabel(
        out, "ScoreText", "0", {{0.5f, 0.5f}, {0, 150}, {420, 120}}, engine::type::kHero)));
    gm.ScoreText->countUpSeconds = kScoreCountSeconds;
    BuildNewBest(engine, out, gm, caption.Object());
    engine::SceneObject& best =
        Passive(MakeImage(out, "BestPill", "UI/pill", {{0.5f, 0.5f}, {0, 52}, {260, 64}})).Object();
    Passive(MakeImage(best, "BestCrown", "UI/crown", {{0.0f, 0.5f}, {46, 2}, {48, 48}}));
    gm.HighestScoreText =
        &Bold(Rimmed(MakeLabel(best, "HighestScoreText", "0", {{0.5f, 0.5f}, {25, 0}, {170, 56}},
                               engine::type::kBody, kGold)));
    gm.GotDiamondInGameText = &IconNumber(out, "GotDiamond", "UI/diamond", "GotDiamondInGameText",
                                          {{0.5f, 0.5f}, {-145, -55}, {260, 80}});
    gm.GotKeyInGameText = &IconNumber(out, "GotKey", "UI/key", "GotKeyInGameText",
                                      {{0.5f, 0.5f}, {145, -55}, {260, 80}});
}

// One way out: a picture button with its name under it.
engine::UiButton& Exit(engine::SceneObject& out, const std::string& name,
                       const std::string& operation, void (GameManager::*action)(), GameManager& gm,
                       float x, const std::string& sprite, const std::string& caption) {
    engine::UiButton& exit =
        RunControl(out, name, operation, action, gm, {{0.5f, 0.5f}, {x, -445}, {140, 140}}, sprite);
    Bold(Rimmed(MakeLabel(out, name + "Caption", caption, {{0.5f, 0.5f}, {x, -548}, {170, 44}},
                          engine::type::kLabel)));
    return exit;
}

void BuildExits(engine::SceneObject& out, GameManager& gm) {
    Exit(out, "ShareButton", "ClickToShare", &GameManager::ClickToShare, gm, -255, "Button/share",
         "Share");
    // The back key leads home from here.
    Exit(out, "HomeButton", "ClickToHome", &GameManager::ClickToHome, gm, -85, "Button/home",
         "Home")
        .answersBack = true;
    Exit(out, "RestartButton", "ClickToRestart", &GameManager::ClickToRestart, gm, 85,
         "Button/restart", "Restart");
    Exit(out, "GiftButton", "OnGiftClick", &GameManager::OnGiftClick, gm, 255, "Button/gift",
         "Gift");
}

}  // namespace

void BuildReliveScreen(engine::Engine& engine, GameManager& gm) {
    engine::SceneObject& relive = MakeCanvas(engine, "PreOutScreenCanvas", 10);
    MakePanel(relive, "ReliveShade", kFill, {0.0f, 0.0f, 0.0f, 0.65f});
    engine::UiRect& content = MakeRect(relive, "ReliveContent", kFill);
    content.popIn = true;
    engine::SceneObject& root = content.Object();
    Passive(MakeImage(root, "ReliveCard", "UI/relive-card", {{0.5f, 0.5f}, {0, 30}, {620, 760}}));
    Bold(Rimmed(MakeLabel(root, "ReliveTitle", "Continue?", {{0.5f, 0.5f}, {0, 335}, {560, 90}},
                          engine::type::kTitle, kGold)));
    // The relive control comes before the offers, so each offer draws its own parts over it.
    engine::UiButton& reliveControl =
        RunControl(root, "ReliveBtn", "ReLiveBtnClick", &GameManager::ReLiveBtnClick, gm,
                   {{0.5f, 0.5f}, {0, kReliveY}, {360, 120}}, "Button/relive");
    gm.ReliveAdsIcont = &Passive(MakeImage(reliveControl.Object(), "ReliveAdsIcont", "UI/ad",
                                           {{0.5f, 0.5f}, {70, 4}, {76, 76}}));
    ReliveLook& look = engine.CreateObject("ReliveLook").AddComponent<ReliveLook>();
    look.gm = &gm;
    gm.MinusKeyPanel = &BuildKeyOffer(root, gm, look);
    gm.AdCOuntDownPanel = &BuildAdOffer(root, gm, look);
    relive.SetActive(false);
    gm.PreOutScreenCanvas = &relive;
}

void BuildResultScreen(engine::Engine& engine, GameManager& gm) {
    engine::SceneObject& out = MakeCanvas(engine, "OutScreenCan", 30);
    // Opaque: on a tall screen the run's score would otherwise show through behind the title.
    MakePanel(out, "OutShade", kFill, {0.04f, 0.05f, 0.12f, 1.0f});
    // No pop-in here: the shared picture is taken in the frame the screen opens, and must show
    // it whole.
    engine::SceneObject& root = MakeRect(out, "OutContent", kFill).Object();
    Passive(MakeImage(root, "ResultCard", "UI/result-card", {{0.5f, 0.5f}, {0, 100}, {660, 860}}));
    gm.LevelNameText =
        &Bold(Rimmed(MakeLabel(root, "LevelNameText", "", {{0.5f, 0.5f}, {0, 460}, {600, 90}},
                               engine::type::kTitle, kGold)));
    BuildStars(root, gm);
    BuildScore(engine, root, gm);
    gm.X4Button = &RunControl(root, "X4Button", "GetExtra4Stuff", &GameManager::GetExtra4Stuff, gm,
                              {{0.5f, 0.5f}, {0, -190}, {360, 110}}, "UI/x4");
    BuildExits(root, gm);
    BuildResultBalances(out, gm);
    out.SetActive(false);
    gm.OutScreenCan = &out;
}

void BuildPauseLook(engine::SceneObject& pausePanel) {
    Passive(
        MakeImage(pausePanel, "PauseCard", "UI/pause-card", {{0.5f, 0.5f}, {0, 200}, {440, 220}}));
    Passive(MakeImage(pausePanel, "PauseIcon", "UI/pause", {{0.5f, 0.5f}, {0, 310}, {120, 120}}));
}

}  // namespace scenes
