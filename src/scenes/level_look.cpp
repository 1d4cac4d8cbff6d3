// Drawing-only life of a level: pickups spin, the ball squashes, glows and trails with the boost
// stage, and what it picks up flies to the HUD. All of it from the scaled clock, no random.
#include "scenes/level_look.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace scenes {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

constexpr double kSquashSeconds = 0.1;
constexpr float kSquash = 0.16f;
constexpr float kSquashNear = 0.45f;  // height above rest from which a falling ball squashes
constexpr double kBurstSeconds = 0.7;
constexpr double kFallSeconds = 0.9;    // the ball shrinks away over this
constexpr float kFallAway = 9.0f;       // and is drawn this much further ahead
constexpr float kFallRise = 5.0f;       // and this much less low than it falls
constexpr double kShakeSeconds = 0.35;  // the view shakes this long at a fall
constexpr float kShake = 0.18f;
constexpr float kBannerStays = 0.45f;  // seconds over the lane before the banner rises
constexpr float kBannerRises = 0.4f;
constexpr double kLandingSeconds = 0.3;
constexpr float kFieldOfViewKick = 7.0f;  // degrees wider at the fastest stage
constexpr float kShadowHighest = 4.0f;    // a ball this high over the tiles casts the least shadow
constexpr Vec2 kShadowSize{1.2f, 0.56f};
constexpr double kFlightSeconds = 0.75;
constexpr float kTrailStart = 1.15f;  // behind the ball's centre, clear of the ball
constexpr float kTrailStep = 0.42f;

Color Mix(Color a, Color b, float t) {
    return {engine::Lerp(a.r, b.r, t), engine::Lerp(a.g, b.g, t), engine::Lerp(a.b, b.b, t),
            engine::Lerp(a.a, b.a, t)};
}

Color WithAlpha(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

Color Times(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

void Hide(engine::SpriteRenderer& sprite) {
    sprite.size = {0.0f, 0.0f};
    sprite.color.a = 0.0f;
}

void Show(engine::SpriteRenderer& sprite, Vec3 at, float size, Color color) {
    sprite.Object().SetWorldPosition(at);
    sprite.size = {size, size};
    sprite.color = color;
}

// The same picture on screen, `behind` further from the eye along its line of sight: so that
// the ball, nearer, covers it where they overlap.
void ShowBehind(engine::SpriteRenderer& sprite, Vec3 eye, Vec3 at, float behind, float size,
                Color color) {
    const float distance = engine::Length(at - eye);
    if (distance <= 0.0f) return Show(sprite, at, size, color);
    Show(sprite, at + (at - eye) * (behind / distance), size * (distance + behind) / distance,
         color);
}

}  // namespace

Color StageColor(int stage) {
    static const Color colors[7] = {
        {1.0f, 1.0f, 1.0f, 1.0f},    // before the first stage: no tint
        {0.3f, 0.9f, 1.0f, 1.0f},    // 1: cyan
        {0.45f, 1.0f, 0.35f, 1.0f},  // 2: green
        {1.0f, 0.85f, 0.2f, 1.0f},   // 3: gold
        {1.0f, 0.45f, 0.15f, 1.0f},  // 4: orange
        {1.0f, 0.25f, 0.7f, 1.0f},   // 5: magenta
        {1.0f, 0.95f, 0.4f, 1.0f},   // a power jump: hot yellow
    };
    return colors[std::clamp(stage, 0, 6)];
}

void PickupSpin::OnBeforeDraw() {
    const auto t = static_cast<float>(GetEngine().time().ScaledTime());
    // Each tile's pickup turns at its own phase, from where the tile lies.
    const engine::SceneObject* pickup = Object().Parent();
    const engine::SceneObject* tile = pickup ? pickup->Parent() : nullptr;
    const float phase = tile ? tile->WorldPosition().z * 0.7f : 0.0f;
    const float angle = std::fmod(t * degreesPerSecond + phase * 57.0f, 360.0f);
    Object().SetLocalRotation(engine::Quat::Euler(0.0f, angle, 0.0f));
    Object().SetLocalPosition({0.0f, bob * std::sin(t * 4.0f + phase), 0.0f});
}

// The turn at the bottom of a hop is a single moment, so the squash builds over the last
// stretch of the fall and is strongest in the first frame after the turn, then eases out.
void BallSquash::OnFrame() {
    const engine::SceneObject* ball = Object().Parent();
    if (!ball) return;
    const float height = ball->LocalPosition().y;  // above the carrier's resting height
    if (falling_ && height > lastHeight_ && lastHeight_ < kSquashNear)
        squashAt_ = GetEngine().time().ScaledTime();
    if (height != lastHeight_) falling_ = height < lastHeight_;
    lastHeight_ = height;
}

void BallSquash::OnBeforeDraw() {
    if (!Object().Parent()) return;
    const float height = lastHeight_;  // as this frame's step found it
    float k = 0.0f;
    const double age = GetEngine().time().ScaledTime() - squashAt_;
    if (squashAt_ >= 0.0 && age < kSquashSeconds) {
        const auto left = static_cast<float>(1.0 - age / kSquashSeconds);
        k = kSquash * left * left;
    } else if (falling_ && height >= 0.0f && height < kSquashNear) {
        k = 0.6f * kSquash * (1.0f - height / kSquashNear);
    }
    const float t = FallenAway();
    const float away = 1.0f - 0.75f * t;
    Object().SetLocalScale({(1.0f + 0.5f * k) * away, (1.0f - k) * away, (1.0f + 0.5f * k) * away});
    // Falling, it goes away from the eye too, so it drops into the depth and not out of the
    // picture's foot.
    Object().SetLocalPosition({0.0f, -0.5f * k + kFallRise * t, kFallAway * t});
}

// How far a missed landing's fall has gone, 0 to 1, easing out.
float BallSquash::FallenAway() {
    const auto* gm = Marvolt::Skelda::GameManager::gameManagerRef;
    const double now = GetEngine().time().ScaledTime();
    if (!gm || !gm->isGameOver) {
        fellAt_ = -1.0;
        return 0.0f;
    }
    if (fellAt_ < 0.0) fellAt_ = now;
    const float t = std::clamp(static_cast<float>((now - fellAt_) / kFallSeconds), 0.0f, 1.0f);
    return t * (2.0f - t);
}

void ShadowLook::OnBeforeDraw() {
    engine::SpriteRenderer* sprite = Object().GetComponent<engine::SpriteRenderer>();
    if (!sprite) return;
    if (!gm || gm->isGameOver || !gm->shadow || !gm->shadow->ActiveInHierarchy() ||
        !gm->playerParent || !gm->playerSphere)
        return Hide(*sprite);
    const Vec3 under = gm->shadow->WorldPosition();  // on the tiles' tops, under the ball
    const float height = std::max(0.0f, gm->playerSphere->LocalPosition().y);
    const float low = 1.0f - std::min(1.0f, height / kShadowHighest);
    // Brought a little towards the camera so that the tile does not hide its lower half.
    Show(*sprite, {under.x, under.y + 0.3f, gm->posZTarget - 0.4f}, 1.0f,
         {0.0f, 0.0f, 0.0f, 0.25f + 0.3f * low});
    const float grow = 0.45f + 0.55f * low;
    sprite->size = {kShadowSize.x * grow, kShadowSize.y * grow};
}

void RunLook::OnFrame() {
    if (!gm || !gm->playerSphere || !ball) return;
    // A fall leaves no trail to where a relive puts the ball back, and marks its moment.
    if (gm->isGameOver && !fallen_) {
        fellAt_ = burstAt_ = GetEngine().time().ScaledTime();
        burstColor_ = ballColor;
        burstHere_ = gm->playerSphere->WorldPosition();  // where the tile was missed
    }
    fallen_ = gm->isGameOver;
    if (gm->isGameOver) pathCount_ = 0;
    // Each landing scores a point: a small burst where the ball meets the tile.
    if (points_ >= 0 && gm->point > points_ && !gm->isGameOver) {
        landAt_ = GetEngine().time().ScaledTime();
        landHere_ = gm->playerSphere->WorldPosition() + Vec3{0.0f, -0.45f, 0.0f};
    }
    points_ = gm->point;
    if (!gm->isGameOver && GetEngine().time().DeltaTime() > 0.0f) {
        path_[static_cast<size_t>(pathHead_)] = gm->playerSphere->WorldPosition();
        pathHead_ = (pathHead_ + 1) % static_cast<int>(path_.size());
        pathCount_ = std::min(pathCount_ + 1, static_cast<int>(path_.size()));
    }
    if (gm->LvlUpParticals && gm->LvlUpParticals->PlayCount() != plays_) {
        plays_ = gm->LvlUpParticals->PlayCount();
        burstAt_ = GetEngine().time().ScaledTime();
        burstColor_ = StageColor(gm->BoostMode);
        gm->LvlUpParticals->startColor = Mix(burstColor_, {1.0f, 1.0f, 1.0f, 1.0f}, 0.35f);
        burstHere_.reset();  // about the ball as it flies on
    }
}

void RunLook::OnBeforeDraw() {
    if (!gm || !gm->playerSphere || !ball) return;
    const Vec3 at = gm->playerSphere->WorldPosition();
    const double now = GetEngine().time().ScaledTime();
    const int stage = gm->JumpPower ? 6 : std::clamp(gm->BoostMode, 0, 5);
    const Color color = StageColor(stage);
    const float strength = stage == 0 ? 0.0f : 0.4f + 0.12f * static_cast<float>(stage);
    const Color own = Times(ballColor, 0.12f);
    ball->material.emission = stage == 0 ? own
                                         : Color{own.r + color.r * 0.1f, own.g + color.g * 0.1f,
                                                 own.b + color.b * 0.1f, 1.0f};
    if (!gm->camGame) return;
    eye_ = gm->camGame->Object().WorldPosition();
    // Halo and trail sit just behind the ball as the camera sees it, so the ball covers them.
    if (halo) {
        ShowBehind(*halo, eye_, at, 0.6f, 1.5f + 0.1f * static_cast<float>(stage),
                   stage == 0 ? haloColor : WithAlpha(color, 0.6f));
    }
    if (light) light->color = Mix({1.0f, 1.0f, 1.0f, 1.0f}, color, 0.25f * strength);
    GetEngine().look().fogColor = Mix(fogColor, color, 0.3f * strength);
    const int length = gm->isGameOver || stage == 0 ? 0 : (stage == 6 ? 14 : 4 + 2 * stage);
    // The trail is the ball's own colour, lit by the stage's; the view widens a little with
    // each stage, for a sense of speed.
    Trail(at, Mix(ballColor, color, 0.3f), length);
    const float kick = gm->isGameOver ? 0.0f : kFieldOfViewKick * strength;
    engine::SceneLook& scene = GetEngine().look();
    scene.fieldOfViewKick += (kick - scene.fieldOfViewKick) * 0.08f;
    Shake(now);
    Landing(now);
    const double age = now - burstAt_;
    if (age < kBurstSeconds) {
        Burst(burstHere_.value_or(at), burstColor_);
    } else if (age < kBurstSeconds + 0.5) {
        for (engine::SpriteRenderer* s : burst) Hide(*s);
    }
}

// A short shake of the view as the ball drops away, dying out.
void RunLook::Shake(double now) {
    const auto t = static_cast<float>((now - fellAt_) / kShakeSeconds);
    if (fellAt_ < 0.0 || t >= 1.0f) {
        GetEngine().look().eyeShake = {};
        return;
    }
    const float fade = (1.0f - t) * (1.0f - t);
    GetEngine().look().eyeShake = {kShake * fade * std::sin(t * 47.0f),
                                   kShake * fade * std::sin(t * 61.0f + 1.3f), 0.0f};
}

// Six sparks flying out low around where the ball met the tile, fading within a moment.
void RunLook::Landing(double now) {
    const auto p = static_cast<float>((now - landAt_) / kLandingSeconds);
    const bool live = p >= 0.0f && p < 1.0f;
    for (size_t i = 0; i < landing.size(); ++i) {
        engine::SpriteRenderer& spark = *landing[i];
        if (!live) {
            if (spark.color.a > 0.0f) Hide(spark);
            continue;
        }
        const float a = 2.0f * engine::kPi * (static_cast<float>(i) + 0.5f) /
                        static_cast<float>(landing.size());
        const float r = 0.5f + 0.9f * p * (2.0f - p);
        const Vec3 at = landHere_ + Vec3{std::cos(a) * r, 0.15f + 0.35f * p, std::sin(a) * r};
        Show(spark, at, 0.22f * (1.0f - 0.5f * p),
             WithAlpha(Mix(ballColor, {1, 1, 1, 1}, 0.4f), 0.85f * (1.0f - p)));
    }
}

// Sprites spaced along the path the ball has flown, fading and thinning away from it.
void RunLook::Trail(Vec3 at, Color color, int count) {
    const int n = static_cast<int>(path_.size());
    int index = (pathHead_ - 1 + n) % n;
    int left = pathCount_ - 1;
    Vec3 previous = at;
    float walked = 0.0f;
    for (size_t i = 0; i < trail.size(); ++i) {
        engine::SpriteRenderer& sprite = *trail[i];
        const int k = static_cast<int>(i);
        if (k >= count) {
            Hide(sprite);
            continue;
        }
        const float want = kTrailStart + kTrailStep * static_cast<float>(k);
        bool found = false;
        while (left > 0) {
            const Vec3 p = path_[static_cast<size_t>(index)];
            const float step = engine::Length(p - previous);
            if (walked + step >= want && step > 0.0f) {
                const float t = (want - walked) / step;
                const float fade = 1.0f - static_cast<float>(k) / static_cast<float>(count);
                const Vec3 point = previous + (p - previous) * t;
                const float behind = engine::Length(at - eye_) - engine::Length(point - eye_);
                ShowBehind(sprite, eye_, point, std::max(0.0f, behind) + 0.6f, 0.35f + 0.6f * fade,
                           WithAlpha(color, 0.6f * fade));
                found = true;
                break;
            }
            walked += step;
            previous = p;
            index = (index - 1 + n) % n;
            --left;
        }
        if (!found) Hide(sprite);
    }
}

// A ring of glows that flies out around the ball and fades as a stage begins.
void RunLook::Burst(Vec3 at, Color color) {
    const auto p = static_cast<float>((GetEngine().time().ScaledTime() - burstAt_) / kBurstSeconds);
    const float radius = 0.7f + 2.2f * (1.0f - (1.0f - p) * (1.0f - p));
    const size_t count = burst.size();
    for (size_t i = 0; i < count; ++i) {
        const float a = 2.0f * engine::kPi * static_cast<float>(i) / static_cast<float>(count);
        const Vec3 offset{std::cos(a) * radius, std::sin(a) * radius * 0.8f, 1.0f};
        // Small and apart, so they read as sparks on a ring and not as one blurred disc.
        Show(*burst[i], at + offset, 0.3f * (1.0f - 0.4f * p),
             WithAlpha(color, 0.9f * (1.0f - p * p)));
    }
}

void BannerLook::OnActivate() {
    engine::UiRect* rect = Object().GetComponent<engine::UiRect>();
    if (!rect) return;
    if (shownAt_ < 0.0) restY_ = rect->anchoredPosition.y;
    shownAt_ = GetEngine().time().RealTime();
}

void BannerLook::OnBeforeDraw() {
    engine::UiRect* rect = Object().GetComponent<engine::UiRect>();
    if (!rect || shownAt_ < 0.0) return;
    const auto age = static_cast<float>(GetEngine().time().RealTime() - shownAt_);
    const float t = std::clamp((age - kBannerStays) / kBannerRises, 0.0f, 1.0f);
    rect->anchoredPosition.y = restY_ + rise * t * t * (3.0f - 2.0f * t);
}

void PickupFlights::OnFrame() {
    if (!gm || !canvas) return;
    // Most frames pick nothing up and have nothing in the air.
    if (flights_.empty() && gm->diamond == diamond_ && gm->key == key_) return;
    const Vec2 size = canvas->Size();
    if (!gm->isGameOver) {
        for (int i = diamond_; i < std::min(gm->diamond, diamond_ + 3); ++i)
            Launch(diamonds, {50.0f, size.y - 50.0f});
        for (int i = key_; i < std::min(gm->key, key_ + 3); ++i)
            Launch(keys, {size.x - 50.0f, size.y - 50.0f});
    }
    diamond_ = gm->diamond;
    key_ = gm->key;
    for (size_t i = 0; i < flights_.size();) {
        if (Progress(flights_[i]) < 1.0f) {
            ++i;
            continue;
        }
        flights_[i].rect->Object().SetActive(false);
        flights_.erase(flights_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// First a pop where it was picked up (it swells past its size and settles), then the flight
// on an arc to its balance, shrinking to the icon's size there.
void PickupFlights::OnBeforeDraw() {
    constexpr float kPop = 0.25f;  // of the flight's time
    for (const Flight& f : flights_) {
        const float p = Progress(f);
        if (p < kPop) {
            const float t = p / kPop;
            const float s = 40.0f + 70.0f * std::sin(0.5f * engine::kPi * t) +
                            14.0f * std::sin(engine::kPi * t);
            f.rect->anchoredPosition = f.from + Vec2{0.0f, 30.0f * t};
            f.rect->sizeDelta = {s, s};
            continue;
        }
        const float q = (p - kPop) / (1.0f - kPop);
        const float eased = q * q * (3.0f - 2.0f * q);
        const Vec2 from = f.from + Vec2{0.0f, 30.0f};
        const Vec2 line = from + (f.to - from) * eased;
        f.rect->anchoredPosition = {line.x, line.y + 140.0f * std::sin(engine::kPi * q)};
        const float s = 110.0f - 50.0f * q;
        f.rect->sizeDelta = {s, s};
    }
}

// From 0 at the launch to 1 at the landing.
float PickupFlights::Progress(const Flight& flight) const {
    const double now = GetEngine().time().ScaledTime();
    return std::min(1.0f, static_cast<float>((now - flight.startedAt) / kFlightSeconds));
}

void PickupFlights::Launch(std::vector<engine::UiRect*>& pool, Vec2 to) {
    const engine::Camera* camera = gm->camGame;
    if (!camera || !gm->playerSphere) return;
    for (engine::UiRect* rect : pool) {
        if (rect->Object().ActiveSelf()) continue;
        const Vec3 v = camera->WorldToViewportPoint(gm->playerSphere->WorldPosition());
        const Vec2 size = canvas->Size();
        const Vec2 from{v.x * size.x, v.y * size.y};
        rect->anchoredPosition = from;
        rect->Object().SetActive(true);
        flights_.push_back({rect, from, to, GetEngine().time().ScaledTime()});
        return;
    }
}

}  // namespace scenes
