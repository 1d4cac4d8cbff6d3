// The renderer's procedural meshes: one small triangle list per Mesh kind, in the object's
// local units, with per-vertex normals.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/visual.h"

namespace engine::gles {

struct MeshData {
    std::vector<float> vertices;  // x, y, z, nx, ny, nz per vertex
    std::vector<uint16_t> indices;
    // Faceted and flat meshes leave winding open, so their normals are turned towards the eye;
    // smooth closed ones (the sphere, the ring) face outwards already, and turning a normal
    // just past their outline would light its edge.
    bool turnToEye = true;

    size_t VertexCount() const { return vertices.size() / 6; }
};

// The kinds as platform/visual.h describes them, in the object's local units.
MeshData BuildMesh(Mesh kind);

}  // namespace engine::gles
