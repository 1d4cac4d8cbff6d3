// Procedural meshes: boxes, a UV sphere, a cut gem, a key, a zig-zag bolt and the landing ring.
#include "backends/gles/gles_meshes.h"

#include <cmath>
#include <initializer_list>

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

// A ring of four quads between two rectangles (half sizes `a` at height ya, `b` at yb).
void Band(Builder& b, Vec2 a, float ya, Vec2 c, float yc) {
    const Vec3 lo[4] = {{-a.x, ya, -a.y}, {a.x, ya, -a.y}, {a.x, ya, a.y}, {-a.x, ya, a.y}};
    const Vec3 hi[4] = {{-c.x, yc, -c.y}, {c.x, yc, -c.y}, {c.x, yc, c.y}, {-c.x, yc, c.y}};
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        b.Quad(lo[i], lo[j], hi[j], hi[i]);
    }
}

// The tile in the unit box's units (its scene scale makes it 2 x 0.4 x 2): a top inset by its
// bevels, which catch the light as a rim, the bevels down to the full width, the sides and the
// bottom.
MeshData Tile() {
    Builder b;
    const float bevel = 0.07f, drop = 0.3f;
    const Vec2 full{0.5f, 0.5f}, inset{0.5f - bevel, 0.5f - bevel};
    b.Quad({-inset.x, 0.5f, -inset.y}, {inset.x, 0.5f, -inset.y}, {inset.x, 0.5f, inset.y},
           {-inset.x, 0.5f, inset.y});
    Band(b, full, 0.5f - drop, inset, 0.5f);
    Band(b, full, -0.5f, full, 0.5f - drop);
    b.Quad({-full.x, -0.5f, -full.y}, {full.x, -0.5f, -full.y}, {full.x, -0.5f, full.y},
           {-full.x, -0.5f, full.y});
    return b.data;
}

MeshData Sphere() {
    Builder b;
    b.data.turnToEye = false;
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
// and its face looks along local -z, which is up in the world. A unit strip: the scene gives
// its width and length by the object's scale.
MeshData RoadStrip() {
    // In rows, so the fog (worked out at the vertices) fades along the road as it does per pixel.
    constexpr int kRows = 48;
    Builder b;
    const Vec3 up{0, 0, -1};
    for (int i = 0; i <= kRows; ++i) {
        const float y = static_cast<float>(i) / kRows;
        b.Vertex({-0.5f, y, 0}, up);
        b.Vertex({0.5f, y, 0}, up);
    }
    for (int i = 0; i < kRows; ++i) {
        const auto a = static_cast<uint16_t>(2 * i);
        b.Indices(a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3));
        b.Indices(a, static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 2));
    }
    return b.data;
}

// A cut gem: an eight-sided table, a crown down to the girdle and a pavilion to the point.
MeshData Gem() {
    Builder b;
    const int sides = 8;
    const Vec3 tableCentre{0, 0.32f, 0}, point{0, -0.5f, 0};
    auto ring = [](int i, float radius, float y) {
        const float a = 2.0f * kPi * static_cast<float>(i) / 8.0f;
        return Vec3{radius * std::cos(a), y, radius * std::sin(a)};
    };
    for (int i = 0; i < sides; ++i) {
        const Vec3 t0 = ring(i, 0.24f, 0.32f), t1 = ring(i + 1, 0.24f, 0.32f);
        const Vec3 g0 = ring(i, 0.46f, 0.1f), g1 = ring(i + 1, 0.46f, 0.1f);
        b.Triangle(tableCentre, t1, t0);
        b.Quad(t0, t1, g1, g0);
        b.Triangle(g0, g1, point);
    }
    return b.data;
}

// A key standing up: a square bow, the shaft and two teeth.
MeshData Key() {
    Builder b;
    b.Box({0, 0.36f, 0}, {0.2f, 0.05f, 0.07f});  // the bow's four sides
    b.Box({0, 0.06f, 0}, {0.2f, 0.05f, 0.07f});
    b.Box({-0.15f, 0.21f, 0}, {0.05f, 0.1f, 0.07f});
    b.Box({0.15f, 0.21f, 0}, {0.05f, 0.1f, 0.07f});
    b.Box({0, -0.22f, 0}, {0.055f, 0.24f, 0.06f});    // the shaft
    b.Box({0.1f, -0.4f, 0}, {0.07f, 0.045f, 0.06f});  // two teeth
    b.Box({0.1f, -0.26f, 0}, {0.07f, 0.045f, 0.06f});
    return b.data;
}

// A flat convex outline in x and y, given in order around it, made `depth` thick along z.
void Slab(Builder& b, std::initializer_list<Vec2> outline, float depth) {
    std::vector<Vec2> p(outline);
    const float h = depth * 0.5f;
    for (size_t i = 1; i + 1 < p.size(); ++i) {
        b.Triangle({p[0].x, p[0].y, h}, {p[i].x, p[i].y, h}, {p[i + 1].x, p[i + 1].y, h});
        b.Triangle({p[0].x, p[0].y, -h}, {p[i + 1].x, p[i + 1].y, -h}, {p[i].x, p[i].y, -h});
    }
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 u = p[i], v = p[(i + 1) % p.size()];
        b.Quad({u.x, u.y, h}, {v.x, v.y, h}, {v.x, v.y, -h}, {u.x, u.y, -h});
    }
}

// A lightning bolt: a slanted bar from the top right, a jog, and a point at the bottom left.
MeshData Bolt() {
    Builder b;
    Slab(b, {{0.04f, 0.5f}, {0.3f, 0.5f}, {0.08f, 0.02f}, {-0.2f, 0.02f}}, 0.16f);
    Slab(b, {{-0.08f, 0.12f}, {0.24f, 0.12f}, {-0.16f, -0.55f}}, 0.16f);
    return b.data;
}

// The landing ring, drawn at the scale its effect grows to, (4, 4, 0.3): the mesh is that
// scale's inverse of a flat ring 1.9 across, so the scaled ring is round and fits the tile.
// Normals take the scale forwards, which the renderer's inverse scale undoes.
MeshData Ring() {
    Builder b;
    b.data.turnToEye = false;
    const Vec3 grown{4.0f, 4.0f, 0.3f};
    const int around = 40, tube = 6;
    const float major = 0.92f, across = 0.07f, high = 0.04f;
    for (int i = 0; i <= around; ++i) {
        const float u = 2.0f * kPi * static_cast<float>(i) / around;
        const Vec3 out{std::cos(u), 0, std::sin(u)};
        for (int j = 0; j <= tube; ++j) {
            const float v = 2.0f * kPi * static_cast<float>(j) / tube;
            const Vec3 p = out * (major + across * std::cos(v)) + Vec3{0, high * std::sin(v), 0};
            const Vec3 n = out * (std::cos(v) / across) + Vec3{0, std::sin(v) / high, 0};
            b.Vertex({p.x / grown.x, p.y / grown.y, p.z / grown.z},
                     Normalized({n.x * grown.x, n.y * grown.y, n.z * grown.z}));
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
        case Mesh::Tile:
            return Tile();
        case Mesh::Cube:
            break;
    }
    Builder b;
    b.Box({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    return b.data;
}

}  // namespace engine::gles
