// Drawing-only life of a level: spinning pickups, the ball's squash, its halo and boost trail,
// the boost burst, and pickups flying to their balance. Nothing here changes a value the run
// reads; every object these touch is unnamed and only drawn.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "run/game_manager.h"

namespace scenes {

// The soft round picture that the shadow, the halo, the trail and the burst share, so that
// they all draw in one batch.
inline constexpr const char* kGlowSprite = "Effects/glow";

// Turns its object about y and bobs it, from the scaled clock: a pickup's drawing.
class PickupSpin : public engine::Component {
public:
    float degreesPerSecond = 140.0f;
    float bob = 0.12f;

    void OnBeforeDraw() override;
};

// Squashes its object (the ball's drawing) for a moment each time the ball turns at the bottom
// of a hop, keeping its bottom where it was; after a missed landing it shrinks away. Each frame
// follows the hop; the squash is placed when a frame is drawn.
class BallSquash : public engine::Component {
public:
    void OnFrame() override;
    void OnBeforeDraw() override;

private:
    float FallenAway();

    float lastHeight_ = 0.0f;
    bool falling_ = false;
    double squashAt_ = -1.0;
    double fellAt_ = -1.0;  // when the ball missed, while it is falling away
};

// The ball's shadow: a soft ellipse on the tiles' tops where the ball comes down next (the
// landing's z, the ball's x), small while the ball is high and full as it lands, so the landing
// can be judged; none while the run hides the shadow. Drawn on its own object's sprite.
class ShadowLook : public engine::Component {
public:
    Marvolt::Skelda::GameManager* gm = nullptr;

    void OnBeforeDraw() override;
};

// The ball's halo, its trail, the stage colour on ball, light and fog, the burst that greets a
// boost stage, a small burst at each landing, and the burst and short shake of a fall. Built once
// per level scene, after the background.
class RunLook : public engine::Component {
public:
    Marvolt::Skelda::GameManager* gm = nullptr;
    engine::MeshRenderer* ball = nullptr;  // the ball's drawing
    engine::Light* light = nullptr;
    engine::SpriteRenderer* halo = nullptr;
    std::vector<engine::SpriteRenderer*> trail;
    std::vector<engine::SpriteRenderer*> burst;
    std::vector<engine::SpriteRenderer*> landing;  // a small burst each time the ball lands
    engine::Color ballColor;
    engine::Color haloColor;
    engine::Color fogColor;

    // Each frame only records the ball's path and a stage's start; the rest is placed when a
    // frame is drawn.
    void OnFrame() override;
    void OnBeforeDraw() override;

private:
    void Trail(engine::Vec3 at, engine::Color color, int count);
    void Shake(double now);
    void Landing(double now);
    void Burst(engine::Vec3 at, engine::Color color);

    std::array<engine::Vec3, 90> path_{};
    int pathCount_ = 0;
    int pathHead_ = 0;
    engine::Vec3 eye_;
    int plays_ = 0;
    double burstAt_ = -10.0;
    engine::Color burstColor_;
    std::optional<engine::Vec3> burstHere_;  // a burst that stays where it began
    bool fallen_ = false;
    int points_ = -1;  // the score when last seen: it goes up at each landing
    double landAt_ = -10.0;
    engine::Vec3 landHere_;
    double fellAt_ = -1.0;
};

// The boost banner's drawing: it pops in over the lane, then within a second rises to the
// band under the score, so it never hides the tiles ahead for long. Its text and when it shows
// are the run's.
class BannerLook : public engine::Component {
public:
    float rise = 100.0f;  // canvas units it rises by, to just under the score

    void OnActivate() override;
    void OnBeforeDraw() override;

private:
    float restY_ = 0.0f;
    double shownAt_ = -1.0;
};

// A diamond or key that the run picked up flies from the ball to its balance on the HUD. Each
// frame launches and lands the flights; where they are in the air is placed when a frame is
// drawn.
class PickupFlights : public engine::Component {
public:
    Marvolt::Skelda::GameManager* gm = nullptr;
    engine::UiCanvas* canvas = nullptr;
    std::vector<engine::UiRect*> diamonds;  // unnamed images on the HUD, idle when hidden
    std::vector<engine::UiRect*> keys;

    void OnFrame() override;
    void OnBeforeDraw() override;

private:
    struct Flight {
        engine::UiRect* rect = nullptr;
        engine::Vec2 from;
        engine::Vec2 to;
        double startedAt = 0.0;
    };
    void Launch(std::vector<engine::UiRect*>& pool, engine::Vec2 to);
    float Progress(const Flight& flight) const;

    std::vector<Flight> flights_;
    int diamond_ = 0;
    int key_ = 0;
};

// The glow's colour and the trail's length for a boost stage (0 to 5); a power jump shows
// as stage 6.
engine::Color StageColor(int stage);

}  // namespace scenes
