// Perspective projection between world and viewport space, worked in double precision so the
// two directions agree to the last float bit or so.
#include "platform/camera.h"

#include <cmath>

#include "platform/engine.h"

namespace engine {
namespace {

struct Frame {
    Vec3 position;
    Quat rotation;
    double tanHalf;
    double aspect;
};

Frame FrameOf(const Camera& cam) {
    return {cam.Object().WorldPosition(), cam.Object().WorldRotation(),
            std::tan(static_cast<double>(cam.fieldOfView) * kDegToRad * 0.5), cam.Aspect()};
}

}  // namespace

float Camera::Aspect() const {
    const Screen& s = GetEngine().screen();
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Frame f = FrameOf(*this);
    Vec3 v = f.rotation.Inverse().Rotate(world - f.position);
    double depth = v.z;
    if (depth == 0.0) return {0.5f, 0.5f, 0.0f};  // on the camera's plane: no projection
    double x = v.x / (depth * f.tanHalf * f.aspect);
    double y = v.y / (depth * f.tanHalf);
    return {static_cast<float>((x + 1.0) * 0.5), static_cast<float>((y + 1.0) * 0.5), v.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
    Frame f = FrameOf(*this);
    double depth = viewport.z;
    double x = (viewport.x * 2.0 - 1.0) * depth * f.tanHalf * f.aspect;
    double y = (viewport.y * 2.0 - 1.0) * depth * f.tanHalf;
    Vec3 local{static_cast<float>(x), static_cast<float>(y), viewport.z};
    return f.position + f.rotation.Rotate(local);
}

}  // namespace engine
