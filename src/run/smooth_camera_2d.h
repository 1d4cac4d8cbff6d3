// Keeps a camera centred sideways on its target, at a fixed height and a fixed distance in z,
// and carries the background picture along with it.
#pragma once

#include "platform/camera.h"
#include "platform/math.h"
#include "platform/scene.h"

namespace Marvolt::Skelda {

class SmoothCamera2D : public engine::Component {
public:
    float speed = 5.0f;
    engine::Vec3 velocity{1.0f, 1.0f, 1.0f};
    // Held by handle: a camera told to follow an object that goes stays where it is.
    engine::ObjectHandle target;
    float y = 0.0f;
    float z = 0.0f;
    engine::SceneObject* BGSprite = nullptr;
    engine::Camera* cam = nullptr;

    void OnCreate() override;
    void OnFrame() override;
};

}  // namespace Marvolt::Skelda
