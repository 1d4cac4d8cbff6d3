// Colliders, the ray cast and trigger entries.
// Colliders are boxes or spheres in their object's local space. Rays never hit triggers and
// never hit a collider they start inside. A trigger entry is a moving collider (the ball)
// that begins to overlap a trigger volume in this frame; both objects hear OnTriggerEnter.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

constexpr int kDefaultLayer = 0;
// Colliders on this layer are skipped by rays cast with the default mask.
constexpr int kIgnoreRaycastLayer = 2;
constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

enum class ColliderShape : uint8_t { Box, Sphere };

namespace detail {
struct WorldBox {
    Vec3 center;
    Vec3 axis[3];
    float half[3];
};

struct WorldSphere {
    Vec3 center;
    float radius;
};

// A collider in world space, with axis-aligned bounds that hold it with room to spare: more
// than the rounding of the exact overlap tests, so bounds apart mean no overlap.
struct WorldShape {
    WorldBox box;        // boxes only
    WorldSphere sphere;  // spheres only
    Vec3 low;
    Vec3 high;
};
}  // namespace detail

class Collider : public Component {
public:
    ColliderShape Shape() const { return shape_; }
    bool IsTrigger() const { return isTrigger_; }
    void SetTrigger(bool trigger);
    // A moving collider detects entries into trigger volumes.
    bool Moving() const { return moving_; }
    void SetMoving(bool moving);
    // 0 to 31.
    int layer = kDefaultLayer;
    // Centre in the object's local space.
    Vec3 center;
    // Box edge lengths, local space.
    Vec3 size{1.0f, 1.0f, 1.0f};
    // Sphere radius, local space; the world radius uses the largest axis of the scale.
    float radius = 0.5f;

    void OnCreate() override;
    void OnDestroy() override;

protected:
    explicit Collider(ColliderShape shape) : shape_(shape) {}

private:
    friend class Physics;
    // The world shape, computed again only when the object's transform or the collider's own
    // centre, size or radius changed since the last time.
    const detail::WorldShape& World() const {
        if (worldAt_ == Object().TransformVersion() && SameBits(center, worldCenter_) &&
            SameBits(size, worldSize_) && SameBits(radius, worldRadius_)) {
            return world_;
        }
        return ComputeWorld();
    }
    const detail::WorldShape& ComputeWorld() const;

    ColliderShape shape_;
    bool isTrigger_ = false;
    bool moving_ = false;
    mutable detail::WorldShape world_;
    mutable uint64_t worldAt_ = 0;  // the transform version world_ was computed at
    mutable Vec3 worldCenter_;
    mutable Vec3 worldSize_;
    mutable float worldRadius_ = 0.0f;
};

class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(ColliderShape::Box) {}
};

class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(ColliderShape::Sphere) {}
};

struct RayHit {
    SceneObject* object = nullptr;
    Collider* collider = nullptr;
    Vec3 point;
    float distance = 0.0f;
};

class Physics {
public:
    // Nearest non-trigger collider of an active object on the mask's layers. A zero or
    // non-finite direction hits nothing and logs a line.
    std::optional<RayHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = INFINITY,
                                  uint32_t layerMask = kDefaultRaycastLayers) const;

    // Frame step: finds this frame's trigger entries and calls the hooks.
    void DetectTriggers();

    void Register(Collider& collider);
    void Unregister(Collider& collider);
    // A registered collider became or stopped being a trigger or a mover.
    void Reclassify() { classified_ = false; }
    size_t ColliderCount() const { return colliders_.size(); }

    // Whether two colliders overlap now, in world space.
    static bool Overlap(const Collider& a, const Collider& b);

private:
    using Pair = std::pair<const Collider*, const Collider*>;
    bool WasOverlapping(const Pair& pair) const;
    void Classify();
    static void Notify(Collider& mover, Collider& trigger);

    std::vector<Collider*> colliders_;  // in registration order
    // The movers and the triggers among the colliders, in the same order, picked out again
    // only when a collider comes, goes or changes its kind: most are neither (the tiles).
    std::vector<Collider*> movers_;
    std::vector<Collider*> triggers_;
    bool classified_ = true;
    std::vector<Pair> previous_;
    std::vector<Pair> current_;
    std::vector<std::pair<Collider*, Collider*>> entries_;
};

}  // namespace engine
