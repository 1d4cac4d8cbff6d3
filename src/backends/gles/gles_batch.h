// Coloured, glyph and picture quads gathered on the CPU and drawn with one buffer upload and one
// call per texture run: the UI, the services' screens, sprites and particles all go through it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "backends/gles/gles_font.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace engine::gles {

// u < 0 marks a solid vertex; otherwise u, v address the run's texture.
struct FlatVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
};

// Consecutive vertices drawn with one texture: 0 is the font atlas, any other a picture.
// Solid quads sample nothing, so they join whichever run is open.
struct TextureRun {
    unsigned texture = 0;
    size_t first = 0, count = 0;
};

class QuadBatch {
public:
    const std::vector<FlatVertex>& Vertices() const { return vertices_; }
    const std::vector<TextureRun>& Runs() const { return runs_; }
    bool Empty() const { return vertices_.empty(); }
    void Clear() {
        vertices_.clear();
        runs_.clear();
    }

    // Four corners in order around the quad, each with its colour.
    void Quad(const Vec3 (&corner)[4], const Color (&color)[4]) {
        const float none[4][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
        Corners(corner, color, none, Open());
    }
    // The same quad showing a whole picture: its top edge on corners 2 and 3, tinted per corner.
    void Sprite(const Vec3 (&corner)[4], const Color (&color)[4], unsigned texture) {
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        Corners(corner, color, uv, RunOf(texture));
    }
    void Sprite(Rect r, Color tint, unsigned texture) {
        if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
        const float x1 = r.x + r.width, y1 = r.y + r.height;
        Sprite({{r.x, r.y, 0}, {x1, r.y, 0}, {x1, y1, 0}, {r.x, y1, 0}}, {tint, tint, tint, tint},
               texture);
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
        const Vec3 corner[4] = {{g.x0, g.y0, 0}, {g.x1, g.y0, 0}, {g.x1, g.y1, 0}, {g.x0, g.y1, 0}};
        const float uv[4][2] = {{g.u0, g.v0}, {g.u1, g.v0}, {g.u1, g.v1}, {g.u0, g.v1}};
        Corners(corner, {c, c, c, c}, uv, RunOf(0));
    }
    void Text(const Font& font, std::string_view text, float pixelSize, Rect box, TextAlign align,
              Color color) {
        for (const GlyphQuad& g : font.Layout(text, pixelSize, box, align)) Glyph(g, color);
    }

private:
    void Corners(const Vec3 (&corner)[4], const Color (&color)[4], const float (&uv)[4][2],
                 TextureRun& run) {
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i : order) {
            const Vec3 p = corner[i];
            const Color c = color[i];
            vertices_.push_back({p.x, p.y, p.z, uv[i][0], uv[i][1], c.r, c.g, c.b, c.a});
        }
        run.count += 6;
    }
    // The open run, whatever its texture; the atlas's if none is open yet.
    TextureRun& Open() { return runs_.empty() ? RunOf(0) : runs_.back(); }
    TextureRun& RunOf(unsigned texture) {
        if (runs_.empty() || runs_.back().texture != texture)
            runs_.push_back({texture, vertices_.size(), 0});
        return runs_.back();
    }

    std::vector<FlatVertex> vertices_;
    std::vector<TextureRun> runs_;
};

}  // namespace engine::gles
