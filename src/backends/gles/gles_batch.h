// Coloured and glyph quads gathered on the CPU and drawn with one buffer upload and one call:
// the UI, the services' screens, sprites and particles all go through it.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "backends/gles/gles_font.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace engine::gles {

// u < 0 marks a solid vertex; otherwise u, v address the font atlas's coverage.
struct FlatVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
};

class QuadBatch {
public:
    const std::vector<FlatVertex>& Vertices() const { return vertices_; }
    bool Empty() const { return vertices_.empty(); }
    void Clear() { vertices_.clear(); }

    // Four corners in order around the quad, each with its colour.
    void Quad(const Vec3 (&corner)[4], const Color (&color)[4]) {
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i : order) {
            const Vec3 p = corner[i];
            const Color c = color[i];
            vertices_.push_back({p.x, p.y, p.z, -1.0f, -1.0f, c.r, c.g, c.b, c.a});
        }
    }
    // A screen rectangle, `bottom` colour below fading to `top` above.
    void Rectangle(Rect r, Color bottom, Color top) {
        if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
        const float x1 = r.x + r.width, y1 = r.y + r.height;
        Quad({{r.x, r.y, 0}, {x1, r.y, 0}, {x1, y1, 0}, {r.x, y1, 0}}, {bottom, bottom, top, top});
    }
    void Rectangle(Rect r, Color color) { Rectangle(r, color, color); }
    // A rectangle with its corners cut by `radius`: reads as rounded at phone sizes.
    void Rounded(Rect r, float radius, Color color) {
        radius = std::min(radius, std::min(r.width, r.height) * 0.5f);
        Rectangle({r.x, r.y + radius, r.width, r.height - 2.0f * radius}, color);
        Rectangle({r.x + radius, r.y, r.width - 2.0f * radius, radius}, color);
        Rectangle({r.x + radius, r.y + r.height - radius, r.width - 2.0f * radius, radius}, color);
    }
    void Glyph(const GlyphQuad& g, Color c) {
        const FlatVertex corners[4] = {{g.x0, g.y0, 0, g.u0, g.v0, c.r, c.g, c.b, c.a},
                                       {g.x1, g.y0, 0, g.u1, g.v0, c.r, c.g, c.b, c.a},
                                       {g.x1, g.y1, 0, g.u1, g.v1, c.r, c.g, c.b, c.a},
                                       {g.x0, g.y1, 0, g.u0, g.v1, c.r, c.g, c.b, c.a}};
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i : order) vertices_.push_back(corners[i]);
    }
    void Text(const Font& font, std::string_view text, float pixelSize, Rect box, TextAlign align,
              Color color) {
        for (const GlyphQuad& g : font.Layout(text, pixelSize, box, align)) Glyph(g, color);
    }

private:
    std::vector<FlatVertex> vertices_;
};

}  // namespace engine::gles
