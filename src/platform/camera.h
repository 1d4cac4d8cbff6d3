// A perspective camera on its scene object: it looks along the object's local +z with +y up.
// Viewport space: x and y from 0 (left, bottom) to 1 (right, top), z the depth along the view
// direction. WorldToViewportPoint and ViewportToWorldPoint undo each other.
#pragma once

#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

class Camera : public Component {
public:
    // Vertical field of view, degrees.
    float fieldOfView = 60.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color background{0.0f, 0.0f, 0.0f, 1.0f};

    // Width over height of the screen the camera draws to.
    float Aspect() const;
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;

    // The pose and lens in double as last worked out, kept while the object's transform and
    // the field of view stay as they were.
    struct View {
        double position[3];
        double axis[3];  // rotation as a normalised quaternion: vector part and scalar part
        double w;
        double tanHalf;
    };

private:
    const View& CurrentView() const;

    mutable View view_{};
    mutable uint64_t poseAt_ = 0;  // the transform version view_'s pose was worked out at
    mutable float lensFieldOfView_ = 0.0f;
    mutable bool lensKnown_ = false;
};

}  // namespace engine
