// Ray casts and overlap tests on boxes and spheres in world space.
#include "platform/physics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"

namespace engine {
namespace {

using detail::WorldBox;
using detail::WorldShape;
using detail::WorldSphere;

// Turns the collider's local box into a centre, three unit axes and three half lengths in world
// space. With size.x = 2 on an object scaled by 3, the local half edge of 1 becomes an edge of
// length 3, stored as half[0] = 3 beside its unit direction.
WorldBox BoxOf(const Collider& c) {
    const SceneObject& o = c.Object();
    WorldBox box;
    box.center = o.TransformPoint(c.center);
    // Each half edge goes through the whole chain of parents, so a box turned under a
    // stretched parent (a tile on a scaled segment) gets the extents it is drawn with.
    const Vec3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float halves[3] = {c.size.x * 0.5f, c.size.y * 0.5f, c.size.z * 0.5f};
    for (int i = 0; i < 3; ++i) {
        // Subtracting the transformed centre cancels the translation and leaves the half edge
        // alone.
        Vec3 edge = o.TransformPoint(c.center + units[i] * halves[i]) - box.center;
        float length = Length(edge);
        // A flattened box keeps its facing so it still stops rays as a plate.
        box.axis[i] = length > 0.0f ? edge * (1.0f / length) : o.TransformDirection(units[i]);
        box.half[i] = length;
    }
    return box;
}

// A sphere stays a sphere under uneven scale by taking the largest factor. Radius 0.5 under scale
// (1, -3, 2) gives 1.5; the absolute values keep mirrored scales from producing a negative radius.
WorldSphere SphereOf(const Collider& c) {
    const SceneObject& o = c.Object();
    Vec3 s = o.LossyScale();
    float largest = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    return {o.TransformPoint(c.center), std::fabs(c.radius) * largest};
}

// Builds the axis-aligned bounds that Apart compares. A box's reach on each world axis is the sum
// of its three half edges' absolute components there, so a unit-half box turned 45 degrees about y
// reaches about 1.414 along x.
void SetBounds(WorldShape& w, ColliderShape shape) {
    Vec3 centre;
    Vec3 reach;
    if (shape == ColliderShape::Sphere) {
        centre = w.sphere.center;
        reach = {w.sphere.radius, w.sphere.radius, w.sphere.radius};
    } else {
        centre = w.box.center;
        for (int i = 0; i < 3; ++i) {
            const Vec3 a = w.box.axis[i] * w.box.half[i];
            reach = reach + Vec3{std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)};
        }
    }
    // The room grows with the coordinates, as rounding does; a NaN or an infinity leaves
    // bounds that are never apart from anything.
    auto room = [](float c, float r) { return 1e-3f + 1e-4f * (std::fabs(c) + r); };
    // For a centre coordinate of 10 and a reach of 1, the margin is 0.001 + 0.0001 * 11 = 0.0021
    // on each side.
    const Vec3 spare{room(centre.x, reach.x), room(centre.y, reach.y), room(centre.z, reach.z)};
    w.low = centre - reach - spare;
    w.high = centre + reach + spare;
}

// A gap on one axis is enough. The comparisons are strict, so bounds that just touch go on to the
// exact test.
bool Apart(const WorldShape& a, const WorldShape& b) {
    return a.high.x < b.low.x || b.high.x < a.low.x || a.high.y < b.low.y || b.high.y < a.low.y ||
           a.high.z < b.low.z || b.high.z < a.low.z;
}

// Projects the point on each box axis and clamps it to the half length: 3 along an axis with half
// 1 becomes 1. A point inside comes back as itself, up to rounding.
Vec3 ClosestPoint(const WorldBox& box, Vec3 p) {
    Vec3 d = p - box.center;
    Vec3 q = box.center;
    for (int i = 0; i < 3; ++i) {
        q = q + box.axis[i] * Clamp(Dot(d, box.axis[i]), -box.half[i], box.half[i]);
    }
    return q;
}

// Compares squared distances to spare a square root. Touching counts as overlapping, and a centre
// inside the box is at distance zero.
bool SphereBox(const WorldSphere& s, const WorldBox& b) {
    Vec3 d = s.center - ClosestPoint(b, s.center);
    return Dot(d, d) <= s.radius * s.radius;
}

// Radii 1 and 2 with centres 3 apart give 9 <= 9, so touching spheres overlap.
bool SphereSphere(const WorldSphere& a, const WorldSphere& b) {
    Vec3 d = a.center - b.center;
    float r = a.radius + b.radius;
    return Dot(d, d) <= r * r;
}

// Half the width of the box's projection on the axis. The result scales with the axis's length, so
// it may only be compared with values projected on the same axis.
float Radius(const WorldBox& b, Vec3 axis) {
    float r = 0.0f;
    for (int i = 0; i < 3; ++i) r += b.half[i] * std::fabs(Dot(b.axis[i], axis));
    return r;
}

// Separating-axis test over the 3 + 3 face normals and the 9 edge cross products.
bool BoxBox(const WorldBox& a, const WorldBox& b) {
    Vec3 d = b.center - a.center;
    auto separated = [&](Vec3 axis) {
        if (Dot(axis, axis) < 1e-12f) return false;  // parallel edges: covered by face axes
        // Both sides carry the same factor of the axis's length, so the cross products need no
        // normalising. Being strict, it lets touching boxes count as overlapping.
        return std::fabs(Dot(d, axis)) > Radius(a, axis) + Radius(b, axis);
    };
    for (int i = 0; i < 3; ++i) {
        if (separated(a.axis[i]) || separated(b.axis[i])) return false;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (separated(Cross(a.axis[i], b.axis[j]))) return false;
        }
    }
    return true;
}

// Distance along a unit ray to where it enters the box; nothing when it misses or starts
// inside.
std::optional<float> RayBox(Vec3 origin, Vec3 dir, const WorldBox& b) {
    // Slab method: for each box axis, find the stretch of the ray between the two faces and
    // intersect the three stretches.
    Vec3 rel = origin - b.center;
    float enter = -INFINITY;
    float exit = INFINITY;
    for (int i = 0; i < 3; ++i) {
        float o = Dot(rel, b.axis[i]);
        float d = Dot(dir, b.axis[i]);
        // The ray runs parallel to these two faces, and dividing by d would blow up. It either
        // lies outside them and misses, or this axis sets no limit.
        if (std::fabs(d) < 1e-12f) {
            if (std::fabs(o) > b.half[i]) return std::nullopt;
            continue;
        }
        // For a box of half 1 at the origin and a ray from z = -5 along +z, o is -5 and d is 1,
        // giving 4 and 6: the ray enters at 4. With d negative the two come out reversed, hence
        // the swap.
        float t1 = (-b.half[i] - o) / d;
        float t2 = (b.half[i] - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        exit = std::min(exit, t2);
    }
    // enter > exit means the ray leaves one pair of faces before it has entered another. A
    // negative enter means that it starts inside or that the box lies behind it.
    if (enter > exit || enter < 0.0f) return std::nullopt;
    return enter;
}

// Solves for the points where the ray meets the sphere. `dir` must be a unit vector, which makes
// the quadratic's leading coefficient 1. With the centre 5 ahead and radius 1, c = 24, b = -5 and
// disc = 1, so the near hit is at 5 - 1 = 4.
std::optional<float> RaySphere(Vec3 origin, Vec3 dir, const WorldSphere& s) {
    Vec3 m = origin - s.center;
    float c = Dot(m, m) - s.radius * s.radius;
    if (c <= 0.0f) return std::nullopt;  // starts inside
    float b = Dot(m, dir);
    if (b > 0.0f) return std::nullopt;  // pointing away
    float disc = b * b - c;
    if (disc < 0.0f) return std::nullopt;
    return -b - std::sqrt(disc);
}

bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Unit direction of any finite non-zero vector: dividing by the largest component first
// keeps very long or very short directions from overflowing or vanishing.
Vec3 UnitDirection(Vec3 v) {
    float largest = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    // Written as a negated comparison so that a NaN is rejected along with zero. The zero vector
    // returned is what Raycast tests for. For {1e30, 0, 0}, squaring directly would overflow a
    // float, while the division gives {1, 0, 0}.
    if (!(largest > 0.0f) || !std::isfinite(largest)) return {};
    return Normalized({v.x / largest, v.y / largest, v.z / largest});
}

}  // namespace

// Rebuilds the cached world shape and its bounds, then records the inputs it was made from:
// transform version, centre, size and radius. Any new input to BoxOf or SphereOf has to be
// recorded too, or a change to it could not be noticed.
const WorldShape& Collider::ComputeWorld() const {
    if (shape_ == ColliderShape::Box) {
        world_.box = BoxOf(*this);
    } else {
        world_.sphere = SphereOf(*this);
    }
    SetBounds(world_, shape_);
    worldAt_ = Object().TransformVersion();
    worldCenter_ = center;
    worldSize_ = size;
    worldRadius_ = radius;
    return world_;
}

// The mover and trigger lists are built from these flags, so changing one has to get the lists
// rebuilt before the next scan.
void Collider::SetTrigger(bool trigger) {
    isTrigger_ = trigger;
    GetEngine().physics().Reclassify();
}

void Collider::SetMoving(bool moving) {
    moving_ = moving;
    GetEngine().physics().Reclassify();
}

// Physics keeps plain pointers and does not own colliders, so each has to be registered while it
// lives and removed when it is destroyed.
void Collider::OnCreate() { GetEngine().physics().Register(*this); }

void Collider::OnDestroy() { GetEngine().physics().Unregister(*this); }

void Physics::Register(Collider& collider) {
    colliders_.push_back(&collider);
    classified_ = false;
}

void Physics::Unregister(Collider& collider) {
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &collider),
                     colliders_.end());
    classified_ = false;
    auto involves = [&](const Pair& p) { return p.first == &collider || p.second == &collider; };
    // Remembered pairs go too. Otherwise a new collider allocated at the same address could pass
    // for one that was already overlapping, and its entry would not be reported.
    previous_.erase(std::remove_if(previous_.begin(), previous_.end(), involves), previous_.end());
}

bool Physics::Overlap(const Collider& a, const Collider& b) {
    bool aBox = a.Shape() == ColliderShape::Box;
    bool bBox = b.Shape() == ColliderShape::Box;
    const WorldShape& wa = a.World();
    const WorldShape& wb = b.World();
    if (aBox && bBox) return BoxBox(wa.box, wb.box);
    if (!aBox && !bBox) return SphereSphere(wa.sphere, wb.sphere);
    // SphereBox takes the sphere first, so the arguments swap depending on which one is the box.
    return aBox ? SphereBox(wb.sphere, wa.box) : SphereBox(wa.sphere, wb.box);
}

std::optional<RayHit> Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                       uint32_t layerMask) const {
    Vec3 dir = UnitDirection(direction);
    if (!Finite(origin) || !Finite(direction) || Dot(dir, dir) == 0.0f) {
        Log("Raycast: origin and direction must be finite and the direction non-zero; no hit");
        return std::nullopt;
    }
    std::optional<RayHit> best;
    for (Collider* c : colliders_) {
        // Triggers do not stop rays, and neither do colliders on inactive objects.
        if (c->isTrigger_ || !c->Object().ActiveInHierarchy()) continue;
        // The range check must come before the shift, which is undefined for a negative count or
        // one above 31. Layer 3 tests bit 8 of the mask; a layer outside 0 to 31 is not hit.
        if (c->layer < 0 || c->layer > 31 || !(layerMask & (1u << c->layer))) continue;
        std::optional<float> t = c->Shape() == ColliderShape::Box
                                     ? RayBox(origin, dir, c->World().box)
                                     : RaySphere(origin, dir, c->World().sphere);
        // A hit exactly at maxDistance counts. On equal distances the collider registered first
        // wins, because a later one must be strictly nearer.
        if (!t || *t > maxDistance || (best && *t >= best->distance)) continue;
        best = RayHit{&c->Object(), c, origin + dir * *t, *t};
    }
    return best;
}

// Pairs are ordered, mover first, so two moving triggers that overlap are tracked as two separate
// pairs.
bool Physics::WasOverlapping(const Pair& pair) const {
    return std::find(previous_.begin(), previous_.end(), pair) != previous_.end();
}

void Physics::Classify() {
    if (classified_) return;
    classified_ = true;
    movers_.clear();
    triggers_.clear();
    // A collider with both flags goes into both lists. Both keep registration order, which fixes
    // the order in which entries are reported.
    for (Collider* c : colliders_) {
        if (c->moving_) movers_.push_back(c);
        if (c->isTrigger_) triggers_.push_back(c);
    }
}

// Collects all overlapping pairs and reports only those absent from the previous scan. A pair
// overlapping in scans 2 and 3, apart in 4 and together again in 5 is reported in 2 and 5.
void Physics::DetectTriggers() {
    current_.clear();
    entries_.clear();
    Classify();
    for (Collider* mover : movers_) {
        // Pairs with an inactive object are not recorded, so one reactivated inside a trigger
        // counts as entering again.
        if (!mover->Object().ActiveInHierarchy()) continue;
        // The bounds skip far triggers only for a moving sphere: its exact tests are the ones
        // the bounds are proven against.
        const WorldShape* bounds =
            mover->Shape() == ColliderShape::Sphere ? &mover->World() : nullptr;
        for (Collider* trigger : triggers_) {
            if (trigger == mover || &trigger->Object() == &mover->Object()) continue;
            if (!trigger->Object().ActiveInHierarchy()) continue;
            if (bounds && Apart(*bounds, trigger->World())) continue;
            if (!Overlap(*mover, *trigger)) continue;
            Pair pair{mover, trigger};
            current_.push_back(pair);
            if (!WasOverlapping(pair)) entries_.emplace_back(mover, trigger);
        }
    }
    // Swapped before the hooks run, so a collider unregistered by a hook is removed from the fresh
    // list. The old storage is reused by the next scan.
    previous_.swap(current_);
    // Hooks run after the scan, so what they change cannot disturb it.
    for (auto& [mover, trigger] : entries_) Notify(*mover, *trigger);
}

// The trigger's components hear of the mover first, then the mover's hear of the trigger.
void Physics::Notify(Collider& mover, Collider& trigger) {
    SceneObject& a = trigger.Object();
    SceneObject& b = mover.Object();
    // The count is taken before the loop, so components a hook adds are not called for this entry.
    // Indexing afresh each time avoids iterators that such an addition could invalidate.
    for (size_t i = 0, n = a.Components().size(); i < n; ++i) {
        a.Components()[i]->OnTriggerEnter(b);
    }
    for (size_t i = 0, n = b.Components().size(); i < n; ++i) {
        b.Components()[i]->OnTriggerEnter(a);
    }
}

}  // namespace engine
