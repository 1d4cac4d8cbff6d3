// The frame as a renderer draws it, built by the engine (Engine::PrepareDraw) from the scene, the
// UI and the services' screens, so that a renderer reads this list and never the scene graph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/ui.h"
#include "platform/visual.h"

namespace engine {

// How a text run is drawn: its face, a dark rim (alpha > 0) with a soft drop shadow, and whether
// lines wider than the box break between words.
struct TextStyle {
    bool bold = false;
    Color outline{0.0f, 0.0f, 0.0f, 0.0f};
    bool wrap = false;
    bool operator==(const TextStyle&) const = default;
};

// How wide text is set, for screens that fit their boxes to their words; the renderer's font
// answers. Measuring never changes what is drawn.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    virtual float LineWidth(std::string_view line, float pixelSize, bool bold) const = 0;
    virtual float LineHeight(float pixelSize) const = 0;
    // A line broken between words into lines no wider than `width` (a word wider stays whole).
    virtual void Wrap(std::string_view line, float pixelSize, bool bold, float width,
                      std::vector<std::string_view>& out) const = 0;
};

// Characters held by the list: a picture's resource path or a text run's text.
struct DrawChars {
    uint32_t first = 0, size = 0;
    bool operator==(const DrawChars&) const = default;
};

// The camera the scene is drawn through: its lens (the field of view with its kick, clamped),
// the eye it is drawn from (shaken) and where it stands (not shaken).
struct DrawCamera {
    bool present = false;
    Color background;
    float fieldOfView = 60.0f;  // degrees
    float nearClip = 0.3f, farClip = 1000.0f;
    Vec3 eye, position;
    Quat rotation;
    bool operator==(const DrawCamera&) const = default;
};

struct DrawLighting {
    Vec3 direction;
    Color color;
    Color ambient;
    bool fog = false;
    float fogStart = 0.0f, fogEnd = 0.0f;
    Color fogColor;
    bool operator==(const DrawLighting&) const = default;
};

// A visible mesh with its world pose; `alpha` is its material's opacity, above 0.
struct DrawMesh {
    Mesh mesh = Mesh::Cube;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    Color base, emission;
    float alpha = 1.0f;
    bool operator==(const DrawMesh&) const = default;
};

// A square facing the camera: `half` its half extents along the camera's right and up. With
// its picture it is tinted by `color`; without one, plain from `plain` below to `color` above.
// A sprite (`worldSize` above 0) may be drawn from its picture's full size alone when it shows
// at least that big.
struct DrawBillboard {
    Vec3 center;
    Vec2 half;
    Color color, plain;
    DrawChars picture;
    Vec2 worldSize;
    bool operator==(const DrawBillboard&) const = default;
};

// One flat shape in screen pixels from the bottom-left: a rectangle or a rounded one fading
// from `color` below to `top` above, a picture tinted by `color` (part of it, `crop` in
// fractions from its top-left; without the picture a plain rectangle, or a grey control of
// `scale` pixels per canvas unit), or a text run of `size` pixels.
struct DrawShape {
    enum class Kind : uint8_t { Rectangle, Rounded, Picture, Text };
    Kind kind = Kind::Rectangle;
    Rect rect;
    Color color, top;
    float radius = 0.0f;
    float size = 0.0f;
    Rect crop{0.0f, 0.0f, 1.0f, 1.0f};
    DrawChars chars;
    TextAlign align = TextAlign::Left;
    TextStyle style;
    bool plainControl = false;
    bool operator==(const DrawShape&) const = default;
};

// Shapes drawn together, in order: one layer a canvas, and one for the services' screens.
struct DrawLayer {
    size_t first = 0, count = 0;
    bool operator==(const DrawLayer&) const = default;
};

class DrawList {
public:
    void Clear();

    int screenWidth = 1, screenHeight = 1;  // the flat layers' pixels
    DrawCamera camera;
    Color clear;  // the camera's background, or the scene's sky without one
    DrawLighting lighting;

    const std::vector<DrawMesh>& Meshes() const { return meshes_; }
    const std::vector<DrawBillboard>& Billboards() const { return billboards_; }
    const std::vector<DrawShape>& Shapes() const { return shapes_; }
    const std::vector<DrawLayer>& Layers() const { return layers_; }
    std::string_view Chars(DrawChars chars) const {
        return std::string_view(chars_).substr(chars.first, chars.size);
    }

    void Add(const DrawMesh& mesh) { meshes_.push_back(mesh); }
    void Add(const DrawBillboard& billboard) { billboards_.push_back(billboard); }
    DrawChars Keep(std::string_view chars);

    // Shapes from here on go into a new layer.
    void BeginLayer();
    void Rectangle(Rect r, Color bottom, Color top);
    void Rectangle(Rect r, Color color) { Rectangle(r, color, color); }
    void Rounded(Rect r, float radius, Color bottom, Color top);
    void Rounded(Rect r, float radius, Color color) { Rounded(r, radius, color, color); }
    void Disc(Vec2 centre, float radius, Color color) {
        Rounded({centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius}, radius,
                color);
    }
    void Picture(const DrawShape& picture);
    void Text(std::string_view text, float pixelSize, Rect box, TextAlign align, Color color,
              const TextStyle& style = {});

    bool operator==(const DrawList&) const = default;
    // How many leading layers draw here exactly as in `other`, over the same scene at the same
    // screen size; -1 when the scene under them differs. Texts and pictures compare by their
    // characters, wherever the lists keep them.
    int SameLeadingLayers(const DrawList& other) const;
    // How many leading shapes of layer `layer` draw here exactly as in `other`'s (0 when either
    // has no such layer); the scene is not compared.
    int SameLeadingShapes(const DrawList& other, size_t layer) const;

private:
    bool SameScene(const DrawList& other) const;
    bool SameLayer(const DrawList& other, size_t layer) const;

    void AddShape(const DrawShape& shape);

    std::vector<DrawMesh> meshes_;
    std::vector<DrawBillboard> billboards_;
    std::vector<DrawShape> shapes_;
    std::vector<DrawLayer> layers_;
    std::string chars_;
};

}  // namespace engine
