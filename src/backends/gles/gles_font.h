// The UI font: ASCII 32..126 baked once from TrueType bytes into a one-channel atlas, and
// text laid out into glyph quads at any pixel size (the large bake is scaled down).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace engine::gles {

// A glyph on screen: pixel corners (origin bottom-left) and atlas coordinates.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

class Font {
public:
    // False, with one log line, when the bytes are no font or cannot be baked; the font then
    // lays out nothing.
    bool Load(const std::vector<uint8_t>& file);
    bool Loaded() const { return !glyphs_.empty(); }
    const std::vector<uint8_t>& Atlas() const { return atlas_; }
    int AtlasWidth() const { return kAtlasWidth; }
    int AtlasHeight() const { return kAtlasHeight; }

    // Lines split at '\n', each aligned across `box`, the block centred in it vertically.
    std::vector<GlyphQuad> Layout(std::string_view text, float pixelSize, Rect box,
                                  TextAlign align) const;
    float LineWidth(std::string_view line, float pixelSize) const;
    float LineHeight(float pixelSize) const { return pixelSize * lineHeight_; }

private:
    static constexpr int kBakeSize = 64;
    static constexpr int kAtlasWidth = 1024;
    static constexpr int kAtlasHeight = 512;
    static constexpr int kFirst = 32;
    static constexpr int kCount = 95;

    struct Glyph {
        uint16_t x0, y0, x1, y1;
        float xoff, yoff, advance;
    };
    const Glyph& GlyphOf(char c) const;
    void LayoutLine(std::string_view line, float pixelSize, float left, float baseline,
                    std::vector<GlyphQuad>& out) const;

    std::vector<uint8_t> atlas_;
    std::vector<Glyph> glyphs_;
    float ascent_ = 0.8f;      // per pixel of size
    float lineHeight_ = 1.2f;  // per pixel of size
};

}  // namespace engine::gles
