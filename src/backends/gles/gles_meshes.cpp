// Procedural meshes: boxes, a UV sphere, an octahedron, a zig-zag bolt and a flat torus.
#include "backends/gles/gles_meshes.h"

#include <cmath>

namespace engine::gles {
namespace {

class Builder {
public:
    MeshData data;

    uint16_t Vertex(Vec3 p, Vec3 n) {
        const uint16_t index = static_cast<uint16_t>(data.VertexCount());
        data.vertices.insert(data.vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        return index;
    }
    void Triangle(Vec3 a, Vec3 b, Vec3 c) {
        const Vec3 n = Normalized(Cross(b - a, c - a));
        Indices(Vertex(a, n), Vertex(b, n), Vertex(c, n));
    }
    void Indices(uint16_t a, uint16_t b, uint16_t c) {
        data.indices.insert(data.indices.end(), {a, b, c});
    }
    // A flat quad, corners in order around it.
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // A box turned by `rotation` about its centre.
    void Box(Vec3 center, Vec3 half, Quat rotation = {}) {
        auto corner = [&](float sx, float sy, float sz) {
            return center + rotation.Rotate({half.x * sx, half.y * sy, half.z * sz});
        };
        const float s[2] = {-1.0f, 1.0f};
        for (int axis = 0; axis < 3; ++axis) {
            for (float side : s) {
                Vec3 q[4];
                const float u[4] = {-1, 1, 1, -1};
                const float v[4] = {-1, -1, 1, 1};
                for (int i = 0; i < 4; ++i) {
                    // The face's two free coordinates run around it; winding does not matter
                    // (no culling, and the shader turns every normal towards the eye).
                    float c[3];
                    c[axis] = side;
                    c[(axis + 1) % 3] = u[i];
                    c[(axis + 2) % 3] = v[i] * side;
                    q[i] = corner(c[0], c[1], c[2]);
                }
                Quad(q[0], q[1], q[2], q[3]);
            }
        }
    }
};

MeshData Sphere() {
    Builder b;
    const int stacks = 12, slices = 20;
    for (int i = 0; i <= stacks; ++i) {
        const float phi = kPi * static_cast<float>(i) / stacks;
        for (int j = 0; j <= slices; ++j) {
            const float theta = 2.0f * kPi * static_cast<float>(j) / slices;
            const Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi),
                         std::sin(phi) * std::sin(theta)};
            b.Vertex(n * 0.5f, n);
        }
    }
    for (int i = 0; i < stacks; ++i) {
        for (int j = 0; j < slices; ++j) {
            const auto a = static_cast<uint16_t>(i * (slices + 1) + j);
            const auto c = static_cast<uint16_t>(a + slices + 1);
            b.Indices(a, c, static_cast<uint16_t>(a + 1));
            b.Indices(static_cast<uint16_t>(a + 1), c, static_cast<uint16_t>(c + 1));
        }
    }
    return b.data;
}

MeshData FlatQuad(float x0, float x1, float z0, float z1) {
    Builder b;
    const Vec3 up{0, 1, 0};
    const uint16_t a = b.Vertex({x0, 0, z0}, up), c = b.Vertex({x1, 0, z0}, up);
    const uint16_t d = b.Vertex({x1, 0, z1}, up), e = b.Vertex({x0, 0, z1}, up);
    b.Indices(a, c, d);
    b.Indices(a, d, e);
    return b.data;
}

// A road segment lies rotated a quarter turn about x, so its length runs along its local +y
// (one segment spacing, 81) and its face looks along local -z, which is up in the world.
MeshData RoadStrip() {
    Builder b;
    const Vec3 up{0, 0, -1};
    const uint16_t a = b.Vertex({-6.0f, 0, 0}, up), c = b.Vertex({6.0f, 0, 0}, up);
    const uint16_t d = b.Vertex({6.0f, 81.0f, 0}, up), e = b.Vertex({-6.0f, 81.0f, 0}, up);
    b.Indices(a, c, d);
    b.Indices(a, d, e);
    return b.data;
}

MeshData Gem() {
    Builder b;
    const Vec3 top{0, 0.5f, 0}, bottom{0, -0.5f, 0};
    const Vec3 ring[4] = {{0.35f, 0, 0}, {0, 0, 0.35f}, {-0.35f, 0, 0}, {0, 0, -0.35f}};
    for (int i = 0; i < 4; ++i) {
        b.Triangle(top, ring[(i + 1) % 4], ring[i]);
        b.Triangle(bottom, ring[i], ring[(i + 1) % 4]);
    }
    return b.data;
}

MeshData Key() {
    Builder b;
    b.Box({0, 0.25f, 0}, {0.2f, 0.15f, 0.06f});       // the bow
    b.Box({0, -0.1f, 0}, {0.05f, 0.3f, 0.05f});       // the shaft
    b.Box({0.09f, -0.3f, 0}, {0.06f, 0.04f, 0.05f});  // two teeth
    b.Box({0.09f, -0.18f, 0}, {0.06f, 0.04f, 0.05f});
    return b.data;
}

MeshData Bolt() {
    Builder b;
    const Quat tilt = Quat::AxisAngle({0, 0, 1}, -25.0f);
    b.Box({0.05f, 0.25f, 0}, {0.07f, 0.25f, 0.06f}, tilt);
    b.Box({0, 0, 0}, {0.18f, 0.05f, 0.06f});
    b.Box({-0.05f, -0.25f, 0}, {0.07f, 0.25f, 0.06f}, tilt);
    return b.data;
}

MeshData Ring() {
    Builder b;
    const int around = 32, tube = 8;
    const float major = 0.45f, minor = 0.05f;
    for (int i = 0; i <= around; ++i) {
        const float u = 2.0f * kPi * static_cast<float>(i) / around;
        const Vec3 out{std::cos(u), 0, std::sin(u)};
        for (int j = 0; j <= tube; ++j) {
            const float v = 2.0f * kPi * static_cast<float>(j) / tube;
            const Vec3 n = out * std::cos(v) + Vec3{0, std::sin(v), 0};
            b.Vertex(out * major + n * minor, n);
        }
    }
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < tube; ++j) {
            const auto a = static_cast<uint16_t>(i * (tube + 1) + j);
            const auto c = static_cast<uint16_t>(a + tube + 1);
            b.Indices(a, c, static_cast<uint16_t>(a + 1));
            b.Indices(static_cast<uint16_t>(a + 1), c, static_cast<uint16_t>(c + 1));
        }
    }
    return b.data;
}

}  // namespace

MeshData BuildMesh(Mesh kind) {
    switch (kind) {
        case Mesh::Sphere:
            return Sphere();
        case Mesh::Plane:
            return FlatQuad(-5.0f, 5.0f, -5.0f, 5.0f);
        case Mesh::RoadSegment:
            return RoadStrip();
        case Mesh::Gem:
            return Gem();
        case Mesh::Key:
            return Key();
        case Mesh::Bolt:
            return Bolt();
        case Mesh::Ring:
            return Ring();
        case Mesh::Cube:
            break;
    }
    Builder b;
    b.Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    return b.data;
}

}  // namespace engine::gles
