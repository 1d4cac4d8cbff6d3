// Baking the font with stb_truetype and laying text out in pixels.
#include "backends/gles/gles_font.h"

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

bool Font::Load(const std::vector<uint8_t>& file) {
    glyphs_.clear();
    stbtt_fontinfo info;
    if (file.empty() ||
        !stbtt_InitFont(&info, file.data(), stbtt_GetFontOffsetForIndex(file.data(), 0))) {
        Log("renderer: the build has no readable UI font; text is not drawn");
        return false;
    }
    atlas_.assign(static_cast<size_t>(kAtlasWidth) * kAtlasHeight, 0);
    stbtt_bakedchar baked[kCount];
    if (stbtt_BakeFontBitmap(file.data(), 0, static_cast<float>(kBakeSize), atlas_.data(),
                             kAtlasWidth, kAtlasHeight, kFirst, kCount, baked) <= 0) {
        Log("renderer: the UI font does not fit its atlas; text is not drawn");
        return false;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    const float em = static_cast<float>(ascent - descent);
    if (em > 0.0f) {
        ascent_ = static_cast<float>(ascent) / em;
        lineHeight_ = static_cast<float>(ascent - descent + gap) / em;
    }
    for (const stbtt_bakedchar& b : baked) {
        glyphs_.push_back({b.x0, b.y0, b.x1, b.y1, b.xoff / kBakeSize, b.yoff / kBakeSize,
                           b.xadvance / kBakeSize});
    }
    return true;
}

const Font::Glyph& Font::GlyphOf(char c) const {
    int code = static_cast<unsigned char>(c);
    if (c == '\t') code = ' ';
    if (code < kFirst || code >= kFirst + kCount) code = '?';
    return glyphs_[static_cast<size_t>(code - kFirst)];
}

float Font::LineWidth(std::string_view line, float pixelSize) const {
    if (!Loaded()) return 0.0f;
    float width = 0.0f;
    for (char c : line) width += GlyphOf(c).advance * pixelSize;
    return width;
}

void Font::LayoutLine(std::string_view line, float pixelSize, float left, float baseline,
                      std::vector<GlyphQuad>& out) const {
    const float pxPerTexel = pixelSize / kBakeSize;
    float pen = left;
    for (char c : line) {
        const Glyph& g = GlyphOf(c);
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
                                    TextAlign align) const {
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
        const float width = LineWidth(line, pixelSize);
        float left = box.x;
        if (align == TextAlign::Center) left = box.x + (box.width - width) * 0.5f;
        if (align == TextAlign::Right) left = box.x + box.width - width;
        LayoutLine(line, pixelSize, left, top - ascent_ * pixelSize, out);
        top -= lineHeight;
    }
    return out;
}

}  // namespace engine::gles
