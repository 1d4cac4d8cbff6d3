// Column-major 4x4 matrices for the GLES renderer: the camera's view and lens, object poses and
// the screen's orthographic projection.
#pragma once

#include <cmath>

#include "platform/math.h"

namespace engine::gles {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }

    friend Mat4 operator*(const Mat4& a, const Mat4& b) {
        Mat4 r;
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) {
                float sum = 0.0f;
                for (int k = 0; k < 4; ++k) sum += a.At(row, k) * b.At(k, col);
                r.At(row, col) = sum;
            }
        }
        return r;
    }
};

// Translation, rotation and scale in one pose, as an object's world transform.
inline Mat4 Pose(Vec3 position, Quat rotation, Vec3 scale) {
    const Vec3 axes[3] = {rotation.Rotate({1, 0, 0}) * scale.x,
                          rotation.Rotate({0, 1, 0}) * scale.y,
                          rotation.Rotate({0, 0, 1}) * scale.z};
    Mat4 r;
    for (int col = 0; col < 3; ++col) {
        r.At(0, col) = axes[col].x;
        r.At(1, col) = axes[col].y;
        r.At(2, col) = axes[col].z;
    }
    r.At(0, 3) = position.x;
    r.At(1, 3) = position.y;
    r.At(2, 3) = position.z;
    return r;
}

// World to the GL eye space. The game's camera looks along its +z with +y up; GL's eye looks
// along -z, so z is mirrored after undoing the camera's pose.
inline Mat4 View(Vec3 position, Quat rotation) {
    const Quat inv = rotation.Inverse();
    const Vec3 axes[3] = {inv.Rotate({1, 0, 0}), inv.Rotate({0, 1, 0}), inv.Rotate({0, 0, 1})};
    Mat4 r;
    for (int col = 0; col < 3; ++col) {
        r.At(0, col) = axes[col].x;
        r.At(1, col) = axes[col].y;
        r.At(2, col) = -axes[col].z;
    }
    const Vec3 t = inv.Rotate(-position);
    r.At(0, 3) = t.x;
    r.At(1, 3) = t.y;
    r.At(2, 3) = -t.z;
    return r;
}

inline Mat4 Perspective(float fovDegrees, float aspect, float nearClip, float farClip) {
    const float f = 1.0f / std::tan(fovDegrees * kDegToRad * 0.5f);
    Mat4 r;
    r.At(0, 0) = f / aspect;
    r.At(1, 1) = f;
    r.At(2, 2) = (farClip + nearClip) / (nearClip - farClip);
    r.At(2, 3) = 2.0f * farClip * nearClip / (nearClip - farClip);
    r.At(3, 2) = -1.0f;
    r.At(3, 3) = 0.0f;
    return r;
}

// Screen pixels, origin bottom-left, to clip space.
inline Mat4 Ortho(float width, float height) {
    Mat4 r;
    r.At(0, 0) = 2.0f / width;
    r.At(1, 1) = 2.0f / height;
    r.At(2, 2) = -1.0f;
    r.At(0, 3) = -1.0f;
    r.At(1, 3) = -1.0f;
    return r;
}

}  // namespace engine::gles
