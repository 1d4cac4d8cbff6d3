// Baking the fonts' distance fields with stb_truetype and laying text out in pixels.
#include "backends/gles/gles_font.h"

#include <algorithm>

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

// Loads two TrueType faces, bakes glyphs from them into one shared distance-field atlas on demand,
// and turns text into quads. Load fills the glyph table with advances only, so widths and wrapping
// can be worked out before any texel exists. Layout splits the text into lines, places each one
// and goes through GlyphOf, which bakes a glyph on first use and widens the range of changed rows.
// TakeChangedRows hands that range over and resets it, so it is called after a layout and before
// its quads are drawn.
struct Font::Faces {
    std::vector<uint8_t> bytes[2];
    stbtt_fontinfo info[2];
    float scale[2] = {0.0f, 0.0f};
};

namespace {

bool InitFace(const std::vector<uint8_t>& file, stbtt_fontinfo& info) {
    return !file.empty() &&
           stbtt_InitFont(&info, file.data(), stbtt_GetFontOffsetForIndex(file.data(), 0));
}

}  // namespace

Font::Font() = default;
Font::~Font() = default;

bool Font::Load(const std::vector<uint8_t>& regular, const std::vector<uint8_t>& bold) {
    // An empty table is what Loaded() reads as not loaded, so a failed load leaves measuring and
    // layout returning nothing.
    glyphs_.clear();
    auto faces = std::make_unique<Faces>();
    // stbtt_fontinfo points into the bytes it was given, so the face is opened on this kept copy,
    // not on the caller's vector.
    faces->bytes[0] = regular;
    if (!InitFace(faces->bytes[0], faces->info[0])) {
        Log("renderer: the build has no readable UI font; text is not drawn");
        return false;
    }
    faces->bytes[1] = bold;
    if (!InitFace(faces->bytes[1], faces->info[1])) {
        if (!bold.empty()) Log("renderer: the bold font is unreadable; the UI font stands in");
        faces->bytes[1] = regular;
        InitFace(faces->bytes[1], faces->info[1]);
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&faces->info[0], &ascent, &descent, &gap);
    // The descent is negative in TrueType, so this is the full height: 1900 and -500 give 2400.
    // The regular face's metrics set the baseline and line height for bold text too.
    const float em = static_cast<float>(ascent - descent);
    if (em > 0.0f) {
        ascent_ = static_cast<float>(ascent) / em;
        lineHeight_ = static_cast<float>(ascent - descent + gap) / em;
    }
    for (int face = 0; face < 2; ++face) {
        const stbtt_fontinfo& info = faces->info[face];
        faces->scale[face] = stbtt_ScaleForPixelHeight(&info, static_cast<float>(kBakeSize));
        for (int code = kFirst; code < kFirst + kCount; ++code) {
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&info, stbtt_FindGlyphIndex(&info, code), &advance, &bearing);
            // The empty rectangle marks a glyph with nothing to draw yet. Push order matters: Slot
            // expects all regular glyphs first, then all bold.
            glyphs_.push_back({0, 0, 0, 0, 0.0f, 0.0f,
                               static_cast<float>(advance) * faces->scale[face] / kBakeSize,
                               false});
        }
    }
    faces_ = std::move(faces);
    atlas_.assign(static_cast<size_t>(kAtlasWidth) * kAtlasHeight, 0);
    shelfX_ = shelfY_ = 1;
    shelfRow_ = 0;
    changedFirst_ = changedLast_ = 0;
    full_ = false;
    return true;
}

// Glyphs go left to right in rows as tall as the row's tallest glyph.
void Font::Bake(Glyph& g, int code, bool bold) const {
    // Set before anything can fail, so a blank glyph or one that does not fit is not tried again
    // at each layout.
    g.baked = true;
    const int face = bold ? 1 : 0;
    const stbtt_fontinfo& info = faces_->info[face];
    int w = 0, h = 0, xoff = 0, yoff = 0;
    // The step is 0.5 * 255 / 6 = 21.25 per texel, so the value falls from 128 on the edge to
    // about 0 at the padding's outer rim.
    unsigned char* field =
        stbtt_GetGlyphSDF(&info, faces_->scale[face], stbtt_FindGlyphIndex(&info, code), kPad, 128,
                          kEdge * 255.0f / kPad, &w, &h, &xoff, &yoff);
    if (!field) return;  // a space
    // One free texel is kept after each glyph. With shelfX_ at 1000 and w 30, 1031 exceeds 1024,
    // so a new row starts below the tallest glyph of this one.
    if (shelfX_ + w + 1 > kAtlasWidth) {
        shelfX_ = 1;
        shelfY_ += shelfRow_ + 1;
        shelfRow_ = 0;
    }
    if (shelfY_ + h + 1 > kAtlasHeight) {
        if (!full_) Log("renderer: the UI fonts do not fit their atlas; some glyphs are not drawn");
        // Only silences the repeated log line; a later, shorter glyph may still fit and is still
        // tried.
        full_ = true;
        stbtt_FreeSDF(field, nullptr);
        return;
    }
    for (int row = 0; row < h; ++row) {
        std::copy_n(
            field + row * w, w,
            atlas_.begin() + (static_cast<ptrdiff_t>(shelfY_ + row) * kAtlasWidth + shelfX_));
    }
    stbtt_FreeSDF(field, nullptr);
    g.x0 = static_cast<uint16_t>(shelfX_);
    g.y0 = static_cast<uint16_t>(shelfY_);
    g.x1 = static_cast<uint16_t>(shelfX_ + w);
    g.y1 = static_cast<uint16_t>(shelfY_ + h);
    g.xoff = static_cast<float>(xoff) / kBakeSize;
    g.yoff = static_cast<float>(yoff) / kBakeSize;
    // An empty range must not take part in the minimum: after a reset to 0, a glyph in rows 42 to
    // 80 would otherwise report 0 to 80.
    changedFirst_ = changedLast_ > changedFirst_ ? std::min(changedFirst_, shelfY_) : shelfY_;
    changedLast_ = std::max(changedLast_, shelfY_ + h);
    shelfX_ += w + 1;
    shelfRow_ = std::max(shelfRow_, h);
}

bool Font::TakeChangedRows(int& first, int& last) const {
    if (changedLast_ <= changedFirst_) return false;
    first = changedFirst_;
    last = changedLast_;
    changedFirst_ = changedLast_ = 0;
    return true;
}

float Font::EdgeShift(float pixels, float pixelSize) const {
    if (!(pixelSize > 0.0f) || !(pixels > 0.0f)) return 0.0f;
    // The cap stays one texel short of the field's end: 5 * 0.5 / 6, about 0.417. At size 24 a
    // pixel is worth 0.167, so 2 pixels give 0.333 and 3 are capped.
    return std::min(pixels * FieldPerPixel(pixelSize), (kPad - 1.0f) * kEdge / kPad);
}

namespace {

// A tab stands for a space, a character beyond the faces' for '?'.
int CodeOf(char c, int first, int count) {
    // Plain char may be signed; without the cast, bytes from 128 up could turn negative. Each byte
    // of a multi-byte UTF-8 character becomes its own '?'.
    int code = static_cast<unsigned char>(c);
    if (c == '\t') code = ' ';
    if (code < first || code >= first + count) code = '?';
    return code;
}

}  // namespace

Font::Glyph& Font::Slot(char c, bool bold) const {
    // 'A' is 65, so its regular glyph is at 33 and its bold one at 128. The table must be loaded.
    return glyphs_[static_cast<size_t>(CodeOf(c, kFirst, kCount) - kFirst + (bold ? kCount : 0))];
}

const Font::Glyph& Font::GlyphOf(char c, bool bold) const {
    Glyph& g = Slot(c, bold);
    if (!g.baked) Bake(g, CodeOf(c, kFirst, kCount), bold);
    return g;
}

// Advances are known from loading on: measuring bakes nothing.
float Font::LineWidth(std::string_view line, float pixelSize, bool bold) const {
    if (!Loaded()) return 0.0f;
    float width = 0.0f;
    for (char c : line) width += Slot(c, bold).advance * pixelSize;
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
            // yoff counts downwards from the baseline while the screen's y goes up, hence the
            // minus: -0.75 at size 24 puts the top 18 pixels above the baseline.
            const float top = baseline - g.yoff * pixelSize;
            // Atlas rows run from the glyph's top down, so the quad's lower edge takes the larger
            // v.
            out.push_back(
                {x0, top - static_cast<float>(g.y1 - g.y0) * pxPerTexel,
                 x0 + static_cast<float>(g.x1 - g.x0) * pxPerTexel, top,
                 static_cast<float>(g.x0) / kAtlasWidth, static_cast<float>(g.y1) / kAtlasHeight,
                 static_cast<float>(g.x1) / kAtlasWidth, static_cast<float>(g.y0) / kAtlasHeight});
        }
        pen += g.advance * pixelSize;
    }
}

void Font::Wrap(std::string_view line, float pixelSize, bool bold, float width,
                std::vector<std::string_view>& out) const {
    while (LineWidth(line, pixelSize, bold) > width) {
        // The last space that leaves the head within the width; else the first space.
        size_t cut = std::string_view::npos;
        for (size_t at = line.find(' '); at != std::string_view::npos;
             at = line.find(' ', at + 1)) {
            // The first space is accepted even if its head is too wide, so an overlong first word
            // gets a line of its own.
            if (cut != std::string_view::npos &&
                LineWidth(line.substr(0, at), pixelSize, bold) > width)
                break;
            cut = at;
        }
        if (cut == std::string_view::npos) break;
        out.push_back(line.substr(0, cut));
        // The space at the cut is dropped, so the line shrinks on each pass and the loop ends.
        line.remove_prefix(cut + 1);
    }
    // The rest is added even when empty, so a blank line keeps its height in the block.
    out.push_back(line);
}

std::vector<GlyphQuad> Font::Layout(std::string_view text, float pixelSize, Rect box,
                                    TextAlign align, bool bold, bool wrap) const {
    std::vector<GlyphQuad> out;
    if (!Loaded() || text.empty() || !(pixelSize > 0.0f)) return out;
    std::vector<std::string_view> lines;
    for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        const std::string_view line =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        if (wrap && box.width > 0.0f) {
            Wrap(line, pixelSize, bold, box.width, lines);
        } else {
            lines.push_back(line);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    const float lineHeight = LineHeight(pixelSize);
    // All lines are split before this because centring needs their count. A box at y 100, 60 high,
    // with two lines of 20 starts at 130 + 20 = 150 and works downwards.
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
