// The camera follower's per-frame step.
#include "run/smooth_camera_2d.h"

#include "platform/engine.h"
#include "progress/levels.h"
#include "progress/util.h"

namespace Marvolt::Skelda {
namespace {

// Each frame the camera eases sideways towards its target while its z follows at once, and the
// background is placed from the same x and z, so the two move together. OnCreate must run first,
// as it takes the fixed height and the z offset from the camera's starting position.
constexpr float kBackgroundAhead = 92.47f;

// How far above the camera the background sits on the level being played.
float BackgroundLift() { return CameraLiftOf(Util::GetLevelIndex()); }

}  // namespace

void SmoothCamera2D::OnCreate() {
    cam = Object().GetComponent<engine::Camera>();
    y = Object().WorldPosition().y;
    // Used as an offset from the target: a start at -10 puts the camera at 190 when the target is
    // at 200.
    z = Object().WorldPosition().z;
}

void SmoothCamera2D::OnFrame() {
    const engine::SceneObject* followed = GetEngine().Resolve(target);
    if (!followed || !cam) return;
    const engine::Vec3 aim = followed->WorldPosition();
    const engine::Vec3 position = Object().WorldPosition();
    const float depth = cam->WorldToViewportPoint(aim).z;
    const engine::Vec3 centre = cam->ViewportToWorldPoint({0.5f, 0.5f, depth});
    // Measured at the target's own depth, this shift would bring it to mid-screen; just its x is
    // used.
    const engine::Vec3 destination = position + (aim - centre);
    const float factor = speed * GetEngine().time().DeltaTime();
    const float x = engine::Lerp(position, destination, factor).x;
    Object().SetWorldPosition({x, y, aim.z + z});
    if (BGSprite)
        BGSprite->SetWorldPosition({x, y + BackgroundLift(), aim.z + z + kBackgroundAhead});
}

}  // namespace Marvolt::Skelda
