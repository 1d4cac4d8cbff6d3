// The scene's part of the draw list: the first active camera, the light, the meshes in creation
// order and the camera-facing sprites and particle bursts.
#include <algorithm>
#include <cmath>

#include "platform/camera.h"
#include "platform/draw_build.h"
#include "platform/engine.h"

namespace engine {
namespace {

// Copies what is visible in the scene into the draw list, working it out afresh on each call with
// no state kept between calls. BuildSceneDraw sets the clear colour, stops there when no camera is
// found, and otherwise adds camera, lighting, meshes and billboards in turn. The mesh and
// billboard passes walk the engine's objects in order and skip inactive ones. Particles have no
// stored positions: each is computed from its index and the age of its effect.
constexpr int kMaxParticles = 512;  // per effect: a bad burst count costs no more than this

Color Shade(Color c, float k, float alpha) { return {c.r * k, c.g * k, c.b * k, c.a * alpha}; }

bool Visible(const Component& c) { return c.Object().ActiveInHierarchy(); }

DrawCamera CameraOf(const Camera& camera, const SceneLook& look) {
    DrawCamera view;
    view.present = true;
    view.background = camera.background;
    // The kick is added before the clamp, so 170 degrees with a kick of 15 gives 179; a
    // perspective lens breaks down at 180.
    view.fieldOfView = Clamp(camera.fieldOfView + look.fieldOfViewKick, 1.0f, 179.0f);
    view.nearClip = std::max(camera.nearClip, 1e-4f);
    // The far plane is at least twice the near one, so the depth range is never empty: near 0 and
    // far 0 become 0.0001 and 0.0002.
    view.farClip = std::max(camera.farClip, view.nearClip * 2.0f);
    view.position = camera.Object().WorldPosition();
    view.eye = view.position + look.eyeShake;
    view.rotation = camera.Object().WorldRotation();
    return view;
}

// The first visible directional light, or light from above and behind.
DrawLighting LightingOf(const Engine& engine, const SceneLook& look) {
    DrawLighting lighting;
    lighting.direction = Normalized(Vec3{-0.3f, -1.0f, 0.6f});
    lighting.color = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const auto& object : engine.Objects()) {
        const Light* light = object->GetComponent<Light>();
        if (!light || !Visible(*light) || light->kind != LightKind::Directional) continue;
        // A light shines along its object's own z axis, so its position plays no part.
        lighting.direction = Normalized(object->WorldRotation().Rotate({0, 0, 1}));
        // A negative intensity counts as none. The factor scales the colour but not its alpha.
        const float k = std::max(light->intensity, 0.0f);
        lighting.color = {light->color.r * k, light->color.g * k, light->color.b * k,
                          light->color.a};
        break;
    }
    lighting.ambient = look.ambient;
    lighting.fog = look.fog;
    lighting.fogStart = look.fogStart;
    lighting.fogEnd = look.fogEnd;
    lighting.fogColor = look.fogColor;
    return lighting;
}

void Meshes(const Engine& engine, DrawList& list) {
    for (const auto& object : engine.Objects()) {
        const MeshRenderer* mesh = object->GetComponent<MeshRenderer>();
        if (!mesh || !Visible(*mesh)) continue;
        // The two opacities multiply, so 0.5 and 0.5 give 0.25.
        const float alpha = Clamp01(mesh->material.baseColor.a * mesh->material.opacity);
        if (alpha <= 0.0f) continue;
        const Vec3 scale = object->LossyScale();
        // Skipped only when all three are zero: a mesh flattened along one axis still shows.
        if (scale.x == 0.0f && scale.y == 0.0f && scale.z == 0.0f) continue;
        list.Add(DrawMesh{mesh->mesh, object->WorldPosition(), object->WorldRotation(), scale,
                          mesh->material.baseColor, mesh->material.emission, alpha});
    }
}

// Directions spread evenly over the sphere, the same for every frame of the burst.
Vec3 BurstDirection(int i, int count) {
    // Heights are the middles of equal slices from 1 down to -1, such as 0.75, 0.25, -0.25 and
    // -0.75 for four particles. Slices of equal height cover equal areas of a sphere, which makes
    // the spread even.
    const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const float phi = 2.39996323f * static_cast<float>(i);  // the golden angle
    return {r * std::cos(phi), y, r * std::sin(phi)};
}

void Particles(const ParticleEffect& effect, DrawList& list) {
    const float age = effect.PlaybackTime();
    // Written as a negation so that a NaN lifetime is turned away too, ahead of the division
    // below.
    if (!(effect.lifetime > 0.0f) || age >= effect.lifetime) return;
    const float life = age / effect.lifetime;
    // Particles shrink to half their size over their life: a start size of 2 has a half extent of
    // 1 at first, 0.75 midway and 0.5 at the end.
    const float half = std::max(0.0f, effect.startSize) * 0.5f * (1.0f - 0.5f * life);
    const Color color = Shade(effect.startColor, 1.0f, 1.0f - life);
    const Vec3 origin =
        effect.drawnAbout ? effect.drawnAbout->WorldPosition() : effect.Object().WorldPosition();
    const int count = std::clamp(effect.burstCount, 0, kMaxParticles);
    // The path is stored once and its offsets are shared by the whole burst.
    const DrawChars picture = list.Keep(effect.sprite);
    for (int i = 0; i < count; ++i) {
        const Vec3 at = origin + BurstDirection(i, count) * (effect.startSpeed * age);
        list.Add(DrawBillboard{at, {half, half}, color, color, picture, {}});
    }
}

// A sprite's picture faces the camera tinted by its colour; without one, a shaded square.
void Billboards(const Engine& engine, DrawList& list) {
    for (const auto& object : engine.Objects()) {
        if (!object->ActiveInHierarchy()) continue;
        if (const SpriteRenderer* sprite = object->GetComponent<SpriteRenderer>()) {
            const Vec3 scale = object->LossyScale();
            // A mirrored object has a negative scale, which must not turn the extents negative.
            const Vec2 size{std::fabs(sprite->size.x * scale.x),
                            std::fabs(sprite->size.y * scale.y)};
            list.Add(DrawBillboard{object->WorldPosition(),
                                   {size.x * 0.5f, size.y * 0.5f},
                                   sprite->color,
                                   Shade(sprite->color, 0.85f, 1.0f),
                                   list.Keep(sprite->sprite),
                                   size});
        }
        // An object may carry both a sprite and an effect, and then adds both.
        const ParticleEffect* effect = object->GetComponent<ParticleEffect>();
        if (effect && effect->IsPlaying()) Particles(*effect, list);
    }
}

}  // namespace

void BuildSceneDraw(Engine& engine, DrawList& list) {
    const Camera* camera = engine.FindObjectOfType<Camera>();
    list.clear = camera ? camera->background : engine.look().sky;
    if (!camera) return;
    list.camera = CameraOf(*camera, engine.look());
    list.lighting = LightingOf(engine, engine.look());
    Meshes(engine, list);
    Billboards(engine, list);
}

}  // namespace engine
