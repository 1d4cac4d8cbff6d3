// Coloured, glyph and picture quads gathered on the CPU and drawn with one buffer upload and one
// call per texture run: the UI, the services' screens, sprites and particles all go through it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/gles/gles_font.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace engine::gles {

// u < 0 marks a solid vertex; otherwise u, v address the run's texture. A glyph is cut from
// the font's distance field at `edge`, its rim spread over `soft` of the field either side.
struct FlatVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
    float edge = Font::kEdge, soft = 0.0f;
};

// Consecutive vertices drawn with one texture: 0 is the font atlas, any other a picture.
// Solid quads sample nothing, so they join whichever run is open.
struct TextureRun {
    unsigned texture = 0;
    size_t first = 0, count = 0;
    // Drawn at least at its picture's own size, so sampled from the full-size picture alone:
    // the same pixels for less work.
    bool fullSize = false;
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
    void Sprite(const Vec3 (&corner)[4], const Color (&color)[4], unsigned texture,
                bool fullSize = false) {
        const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        Corners(corner, color, uv, RunOf(texture, fullSize));
    }
    void Sprite(Rect r, Color tint, unsigned texture, bool fullSize = false) {
        if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
        const float x1 = r.x + r.width, y1 = r.y + r.height;
        Sprite({{r.x, r.y, 0}, {x1, r.y, 0}, {x1, y1, 0}, {r.x, y1, 0}}, {tint, tint, tint, tint},
               texture, fullSize);
    }
    // Part of a picture, `crop` in fractions of it from its top-left.
    void Sprite(Rect r, Color tint, unsigned texture, Rect crop, bool fullSize = false) {
        if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
        const float x1 = r.x + r.width, y1 = r.y + r.height;
        const float u0 = crop.x, u1 = crop.x + crop.width, v0 = crop.y, v1 = crop.y + crop.height;
        const float uv[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
        const Vec3 corner[4] = {{r.x, r.y, 0}, {x1, r.y, 0}, {x1, y1, 0}, {r.x, y1, 0}};
        Corners(corner, {tint, tint, tint, tint}, uv, RunOf(texture, fullSize));
    }
    // A screen rectangle, `bottom` colour below fading to `top` above.
    void Rectangle(Rect r, Color bottom, Color top) {
        if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
        const float x1 = r.x + r.width, y1 = r.y + r.height;
        Quad({{r.x, r.y, 0}, {x1, r.y, 0}, {x1, y1, 0}, {r.x, y1, 0}}, {bottom, bottom, top, top});
    }
    void Rectangle(Rect r, Color color) { Rectangle(r, color, color); }
    // A rectangle with round corners of `radius` (arcs fine enough to look smooth at that
    // size), `bottom` colour below fading to `top` above.
    void Rounded(Rect r, float radius, Color bottom, Color top) {
        if (!(r.width > 0.0f) || !(r.height > 0.0f)) return;
        radius = std::clamp(radius, 0.0f, std::min(r.width, r.height) * 0.5f);
        auto at = [&](float x, float y) {
            const float k = std::clamp((y - r.y) / r.height, 0.0f, 1.0f);
            return std::pair<Vec3, Color>{{x, y, 0.0f}, Mix(bottom, top, k)};
        };
        const float x1 = r.x + r.width, y1 = r.y + r.height;
        // The middle band and the two short bands between the corners.
        Band(at, r.x, r.y + radius, x1, y1 - radius);
        Band(at, r.x + radius, r.y, x1 - radius, r.y + radius);
        Band(at, r.x + radius, y1 - radius, x1 - radius, y1);
        const int steps = std::clamp(static_cast<int>(std::ceil(radius * 0.5f)), 2, 16);
        const Vec2 centres[4] = {{x1 - radius, y1 - radius},
                                 {r.x + radius, y1 - radius},
                                 {r.x + radius, r.y + radius},
                                 {x1 - radius, r.y + radius}};
        // The outline anticlockwise from the right edge's top, each point with its outward
        // direction; the fans fill the corners and a pixel-wide fringe fading out smooths every
        // edge (the UI is drawn without multisampling).
        Vec2 first{}, firstOut{}, last{}, lastOut{};
        for (int corner = 0; corner < 4; ++corner) {
            const Vec2 c = centres[corner];
            for (int i = 0; i <= steps; ++i) {
                const float a =
                    kQuarter * (static_cast<float>(corner) + static_cast<float>(i) / steps);
                const Vec2 out{std::cos(a), std::sin(a)};
                const Vec2 p = c + out * radius;
                if (corner == 0 && i == 0) {
                    first = p;
                    firstOut = out;
                } else {
                    if (i > 0) Triangle(at(c.x, c.y), at(last.x, last.y), at(p.x, p.y));
                    Fringe(at, last, lastOut, p, out);
                }
                last = p;
                lastOut = out;
            }
        }
        Fringe(at, last, lastOut, first, firstOut);
    }
    void Rounded(Rect r, float radius, Color color) { Rounded(r, radius, color, color); }
    // A circle of `radius` about `centre`.
    void Disc(Vec2 centre, float radius, Color color) {
        Rounded({centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius}, radius,
                color);
    }
    // A glyph cut from the field at `edge`, its rim spread over `soft`; moved by `shift` pixels.
    void Glyph(const GlyphQuad& g, Color c, float edge, float soft, Vec2 shift = {}) {
        const float x0 = g.x0 + shift.x, x1 = g.x1 + shift.x;
        const float y0 = g.y0 + shift.y, y1 = g.y1 + shift.y;
        const Vec3 corner[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
        const float uv[4][2] = {{g.u0, g.v0}, {g.u1, g.v0}, {g.u1, g.v1}, {g.u0, g.v1}};
        Corners(corner, {c, c, c, c}, uv, RunOf(0), edge, soft);
    }
    void Text(const Font& font, std::string_view text, float pixelSize, Rect box, TextAlign align,
              Color color, const TextStyle& style = {}) {
        const std::vector<GlyphQuad> glyphs =
            font.Layout(text, pixelSize, box, align, style.bold, style.wrap);
        // About half a pixel of field either side: an edge a pixel wide at any size.
        const float sharp = std::min(0.45f, Font::FieldPerPixel(pixelSize) * 0.6f);
        if (style.outline.a > 0.0f) {
            // Shadow under every glyph, then every rim, so no rim covers a neighbour's face.
            const float rim = std::clamp(pixelSize * 0.06f, 1.5f, 6.0f);
            const float cut = Font::kEdge - font.EdgeShift(rim, pixelSize);
            const Color shadow{style.outline.r, style.outline.g, style.outline.b,
                               style.outline.a * 0.45f};
            const float drop = std::max(1.0f, pixelSize * 0.05f);
            const float blur = std::min(cut - 0.02f, sharp + font.EdgeShift(rim * 0.8f, pixelSize));
            for (const GlyphQuad& g : glyphs) Glyph(g, shadow, cut, blur, {drop * 0.4f, -drop});
            for (const GlyphQuad& g : glyphs) Glyph(g, style.outline, cut, sharp);
        }
        for (const GlyphQuad& g : glyphs) Glyph(g, color, Font::kEdge, sharp);
    }

private:
    static constexpr float kQuarter = 1.5707963f;

    static Color Mix(Color a, Color b, float k) {
        return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k,
                a.a + (b.a - a.a) * k};
    }
    template <typename At>
    void Band(At& at, float x0, float y0, float x1, float y1) {
        if (!(x1 > x0) || !(y1 > y0)) return;
        const auto a = at(x0, y0), b = at(x1, y0), c = at(x1, y1), d = at(x0, y1);
        Quad({a.first, b.first, c.first, d.first}, {a.second, b.second, c.second, d.second});
    }
    // A pixel-wide strip outside the edge from `a` to `b`, fading from the edge's colour to none.
    template <typename At>
    void Fringe(At& at, Vec2 a, Vec2 aOut, Vec2 b, Vec2 bOut) {
        const Vec2 a1 = a + aOut, b1 = b + bOut;
        const auto pa = at(a.x, a.y), pb = at(b.x, b.y), qa = at(a1.x, a1.y), qb = at(b1.x, b1.y);
        const Color fa{qa.second.r, qa.second.g, qa.second.b, 0.0f};
        const Color fb{qb.second.r, qb.second.g, qb.second.b, 0.0f};
        Quad({pa.first, pb.first, qb.first, qa.first}, {pa.second, pb.second, fb, fa});
    }
    void Triangle(const std::pair<Vec3, Color>& a, const std::pair<Vec3, Color>& b,
                  const std::pair<Vec3, Color>& c) {
        TextureRun& run = Open();
        for (const auto& [p, k] : {a, b, c})
            vertices_.push_back({p.x, p.y, p.z, -1.0f, -1.0f, k.r, k.g, k.b, k.a});
        run.count += 3;
    }
    void Corners(const Vec3 (&corner)[4], const Color (&color)[4], const float (&uv)[4][2],
                 TextureRun& run, float edge = Font::kEdge, float soft = 0.0f) {
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int i : order) {
            const Vec3 p = corner[i];
            const Color c = color[i];
            vertices_.push_back(
                {p.x, p.y, p.z, uv[i][0], uv[i][1], c.r, c.g, c.b, c.a, edge, soft});
        }
        run.count += 6;
    }
    // The open run, whatever its texture; the atlas's if none is open yet.
    TextureRun& Open() { return runs_.empty() ? RunOf(0) : runs_.back(); }
    TextureRun& RunOf(unsigned texture, bool fullSize = false) {
        if (runs_.empty() || runs_.back().texture != texture || runs_.back().fullSize != fullSize)
            runs_.push_back({texture, vertices_.size(), 0, fullSize});
        return runs_.back();
    }

    std::vector<FlatVertex> vertices_;
    std::vector<TextureRun> runs_;
};

}  // namespace engine::gles
