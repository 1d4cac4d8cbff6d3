// What a renderer reads: plain data that game code sets. Nothing here draws, so headless runs
// need no renderer and tests can look at the same values a player would see.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

// A picture read back from the screen: rows from the top, four bytes (RGBA) per pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    bool Empty() const { return width <= 0 || height <= 0; }
};

// The picture as the bytes of a PNG file; empty when it is empty or its pixels do not match
// its size.
std::vector<uint8_t> EncodePng(const Picture& picture);

// Built-in meshes, in their object's local units: a unit cube, a sphere of diameter 1, a
// 10 x 10 plane facing +y, a road strip 1 wide and 1 long from the origin along +y facing -z
// (the road lies turned a quarter about x), a gem, a key and a bolt about 1 high, and the
// landing ring, made for a scale of (4, 4, 0.3): so scaled it is a flat ring 1.9 across.
// Tile: a unit box whose top edges are bevelled, so that they catch the light as a rim.
enum class Mesh : uint8_t { Cube, Sphere, Plane, RoadSegment, Gem, Key, Bolt, Ring, Tile };

struct Material {
    Color baseColor;
    Color emission{0.0f, 0.0f, 0.0f, 1.0f};
    float opacity = 1.0f;
};

class MeshRenderer : public Component {
public:
    Mesh mesh = Mesh::Cube;
    Material material;
};

// A world-space picture such as a level's background.
class SpriteRenderer : public Component {
public:
    std::string sprite;  // resource path
    Color color;
    Vec2 size{1.0f, 1.0f};  // world units
};

// A burst of particles; the renderer draws it from its playback time.
class ParticleEffect : public Component {
public:
    float duration = 1.0f;
    int burstCount = 30;
    float startSpeed = 5.0f;
    float startSize = 0.3f;
    float lifetime = 1.0f;
    Color startColor;
    // Drawing only: the soft picture each particle is drawn as (a plain square without one),
    // and the object the burst is drawn about (its own place without one; it must outlive the
    // effect's drawing).
    std::string sprite;
    const SceneObject* drawnAbout = nullptr;

    // Restarts the effect from time 0.
    void Play();
    void Stop();
    bool IsPlaying() const;
    // Scaled seconds since the last Play, or 0 when stopped.
    float PlaybackTime() const;
    int PlayCount() const { return playCount_; }

private:
    bool playing_ = false;
    double startedAt_ = 0.0;
    int playCount_ = 0;
};

// Boolean parameters that drive a named canned animation.
class Animator : public Component {
public:
    std::string animation;

    void SetBool(const std::string& name, bool value) { bools_[name] = value; }
    // False for a parameter never set.
    bool GetBool(const std::string& name) const;
    const std::map<std::string, bool>& Bools() const { return bools_; }

private:
    std::map<std::string, bool> bools_;
};

enum class LightKind : uint8_t { Directional, Point };

// Shines along its object's +z (directional) or from its position (point).
class Light : public Component {
public:
    LightKind kind = LightKind::Directional;
    Color color;
    float intensity = 1.0f;
    float range = 10.0f;
};

// Scene-wide look, reset by every scene load.
struct SceneLook {
    Color sky{0.2f, 0.3f, 0.5f, 1.0f};
    Color ambient{0.4f, 0.4f, 0.4f, 1.0f};
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogStart = 20.0f;
    float fogEnd = 120.0f;
    // Drawing only: the eye is drawn this far from the camera (a shake), and with this many
    // degrees more field of view (a sense of speed); nothing reads them back.
    Vec3 eyeShake;
    float fieldOfViewKick = 0.0f;
};

}  // namespace engine
