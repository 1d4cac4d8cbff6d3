// Perspective projection between world and viewport space, worked in double precision so the
// two directions agree to the last float bit or so.
#include "platform/camera.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/exact_math.h"

namespace engine {
namespace {

struct D3 {
    double x, y, z;
};

D3 Cross(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The camera's pose and lens, all in double: rotating in float alone loses several float steps
// of a point's position, which the way back cannot recover.
struct Frame {
    D3 position;
    D3 axis;  // rotation as a normalised quaternion: vector part and scalar part
    double w;
    double tanHalf;
    double aspect;

    // Rotates v by the camera's rotation, or by its inverse.
    D3 Rotate(D3 v, bool inverse) const {
        D3 u = inverse ? D3{-axis.x, -axis.y, -axis.z} : axis;
        D3 t = Cross(u, v);
        t = {t.x * 2.0, t.y * 2.0, t.z * 2.0};
        D3 c = Cross(u, t);
        return {v.x + t.x * w + c.x, v.y + t.y * w + c.y, v.z + t.z * w + c.z};
    }
};

}  // namespace

const Camera::View& Camera::CurrentView() const {
    const uint64_t version = Object().TransformVersion();
    if (poseAt_ != version) {
        Vec3 p = Object().WorldPosition();
        Quat q = Object().WorldRotation();
        double n = std::sqrt(static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                             static_cast<double>(q.z) * q.z + static_cast<double>(q.w) * q.w);
        if (!(n > 0.0)) n = 1.0;
        view_.position[0] = p.x;
        view_.position[1] = p.y;
        view_.position[2] = p.z;
        view_.axis[0] = q.x / n;
        view_.axis[1] = q.y / n;
        view_.axis[2] = q.z / n;
        view_.w = q.w / n;
        poseAt_ = version;
    }
    if (!lensKnown_ || !SameBits(fieldOfView, lensFieldOfView_)) {
        view_.tanHalf = exact::Tan(static_cast<double>(fieldOfView) * (kPi / 180.0) * 0.5);
        lensFieldOfView_ = fieldOfView;
        lensKnown_ = true;
    }
    return view_;
}

namespace {

Frame FrameOf(const Camera& cam, const Camera::View& v) {
    return {{v.position[0], v.position[1], v.position[2]},
            {v.axis[0], v.axis[1], v.axis[2]},
            v.w,
            v.tanHalf,
            cam.Aspect()};
}

}  // namespace

float Camera::Aspect() const {
    const Screen& s = GetEngine().screen();
    // A minimised window reports no size; a square keeps projections finite meanwhile.
    if (s.width <= 0 || s.height <= 0) return 1.0f;
    return static_cast<float>(s.width) / static_cast<float>(s.height);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Frame f = FrameOf(*this, CurrentView());
    D3 v = f.Rotate({world.x - f.position.x, world.y - f.position.y, world.z - f.position.z}, true);
    double depth = v.z;
    if (depth == 0.0) return {0.5f, 0.5f, 0.0f};  // on the camera's plane: no projection
    double x = v.x / (depth * f.tanHalf * f.aspect);
    double y = v.y / (depth * f.tanHalf);
    return {static_cast<float>((x + 1.0) * 0.5), static_cast<float>((y + 1.0) * 0.5),
            static_cast<float>(depth)};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
    Frame f = FrameOf(*this, CurrentView());
    double depth = viewport.z;
    double x = (viewport.x * 2.0 - 1.0) * depth * f.tanHalf * f.aspect;
    double y = (viewport.y * 2.0 - 1.0) * depth * f.tanHalf;
    D3 w = f.Rotate({x, y, depth}, false);
    return {static_cast<float>(f.position.x + w.x), static_cast<float>(f.position.y + w.y),
            static_cast<float>(f.position.z + w.z)};
}

}  // namespace engine
