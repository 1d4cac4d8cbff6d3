// Building the tile and road segment templates.
#include "scenes/prefabs.h"

#include <cmath>

#include "platform/physics.h"
#include "platform/visual.h"
#include "run/main_way_script.h"
#include "run/platform.h"

namespace scenes {
namespace {

constexpr engine::Vec3 kTileSize{2.0f, 0.4f, 2.0f};
constexpr float kPickupHeight = 1.2f;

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

void BuildTile(engine::SceneObject& root, const LevelTheme& theme) {
    root.SetTag("Plateform");
    auto& tile = root.AddComponent<Marvolt::Skelda::Platform>();
    engine::SceneObject& cube =
        Part(root, "cube", engine::Mesh::Cube, theme.tile, {0.0f, 0.0f, 0.0f}, kTileSize);
    cube.GetComponent<engine::MeshRenderer>()->material.emission = theme.tileGlow;
    cube.AddComponent<engine::BoxCollider>();
    engine::SceneObject& effect = Part(root, "jumpEffect", engine::Mesh::Ring, theme.tileGlow,
                                       {0.0f, 0.25f, 0.0f}, {0.0f, 0.0f, 0.0f});
    effect.SetActive(false);
    const engine::Vec3 lift{0.0f, kPickupHeight, 0.0f};
    const engine::Vec3 small{0.5f, 0.5f, 0.5f};
    engine::SceneObject& gem =
        Part(root, "diamond", engine::Mesh::Gem, {0.3f, 0.9f, 1.0f, 1.0f}, lift, small);
    engine::SceneObject& bolt =
        Part(root, "JumpPower", engine::Mesh::Bolt, {1.0f, 0.85f, 0.1f, 1.0f}, lift, small);
    engine::SceneObject& key =
        Part(root, "key", engine::Mesh::Key, {1.0f, 0.75f, 0.2f, 1.0f}, lift, small);
    tile.cube = &cube;
    tile.jumpEffect = &effect;
    tile.diamond = &gem;
    tile.JumpPower = &bolt;
    tile.key = &key;
}

engine::Vec3 Abs(engine::Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

void BuildRoad(engine::SceneObject& root, const LevelTheme& theme) {
    auto& mesh = root.AddComponent<engine::MeshRenderer>();
    mesh.mesh = engine::Mesh::RoadSegment;
    mesh.material.baseColor = theme.road;
    // The segment lies rotated; its trigger is laid out in world terms, tall and wide enough
    // for every hop of the ball, 10 along: the ball passes it before the camera is 15 past
    // the segment and removes it.
    auto& trigger = root.AddComponent<engine::BoxCollider>();
    trigger.isTrigger = true;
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

engine::Prefab RoadPrefab(const LevelTheme& theme) {
    engine::Prefab prefab;
    prefab.name = "Way";
    prefab.build = [theme](engine::SceneObject& root) { BuildRoad(root, theme); };
    return prefab;
}

}  // namespace scenes
