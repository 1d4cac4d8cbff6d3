// Building the tile and road segment templates.
#include "scenes/prefabs.h"

#include <cmath>

#include "platform/physics.h"
#include "platform/visual.h"
#include "run/main_way_script.h"
#include "run/platform.h"
#include "scenes/level_look.h"

namespace scenes {
namespace {

constexpr engine::Vec3 kTileSize{2.0f, 0.4f, 2.0f};
constexpr float kPickupHeight = 1.2f;
constexpr float kBodyDepth = 0.5f;  // the darker body under a tile

engine::SceneObject& Part(engine::SceneObject& root, const char* name, engine::Mesh mesh,
                          engine::Color color, engine::Vec3 at, engine::Vec3 scale) {
    engine::SceneObject& o = root.CreateChild(name);
    o.SetLocalPosition(at);
    o.SetLocalScale(scale);
    auto& renderer = o.AddComponent<engine::MeshRenderer>();
    renderer.mesh = mesh;
    renderer.material.baseColor = color;
    return o;
}

// A pickup: the object the run shows, hides and reads, and under it, unnamed, the spinning
// drawing. Bright and self-lit so it reads on every theme.
engine::SceneObject& Pickup(engine::SceneObject& root, const char* name, engine::Mesh mesh,
                            engine::Color color, float size) {
    engine::SceneObject& pickup = root.CreateChild(name);
    pickup.SetLocalPosition({0.0f, kPickupHeight, 0.0f});
    engine::SceneObject& drawing = pickup.CreateChild("");
    drawing.SetLocalScale({size, size, size});
    auto& renderer = drawing.AddComponent<engine::MeshRenderer>();
    renderer.mesh = mesh;
    renderer.material.baseColor = color;
    renderer.material.emission = {color.r * 0.35f, color.g * 0.35f, color.b * 0.35f, 1.0f};
    drawing.AddComponent<PickupSpin>();
    return pickup;
}

// Drawing only, unnamed, under the tile's cube (so the tile keeps its own parts as the run and
// the tests know them, and it goes with the cube): a darker body a little narrower, so the tile
// floats with some depth. In the cube's units: its size is kTileSize.
void TileBody(engine::SceneObject& cube, const LevelTheme& theme) {
    const engine::Color t = theme.tile;
    const engine::Color g = theme.tileGlow;
    const float depth = kBodyDepth / kTileSize.y;
    Part(cube, "", engine::Mesh::Cube, {t.r * 0.45f, t.g * 0.45f, t.b * 0.45f, 1.0f},
         {0.0f, -0.5f - depth * 0.5f, 0.0f}, {0.9f, depth, 0.9f})
        .GetComponent<engine::MeshRenderer>()
        ->material.emission = {g.r * 0.15f, g.g * 0.15f, g.b * 0.15f, 1.0f};
}

void BuildTile(engine::SceneObject& root, const LevelTheme& theme) {
    root.SetTag("Plateform");
    auto& tile = root.AddComponent<Marvolt::Skelda::Platform>();
    engine::SceneObject& cube =
        Part(root, "cube", engine::Mesh::Tile, theme.tile, {0.0f, 0.0f, 0.0f}, kTileSize);
    cube.GetComponent<engine::MeshRenderer>()->material.emission = theme.tileGlow;
    cube.AddComponent<engine::BoxCollider>();
    TileBody(cube, theme);
    // The landing ring's mesh is made for the scale its effect grows to: it then fits the tile.
    // It takes the ball's colour, which every theme sets apart from its tiles.
    engine::SceneObject& effect = Part(root, "jumpEffect", engine::Mesh::Ring, theme.ball,
                                       {0.0f, 0.25f, 0.0f}, {0.0f, 0.0f, 0.0f});
    const engine::Color glow{theme.ball.r * 0.5f, theme.ball.g * 0.5f, theme.ball.b * 0.5f, 1.0f};
    effect.GetComponent<engine::MeshRenderer>()->material.emission = glow;
    effect.SetActive(false);
    engine::SceneObject& gem =
        Pickup(root, "diamond", engine::Mesh::Gem, {0.1f, 0.6f, 1.0f, 1.0f}, 1.0f);
    engine::SceneObject& bolt =
        Pickup(root, "JumpPower", engine::Mesh::Bolt, {1.0f, 0.72f, 0.0f, 1.0f}, 1.5f);
    engine::SceneObject& key =
        Pickup(root, "key", engine::Mesh::Key, {1.0f, 0.6f, 0.08f, 1.0f}, 1.4f);
    tile.cube = &cube;
    tile.jumpEffect = &effect;
    tile.diamond = &gem;
    tile.JumpPower = &bolt;
    tile.key = &key;
}

engine::Vec3 Abs(engine::Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

void BuildRoad(engine::SceneObject& root) {
    // The road is not drawn: the tiles float over the place itself, its picture far below.
    // The segment lies rotated; its trigger is laid out in world terms, tall and wide enough
    // for every hop of the ball, 10 along: the ball passes it before the camera is 15 past
    // the segment and removes it.
    auto& trigger = root.AddComponent<engine::BoxCollider>();
    trigger.SetTrigger(true);
    trigger.layer = engine::kIgnoreRaycastLayer;
    trigger.center = root.InverseTransformDirection({0.0f, 4.0f, 10.0f});
    trigger.size = Abs(root.InverseTransformDirection({14.0f, 16.0f, 1.0f}));
    root.AddComponent<MainWayScript>();
}

}  // namespace

engine::Prefab TilePrefab(const LevelTheme& theme) {
    engine::Prefab prefab;
    prefab.name = "Platform";
    prefab.build = [theme](engine::SceneObject& root) { BuildTile(root, theme); };
    return prefab;
}

engine::Prefab RoadPrefab() {
    engine::Prefab prefab;
    prefab.name = "Way";
    prefab.build = [](engine::SceneObject& root) { BuildRoad(root); };
    return prefab;
}

}  // namespace scenes
