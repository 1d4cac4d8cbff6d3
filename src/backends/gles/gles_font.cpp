// Baking the fonts' distance fields with stb_truetype and laying text out in pixels.
#include "backends/gles/gles_font.h"

#include <algorithm>
#include <mutex>

#include "platform/log.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wcast-qual"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine::gles {
namespace {

// Glyphs placed left to right in rows as tall as the row's tallest glyph.
struct Shelf {
    int width, height;
    int x = 1, y = 1, row = 0;
    bool Place(int w, int h, int& atX, int& atY) {
        if (x + w + 1 > width) {
            x = 1;
            y += row + 1;
            row = 0;
        }
        if (y + h + 1 > height) return false;
        atX = x;
        atY = y;
        x += w + 1;
        row = std::max(row, h);
        return true;
    }
};

struct Bake {
    std::vector<uint8_t> regular, bold;  // the bytes it was baked from
    std::vector<uint8_t> atlas;
    std::vector<Font::Glyph> glyphs;
    float ascent = 0.8f, lineHeight = 1.2f;
};

bool InitFace(const std::vector<uint8_t>& file, stbtt_fontinfo& info) {
    return !file.empty() &&
           stbtt_InitFont(&info, file.data(), stbtt_GetFontOffsetForIndex(file.data(), 0));
}

}  // namespace

bool Font::Load(const std::vector<uint8_t>& regular, const std::vector<uint8_t>& bold) {
    glyphs_.clear();
    // Renderers come and go (tests, screenshots); the bake is the same each time.
    static std::mutex mutex;
    static Bake last;
    std::lock_guard<std::mutex> lock(mutex);
    if (!last.glyphs.empty() && last.regular == regular && last.bold == bold) {
        atlas_ = last.atlas;
        glyphs_ = last.glyphs;
        ascent_ = last.ascent;
        lineHeight_ = last.lineHeight;
        return true;
    }
    stbtt_fontinfo faces[2];
    if (!InitFace(regular, faces[0])) {
        Log("renderer: the build has no readable UI font; text is not drawn");
        return false;
    }
    const bool hasBold = InitFace(bold, faces[1]);
    if (!bold.empty() && !hasBold)
        Log("renderer: the bold font is unreadable; the UI font stands in");
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&faces[0], &ascent, &descent, &gap);
    const float em = static_cast<float>(ascent - descent);
    if (em > 0.0f) {
        ascent_ = static_cast<float>(ascent) / em;
        lineHeight_ = static_cast<float>(ascent - descent + gap) / em;
    }
    atlas_.assign(static_cast<size_t>(kAtlasWidth) * kAtlasHeight, 0);
    Shelf shelf{kAtlasWidth, kAtlasHeight};
    const float perTexel = kEdge * 255.0f / kPad;
    for (int face = 0; face < 2; ++face) {
        const stbtt_fontinfo& info = faces[face == 1 && hasBold ? 1 : 0];
        const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(kBakeSize));
        for (int code = kFirst; code < kFirst + kCount; ++code) {
            const int index = stbtt_FindGlyphIndex(&info, code);
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
            Glyph g{0, 0, 0, 0, 0.0f, 0.0f, static_cast<float>(advance) * scale / kBakeSize};
            int w = 0, h = 0, xoff = 0, yoff = 0, x = 0, y = 0;
            unsigned char* field =
                stbtt_GetGlyphSDF(&info, scale, index, kPad, 128, perTexel, &w, &h, &xoff, &yoff);
            if (field && !shelf.Place(w, h, x, y)) {
                stbtt_FreeSDF(field, nullptr);
                Log("renderer: the UI fonts do not fit their atlas; text is not drawn");
                glyphs_.clear();
                return false;
            }
            if (field) {
                for (int row = 0; row < h; ++row) {
                    std::copy_n(
                        field + row * w, w,
                        atlas_.begin() + (static_cast<ptrdiff_t>(y + row) * kAtlasWidth + x));
                }
                stbtt_FreeSDF(field, nullptr);
                g = {static_cast<uint16_t>(x),
                     static_cast<uint16_t>(y),
                     static_cast<uint16_t>(x + w),
                     static_cast<uint16_t>(y + h),
                     static_cast<float>(xoff) / kBakeSize,
                     static_cast<float>(yoff) / kBakeSize,
                     g.advance};
            }
            glyphs_.push_back(g);
        }
    }
    last = {regular, bold, atlas_, glyphs_, ascent_, lineHeight_};
    return true;
}

float Font::EdgeShift(float pixels, float pixelSize) const {
    if (!(pixelSize > 0.0f) || !(pixels > 0.0f)) return 0.0f;
    return std::min(pixels * FieldPerPixel(pixelSize), (kPad - 1.0f) * kEdge / kPad);
}

const Font::Glyph& Font::GlyphOf(char c, bool bold) const {
    int code = static_cast<unsigned char>(c);
    if (c == '\t') code = ' ';
    if (code < kFirst || code >= kFirst + kCount) code = '?';
    return glyphs_[static_cast<size_t>(code - kFirst + (bold ? kCount : 0))];
}

float Font::LineWidth(std::string_view line, float pixelSize, bool bold) const {
    if (!Loaded()) return 0.0f;
    float width = 0.0f;
    for (char c : line) width += GlyphOf(c, bold).advance * pixelSize;
    return width;
}

void Font::LayoutLine(std::string_view line, float pixelSize, float left, float baseline, bool bold,
                      std::vector<GlyphQuad>& out) const {
    const float pxPerTexel = pixelSize / kBakeSize;
    float pen = left;
    for (char c : line) {
        const Glyph& g = GlyphOf(c, bold);
        if (g.x1 > g.x0 && g.y1 > g.y0) {
            const float x0 = pen + g.xoff * pixelSize;
            const float top = baseline - g.yoff * pixelSize;
            out.push_back(
                {x0, top - static_cast<float>(g.y1 - g.y0) * pxPerTexel,
                 x0 + static_cast<float>(g.x1 - g.x0) * pxPerTexel, top,
                 static_cast<float>(g.x0) / kAtlasWidth, static_cast<float>(g.y1) / kAtlasHeight,
                 static_cast<float>(g.x1) / kAtlasWidth, static_cast<float>(g.y0) / kAtlasHeight});
        }
        pen += g.advance * pixelSize;
    }
}

std::vector<GlyphQuad> Font::Layout(std::string_view text, float pixelSize, Rect box,
                                    TextAlign align, bool bold) const {
    std::vector<GlyphQuad> out;
    if (!Loaded() || text.empty() || !(pixelSize > 0.0f)) return out;
    std::vector<std::string_view> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const float lineHeight = LineHeight(pixelSize);
    float top = box.y + box.height * 0.5f + lineHeight * static_cast<float>(lines.size()) * 0.5f;
    for (std::string_view line : lines) {
        const float width = LineWidth(line, pixelSize, bold);
        float left = box.x;
        if (align == TextAlign::Center) left = box.x + (box.width - width) * 0.5f;
        if (align == TextAlign::Right) left = box.x + box.width - width;
        LayoutLine(line, pixelSize, left, top - ascent_ * pixelSize, bold, out);
        top -= lineHeight;
    }
    return out;
}

}  // namespace engine::gles
