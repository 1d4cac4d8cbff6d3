// The UI fonts: ASCII 32..126 of the regular and the bold face baked from TrueType bytes into one
// distance-field atlas, each glyph the first time it is laid out, and text laid out into glyph
// quads at any pixel size.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw_list.h"
#include "platform/ui.h"

namespace engine::gles {

// A glyph on screen: pixel corners (origin bottom-left) and atlas coordinates.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

// Contract:
//  - the atlas holds, per texel, the distance to the glyph's edge: kEdge on the edge, more
//    inside, less outside, falling by kEdge / kPad per texel (so shapes stay sharp at large
//    sizes and an outline is the same glyph cut at a lower value);
//  - without bold bytes (or with bytes that are no font) bold text uses the regular glyphs;
//  - a glyph is baked into the atlas the first time text lays it out (baking all of them costs
//    a start a fifth of a second in a browser); the atlas rows changed since the last
//    TakeChangedRows must be uploaded before the layout's quads are drawn; measuring text
//    bakes nothing, so the atlas fills in the order text is laid out.
class Font : public TextMetrics {
public:
    static constexpr float kEdge = 0.5f;  // atlas value on a glyph's edge

    Font();
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // False, with one log line, when the regular bytes are no font or cannot be baked; the
    // font then lays out nothing.
    bool Load(const std::vector<uint8_t>& regular, const std::vector<uint8_t>& bold = {});
    bool Loaded() const { return !glyphs_.empty(); }
    const std::vector<uint8_t>& Atlas() const { return atlas_; }
    // The atlas rows [first, last) that glyphs were baked into since the last call; false when
    // none were.
    bool TakeChangedRows(int& first, int& last) const;
    int AtlasWidth() const { return kAtlasWidth; }
    int AtlasHeight() const { return kAtlasHeight; }

    // Lines split at '\n' (and, with `wrap`, between words where a line is wider than the box),
    // each aligned across `box`, the block centred in it vertically.
    std::vector<GlyphQuad> Layout(std::string_view text, float pixelSize, Rect box, TextAlign align,
                                  bool bold = false, bool wrap = false) const;
    float LineWidth(std::string_view line, float pixelSize, bool bold) const override;
    float LineWidth(std::string_view line, float pixelSize) const {
        return LineWidth(line, pixelSize, false);
    }
    // A line broken between words into lines no wider than `width` (a word wider stays whole).
    void Wrap(std::string_view line, float pixelSize, bool bold, float width,
              std::vector<std::string_view>& out) const override;
    float LineHeight(float pixelSize) const override { return pixelSize * lineHeight_; }
    // How far below kEdge the atlas value lies `pixels` outside a glyph drawn at `pixelSize`
    // (as far as the field reaches): the cut for an outline of that width.
    float EdgeShift(float pixels, float pixelSize) const;
    // How much the atlas value changes over one screen pixel of a glyph drawn at `pixelSize`.
    static float FieldPerPixel(float pixelSize) {
        return pixelSize > 0.0f ? static_cast<float>(kBakeSize) / pixelSize * kEdge / kPad : 0.0f;
    }

    struct Glyph {
        uint16_t x0, y0, x1, y1;
        float xoff, yoff, advance;  // per pixel of size
        bool baked;
    };

private:
    static constexpr int kBakeSize = 48;
    static constexpr int kPad = 6;  // texels of field around each glyph
    static constexpr int kAtlasWidth = 1024;
    static constexpr int kAtlasHeight = 512;
    static constexpr int kFirst = 32;
    static constexpr int kCount = 95;

    struct Faces;  // the two faces' TrueType data, kept for baking

    Glyph& Slot(char c, bool bold) const;
    const Glyph& GlyphOf(char c, bool bold) const;
    void Bake(Glyph& g, int code, bool bold) const;
    void LayoutLine(std::string_view line, float pixelSize, float left, float baseline, bool bold,
                    std::vector<GlyphQuad>& out) const;

    // The atlas fills as text is laid out: a cache behind const layout.
    std::unique_ptr<Faces> faces_;
    mutable std::vector<uint8_t> atlas_;
    mutable std::vector<Glyph> glyphs_;  // regular, then bold
    mutable int shelfX_ = 1, shelfY_ = 1, shelfRow_ = 0;
    mutable int changedFirst_ = 0, changedLast_ = 0;
    mutable bool full_ = false;
    float ascent_ = 0.8f;      // per pixel of size
    float lineHeight_ = 1.2f;  // per pixel of size
};

}  // namespace engine::gles
