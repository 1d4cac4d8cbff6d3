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

    size_t VertexCount() const { return vertices.size() / 6; }
};

// A unit cube, a sphere of diameter 1, a 10 x 10 plane facing +y, a road strip 10 wide and 20
// long from the origin along +z, a gem, a key, a bolt and a flat ring, all about 1 across.
MeshData BuildMesh(Mesh kind);

}  // namespace engine::gles
