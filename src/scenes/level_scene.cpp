// Builds a level scene: the run controller, ball, camera, background, road, the run's screens
// and the services, with every object named after the field that references it.
#include "scenes/level_scene.h"
#include "platform/type_scale.h"

#include <utility>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/visual.h"
#include "progress/levels.h"
#include "run/game_manager.h"
#include "run/shad.h"
#include "run/smooth_camera_2d.h"
#include "run/way_generator.h"
#include "scenes/gift_screen.h"
#include "scenes/level_look.h"
#include "scenes/level_themes.h"
#include "scenes/look_build.h"
#include "scenes/prefabs.h"
#include "scenes/run_end_screens.h"
#include "scenes/services_build.h"
#include "scenes/ui_build.h"

namespace scenes {
namespace {

using Marvolt::Skelda::GameManager;

// Tile count. A landing needs a tile already laid where the ball comes down; tiles come back
// from the rear only once the camera (8.63 behind the carrier) is more than 10 past them, so
// 18.63 behind the carrier, and only at a poll every 0.25 s. The carrier is fastest in a power
// bounce at the shortest half-bounce: boost stage 4 drifts down to 0.157 s, so 50 units in
// 2 x 3.5 x 0.157 = 1.1 s, 45.5 units a second, 11.4 units between polls. At a landing the
// tiles not yet recycled behind the ball therefore span up to 18.63 + 11.4 = 30 units: the
// landing tile and five behind it, all laid 5 apart. Six tiles leave nothing ahead in that
// worst case, and a tile still to be laid at the landing spot arrives too late: seven is the
// least that always works. Ten leave three tiles to spare for a poll that falls a frame late.
// A power jump's first landing, 50 ahead, then lies beyond the tiles laid before it, and its
// tiles are laid as it flies.
constexpr LevelSceneValues kValues{
    0.36f,  // speedBounceInSeconds: the start rhythm, half a bounce
    0.32f,  // boostLowSpeed: slower than boost stage 1 (0.3)
    0,      // BoostMode
    10,     // numberOfPlatformToSpawnedAtStart (above)
};

constexpr float kCameraBehind = 8.63f;
constexpr float kCameraHeight = 95.5f;
constexpr float kCameraPitch = 20.0f;

struct Run {
    GameManager* gm = nullptr;
    engine::SceneObject* carrier = nullptr;
    engine::SceneObject* background = nullptr;
    engine::Camera* camera = nullptr;
    engine::MeshRenderer* ball = nullptr;  // the ball's drawing
};

engine::AudioClip Clip(const char* name, float length) { return {name, length}; }

void BuildLook(engine::Engine& engine, const LevelTheme& theme) {
    engine::SceneLook& look = engine.look();
    look.sky = theme.sky;
    look.fog = true;
    look.fogColor = theme.fog;
    look.fogStart = 30.0f;
    look.fogEnd = 140.0f;
    engine::SceneObject& light = engine.CreateObject("Directional Light");
    light.SetLocalRotation(engine::Quat::Euler(50.0f, -30.0f, 0.0f));
    light.AddComponent<engine::Light>();
}

float Luminance(engine::Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

void BuildBall(engine::Engine& engine, const LevelTheme& theme, int level, Run& run) {
    engine::SceneObject& carrier = engine.CreateObject("playerParent");
    carrier.SetLocalPosition({0.0f, Marvolt::Skelda::RestingHeightOf(level), 0.0f});
    engine::SceneObject& ball = engine.CreateObject("playerSphere", &carrier);
    auto& sphere = ball.AddComponent<engine::SphereCollider>();
    sphere.radius = 0.5f;
    sphere.SetMoving(true);
    // The drawing is an unnamed child, so that it can squash while the ball itself keeps its
    // scale.
    engine::SceneObject& drawing = engine.CreateObject("", &ball);
    auto& mesh = drawing.AddComponent<engine::MeshRenderer>();
    mesh.mesh = engine::Mesh::Sphere;
    mesh.material.baseColor = theme.ball;
    drawing.AddComponent<BallSquash>();
    // The shadow pulses by its scale; its soft picture is a child made with the other glows.
    engine::SceneObject& shadow = engine.CreateObject("shadow", &carrier);
    shadow.SetLocalPosition({0.0f, -0.85f, 0.0f});
    shadow.SetLocalScale({0.08f, 0.08f, 0.08f});
    shadow.AddComponent<shad>();
    run.ball = &mesh;
    run.carrier = &carrier;
    run.gm->playerParent = &carrier;
    run.gm->playerSphere = &ball;
    run.gm->shadow = &shadow;
}

engine::SpriteRenderer& Glow(engine::Engine& engine, engine::SceneObject* parent) {
    auto& sprite = engine.CreateObject("", parent).AddComponent<engine::SpriteRenderer>();
    sprite.sprite = kGlowSprite;
    sprite.size = {0.0f, 0.0f};
    return sprite;
}

// The soft shadow, the ball's halo, its trail and the stage burst: unnamed glows made one after
// another after the background, so that they draw in one batch.
void BuildGlows(engine::Engine& engine, const LevelTheme& theme, Run& run) {
    // The shadow's picture: a flat ellipse on the tiles' tops where the ball comes down next,
    // growing as it comes down (ShadowLook places it).
    engine::SpriteRenderer& shadow = Glow(engine, nullptr);
    shadow.Object().AddComponent<ShadowLook>().gm = run.gm;
    engine::SceneObject& o = engine.CreateObject("");
    RunLook& look = o.AddComponent<RunLook>();
    look.gm = run.gm;
    look.ball = run.ball;
    look.light = engine.FindObjectOfType<engine::Light>();
    look.ballColor = theme.ball;
    look.fogColor = theme.fog;
    // A soft rim of the opposite brightness keeps the ball apart from road and tiles.
    look.haloColor = Luminance(theme.ball) < 0.5f ? engine::Color{1.0f, 1.0f, 1.0f, 0.55f}
                                                  : engine::Color{0.0f, 0.0f, 0.0f, 0.4f};
    look.halo = &Glow(engine, nullptr);
    for (int i = 0; i < 14; ++i) look.trail.push_back(&Glow(engine, nullptr));
    for (int i = 0; i < 20; ++i) look.burst.push_back(&Glow(engine, nullptr));
    for (int i = 0; i < 8; ++i) look.landing.push_back(&Glow(engine, nullptr));
}

void BuildCamera(engine::Engine& engine, const LevelTheme& theme, Run& run) {
    engine::SceneObject& background = engine.CreateObject("BGSprite");
    auto& picture = background.AddComponent<engine::SpriteRenderer>();
    picture.sprite = theme.background;
    // The pictures are portrait, 720 x 1280. At this size the picture reaches below the view's
    // bottom edge on every level, whatever its lift above the camera (5 to 19).
    picture.size = {112.5f, 200.0f};
    engine::SceneObject& camera = engine.CreateObject("camGame");
    camera.SetLocalPosition({0.0f, kCameraHeight, -kCameraBehind});
    camera.SetLocalRotation(engine::Quat::Euler(kCameraPitch, 0.0f, 0.0f));
    run.camera = &camera.AddComponent<engine::Camera>();
    run.camera->background = theme.sky;
    auto& follower = camera.AddComponent<Marvolt::Skelda::SmoothCamera2D>();
    follower.target = run.carrier->Handle();
    follower.BGSprite = &background;
    engine::SceneObject& effect = engine.CreateObject("LvlUpParticals");
    effect.SetLocalPosition({0.0f, 94.0f, 0.0f});
    effect.SetActive(false);
    engine::ParticleEffect& burst = effect.AddComponent<engine::ParticleEffect>();
    // Soft round sparks that fly out from the ball and fade; RunLook gives them the stage's
    // colour.
    burst.burstCount = 32;
    burst.startSpeed = 4.0f;
    burst.startSize = 0.5f;
    burst.sprite = kGlowSprite;
    burst.drawnAbout = run.gm->playerSphere;
    burst.lifetime = 1.0f;
    burst.duration = 1.0f;
    burst.startColor = {1.0f, 0.95f, 0.5f, 1.0f};
    run.gm->LvlUpParticals = &burst;
    run.gm->camGame = run.camera;
    run.gm->BGSprite = &background;
    BuildGlows(engine, theme, run);
}

// Bold with a dark rim: readable over the brightest sky and road.
engine::UiText& BoldRimmed(engine::UiText& text) { return Rimmed(Bold(text)); }

// Unnamed images that carry a picked-up diamond or key to its balance; they catch no pointer.
void BuildPickupFlights(engine::Engine& engine, engine::SceneObject& canvas, GameManager& gm) {
    auto& flights = engine.CreateObject("").AddComponent<PickupFlights>();
    flights.gm = &gm;
    flights.canvas = canvas.GetComponent<engine::UiCanvas>();
    for (int i = 0; i < 4; ++i) {
        for (auto [pool, sprite] :
             {std::pair{&flights.diamonds, "UI/diamond"}, std::pair{&flights.keys, "UI/key"}}) {
            engine::UiImage& image =
                Passive(MakeImage(canvas, "", sprite, {{0.0f, 0.0f}, {}, {80, 80}}));
            image.Object().SetActive(false);
            pool->push_back(image.Object().GetComponent<engine::UiRect>());
        }
    }
}

void BuildHud(engine::Engine& engine, GameManager& gm) {
    engine::SceneObject& canvas = MakeCanvas(engine, "Canvas", 0);
    const engine::Color white{};
    // The level's title card: its name on the game's rounded window, the best score in a pill.
    engine::SceneObject& names =
        MakeWindow(canvas, "LevelNamePanel", {{0.5f, 1.0f}, {0.0f, -270.0f}, {600.0f, 220.0f}});
    gm.LevelNamePanel = &names;
    gm.titleText = &BoldRimmed(MakeLabel(names, "titleText", "", {{0.5f, 0.5f}, {0, 42}, {560, 80}},
                                         engine::type::kTitle, kTitleColor));
    engine::UiImage& best =
        Passive(MakeImage(names, "", "UI/number-pill", {{0.5f, 0.5f}, {0, -50}, {300, 70}}));
    BoldRimmed(MakeLabel(best.Object(), "", "Best", {{0.0f, 0.5f}, {70, 2}, {110, 50}},
                         engine::type::kLabel, {0.8f, 0.82f, 0.95f, 1.0f}));
    gm.bestScoreText =
        &BoldRimmed(MakeLabel(best.Object(), "bestScoreText", "0",
                              {{1.0f, 0.5f}, {-80, 2}, {150, 56}}, engine::type::kBody));
    gm.pointText = &BoldRimmed(MakeLabel(
        canvas, "pointText", "0", {{0.5f, 1.0f}, {0, -140}, {400, 120}}, engine::type::kDisplay));
    // The boost banner: gold on its violet plate (drawn under the text, on the same element),
    // so it stands apart from the white score over any sky.
    gm.BoostModeText =
        &BoldRimmed(MakeLabel(canvas, "BoostModeText", "", {{0.5f, 0.5f}, {0, 290}, {600, 131}},
                              engine::type::kTitle, {1.0f, 0.87f, 0.25f, 1.0f}));
    engine::UiImage& plate = gm.BoostModeText->Object().AddComponent<engine::UiImage>();
    plate.sprite = "UI/boost-banner";
    plate.raycastTarget = false;
    gm.BoostModeText->Object().AddComponent<BannerLook>().rise = 80.0f;
    gm.BoostModeText->Object().SetActive(false);
    // Room for the longest banner ("Boost Mode Infinity"), so a stage's frame takes no memory.
    gm.BoostModeText->text.reserve(32);
    // A light shaded strip, and the balances in pills, keep them readable over a light sky.
    MakePanel(canvas, "TopBar", {{0.5f, 1.0f}, {0, -50}, {720, 100}}, {0.0f, 0.0f, 0.0f, 0.15f});
    Passive(MakeImage(canvas, "", "UI/number-pill", {{0.0f, 1.0f}, {128, -50}, {232, 66}}));
    Passive(MakeImage(canvas, "", "UI/number-pill", {{1.0f, 1.0f}, {-128, -50}, {232, 66}}));
    MakeImage(canvas, "DiamondIcon", "UI/diamond", {{0.0f, 1.0f}, {50, -50}, {60, 60}});
    gm.diamondText =
        &BoldRimmed(MakeLabel(canvas, "diamondText", "0", {{0.0f, 1.0f}, {150, -50}, {140, 60}},
                              engine::type::kBody, white));
    MakeImage(canvas, "KeyIcon", "UI/key", {{1.0f, 1.0f}, {-50, -50}, {60, 60}});
    gm.KeyText =
        &BoldRimmed(MakeLabel(canvas, "KeyText", "0", {{1.0f, 1.0f}, {-150, -50}, {140, 60}},
                              engine::type::kBody, white));
    engine::SceneObject& hint =
        MakeRect(canvas, "tutoAtStart", {{0.5f, 0.0f}, {0, 260}, {600, 200}}).Object();
    MakeImage(hint, "HandIcon", "UI/hand", {{0.5f, 0.5f}, {0, 40}, {120, 120}});
    BoldRimmed(MakeLabel(hint, "HintText", "Hold and drag to steer",
                         {{0.5f, 0.5f}, {0, -60}, {600, 60}}, engine::type::kBody));
    gm.tutoAtStart = &hint;
    BuildPickupFlights(engine, canvas, gm);
    engine::SceneObject& pause = MakePanel(canvas, "PausePanel", kFill, {0.0f, 0.0f, 0.0f, 0.5f});
    pause.GetComponent<engine::UiRect>()->popIn = true;
    BuildPauseLook(pause);
    Bold(Rimmed(MakeLabel(pause, "PausedText", "Paused", {{0.5f, 0.5f}, {0, 185}, {420, 100}},
                          engine::type::kDisplay)));
    // A way out for a player without a back key, in a corner, clear of where a finger comes
    // back to steer; it asks first.
    engine::UiButton& leave = MakeButton(
        pause, "LeaveRunButton", "GameManager.AskToLeave()", [&gm] { gm.AskToLeave(); },
        {{0.0f, 1.0f}, {100, -200}, {130, 130}}, "Button/home");
    BoldRimmed(MakeLabel(pause, "LeaveRunCaption", "Leave", {{0.0f, 1.0f}, {100, -290}, {180, 50}},
                         engine::type::kLabel));
    gm.LeaveRunButton = &leave.Object();
    pause.SetActive(false);
    gm.PausePanel = &pause;
}

// The run's end screens; the run fills and opens them when it ends.
void BuildEndScreens(engine::Engine& engine, GameManager& gm) {
    BuildReliveScreen(engine, gm);
    engine::SceneObject& gift = MakeCanvas(engine, "GiftScreenCanvas", 20);
    MakePanel(gift, "GiftShade", kFill, {0.0f, 0.0f, 0.0f, 0.7f});
    BuildLevelGiftScreen(gift);
    gift.SetActive(false);
    gm.GiftScreenCanvas = &gift;
    BuildResultScreen(engine, gm);
}

void BuildServices(engine::Engine& engine) {
    BuildAdDispatcher(engine);
    BuildMusicPlayer(engine);
}

void BuildController(engine::Engine& engine, const LevelTheme& theme, int level, Run& run) {
    engine::SceneObject& o = engine.CreateObject("GameManager");
    o.AddComponent<engine::AudioSource>();
    auto& prefabs = o.AddComponent<ScenePrefabs>();
    prefabs.tile = TilePrefab(theme);
    prefabs.road = RoadPrefab();
    GameManager& gm = o.AddComponent<GameManager>();
    run.gm = &gm;
    gm.speedBounceInSeconds = kValues.speedBounceInSeconds;
    gm.boostLowSpeed = kValues.boostLowSpeed;
    gm.BoostMode = kValues.BoostMode;
    gm.numberOfPlatformToSpawnedAtStart = kValues.numberOfPlatformToSpawnedAtStart;
    gm.platformTemplate = &prefabs.tile;
    gm.soundJump = Clip("Audio/jump", 0.3f);
    gm.CoinDropClick = Clip("Audio/coin-drop", 0.4f);
    gm.soundFall = Clip("Audio/fall", 1.0f);
    gm.soundDiamond = Clip("Audio/diamond", 0.4f);
    gm.soundKey = Clip("Audio/key", 0.5f);
    // Ready before the first touch, whose frame would otherwise make them.
    for (const engine::AudioClip* clip :
         {&gm.soundJump, &gm.CoinDropClick, &gm.soundFall, &gm.soundDiamond, &gm.soundKey}) {
        engine.audio().Prepare(*clip);
    }
    BuildBall(engine, theme, level, run);
    BuildCamera(engine, theme, run);
    engine.CreateObject("WayGenerator").AddComponent<WayGenerator>().WayTemplate = &prefabs.road;
}

}  // namespace

const LevelSceneValues& LevelValues() { return kValues; }

void BuildLevelScene(engine::Engine& engine, int level) {
    const LevelTheme& theme = ThemeOf(level);
    BuildLook(engine, theme);
    Run run;
    BuildController(engine, theme, level, run);
    BuildHud(engine, *run.gm);
    BuildEndScreens(engine, *run.gm);
    BuildServices(engine);
}

}  // namespace scenes
