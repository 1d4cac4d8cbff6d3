// The GLES renderer's flat quads: the draw list's camera-facing squares and its layers of UI
// shapes, pictures and text, and the copy of the finished frame to the screen and back to memory.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

#include "backends/gles/gles_renderer.h"

namespace engine {
namespace {

using gles::Mat4;
using gles::QuadBatch;

Color Shade(Color c, float k, float alpha) { return {c.r * k, c.g * k, c.b * k, c.a * alpha}; }

// A picture shows tinted by its colour; one that cannot be shown is a plain rectangle, or a grey
// control with a thin border. `fullSize`: drawn at least at the picture's own size.
void PictureQuads(const DrawShape& shape, unsigned picture, bool fullSize, QuadBatch& batch) {
    const Rect r = shape.rect;
    const Color c = shape.color;
    if (picture) {
        const Rect crop = shape.crop;
        if (crop.x == 0.0f && crop.y == 0.0f && crop.width == 1.0f && crop.height == 1.0f) {
            batch.Sprite(r, c, picture, fullSize);
        } else {
            batch.Sprite(r, c, picture, crop, fullSize);
        }
        return;
    }
    if (!shape.plainControl) {
        batch.Rectangle(r, c);
        return;
    }
    const float border = std::max(1.0f, 2.0f * shape.size);
    const float radius = std::min(12.0f * shape.size, std::min(r.width, r.height) * 0.25f);
    // A white image's colour is the held button's shade.
    batch.Rounded(r, radius, Shade({0.25f, 0.25f, 0.28f, 1.0f}, c.r, c.a));
    batch.Rounded({r.x + border, r.y + border, r.width - 2 * border, r.height - 2 * border}, radius,
                  Shade({0.58f, 0.58f, 0.6f, 1.0f}, c.r, c.a));
}

}  // namespace

// A square facing the camera: its picture, or without one a plain square.
void GlesRenderer::DrawBillboards(const DrawList& list, const Mat4& viewProj) {
    const DrawCamera& camera = list.camera;
    const Vec3 right = camera.rotation.Rotate({1, 0, 0});
    const Vec3 up = camera.rotation.Rotate({0, 1, 0});
    // A sprite faces the camera, so its picture is drawn at one scale all over: pixels per world
    // unit at unit distance ahead, over its distance ahead.
    const Vec3 ahead = camera.rotation.Rotate({0, 0, 1});
    const float fov = camera.fieldOfView * kDegToRad;
    const float pixelsPerUnit = static_cast<float>(height_) / (2.0f * std::tan(fov * 0.5f));
    QuadBatch batch;
    for (const DrawBillboard& b : list.Billboards()) {
        const unsigned picture = sprites_.Texture(list.Chars(b.picture));
        const Vec3 side = right * b.half.x, rise = up * b.half.y;
        const Vec3 corner[4] = {b.center - side - rise, b.center + side - rise,
                                b.center + side + rise, b.center - side + rise};
        if (!picture) {
            batch.Quad(corner, {b.plain, b.plain, b.color, b.color});
            continue;
        }
        const Vec2 pixels = b.worldSize * (pixelsPerUnit / Dot(b.center - camera.position, ahead));
        const Vec2 own = sprites_.PictureSize(picture);
        const float share = FullSizeShare();
        const bool fullSize = b.worldSize.x > 0.0f && b.worldSize.y > 0.0f &&
                              pixels.x >= own.x * share && pixels.y >= own.y * share;
        batch.Sprite(corner, {b.color, b.color, b.color, b.color}, picture, fullSize);
    }
    glDepthMask(GL_FALSE);
    DrawBatch(batch, viewProj);
    glDepthMask(GL_TRUE);
}

// One batch a layer: the canvases by sort order, then the services' screens; what comes before
// `from` is on the target already, and the picture of what comes before `keepAt` is kept. A layer
// drawn in part is still batched whole, so each shape is drawn by the program and blending its
// run would have when drawn whole: the software rasterizer's simplest programs round differently.
void GlesRenderer::DrawLayers(const DrawList& list, LayerSpot from, LayerSpot keepAt) {
    const Mat4 ortho =
        gles::Ortho(static_cast<float>(list.screenWidth), static_cast<float>(list.screenHeight));
    QuadBatch batch;
    std::vector<size_t> starts;
    const auto& layers = list.Layers();
    for (size_t index = static_cast<size_t>(from.layers); index < layers.size(); ++index) {
        BatchLayer(list, index, batch, starts);
        size_t first = starts[static_cast<int>(index) == from.layers ? from.shapes : 0];
        if (static_cast<int>(index) == keepAt.layers) {
            const size_t kept = starts[static_cast<size_t>(keepAt.shapes)];
            DrawBatch(batch, ortho, first, kept);
            KeepLayers(list, keepAt);
            first = std::max(first, kept);
        }
        DrawBatch(batch, ortho, first, batch.Vertices().size());
    }
}

// A layer's shapes in one batch; `starts` the first vertex of each, and the end after them.
void GlesRenderer::BatchLayer(const DrawList& list, size_t layer, QuadBatch& batch,
                              std::vector<size_t>& starts) {
    batch.Clear();
    starts.clear();
    const DrawLayer& shapes = list.Layers()[layer];
    for (size_t i = shapes.first; i < shapes.first + shapes.count; ++i) {
        starts.push_back(batch.Vertices().size());
        AddShape(list, list.Shapes()[i], batch);
    }
    starts.push_back(batch.Vertices().size());
}

void GlesRenderer::SetLayerCache(bool on) {
    layerCache_ = on;
    DropKeptLayers();
}

void GlesRenderer::DropKeptLayers() {
    for (KeptLayers& kept : kept_) kept.spot = {};
}

// How far `list` draws exactly as `other` does: its whole layers, then the shapes of the next.
GlesRenderer::LayerSpot GlesRenderer::SameLeadingSpot(const DrawList& list, const DrawList& other) {
    const int layers = list.SameLeadingLayers(other);
    if (layers < 0) return {-1, 0};
    return {layers, list.SameLeadingShapes(other, static_cast<size_t>(layers))};
}

// Whether the list draws anything after `spot`, so a picture kept there would be drawn over.
bool GlesRenderer::DrawsAfter(const DrawList& list, LayerSpot spot) {
    const auto& layers = list.Layers();
    if (spot.layers < 0 || static_cast<size_t>(spot.layers) >= layers.size()) return false;
    return static_cast<size_t>(spot.shapes) < layers[static_cast<size_t>(spot.layers)].count ||
           static_cast<size_t>(spot.layers) + 1 < layers.size();
}

// The kept picture that goes furthest into this frame back on the target, of those this frame
// begins with; how far it goes, or {0, 0} when none fits (the frame is then drawn from its clear).
GlesRenderer::LayerSpot GlesRenderer::CopyBackLayers(const DrawList& list) {
    copied_ = {};
    const KeptLayers* best = nullptr;
    for (const KeptLayers& kept : kept_) {
        if (!layerCache_ || kept.spot == LayerSpot{} || (best && kept.spot <= best->spot)) continue;
        if (SameLeadingSpot(list, kept.list) >= kept.spot) best = &kept;
    }
    if (!best) return copied_;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, best->framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
    glViewport(0, 0, width_, height_);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    copied_ = best->spot;
    return copied_;
}

// The target as it is, the list drawn up to `spot`, copied aside: a picture part-way into a
// layer beside the one of whole layers.
void GlesRenderer::KeepLayers(const DrawList& list, LayerSpot spot) {
    KeptLayers& kept = kept_[spot.shapes > 0 ? 1 : 0];
    if (!kept.framebuffer) {
        glGenRenderbuffers(1, &kept.buffer);
        glBindRenderbuffer(GL_RENDERBUFFER, kept.buffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, targetWidth_, targetHeight_);
        glGenFramebuffers(1, &kept.framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, kept.framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  kept.buffer);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, kept.framebuffer);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
    kept.list = list;
    kept.spot = spot;
}

void GlesRenderer::AddShape(const DrawList& list, const DrawShape& shape, QuadBatch& batch) {
    switch (shape.kind) {
        case DrawShape::Kind::Rectangle:
            batch.Rectangle(shape.rect, shape.color, shape.top);
            break;
        case DrawShape::Kind::Rounded:
            batch.Rounded(shape.rect, shape.radius, shape.color, shape.top);
            break;
        case DrawShape::Kind::Picture: {
            const unsigned picture = sprites_.Texture(list.Chars(shape.chars));
            PictureQuads(shape, picture, FullSizeOnScreen(list, shape, picture), batch);
            break;
        }
        case DrawShape::Kind::Text:
            batch.Text(font_, list.Chars(shape.chars), shape.size, shape.rect, shape.align,
                       shape.color, shape.style);
            break;
    }
}

// A picture drawn over at least as many pixels as its (cropped) picture has is sampled from
// the picture alone, as a sprite is: the same pixels, without weighing in its smaller copies
// (on a software rasterizer, from the share of that size it is asked to).
bool GlesRenderer::FullSizeOnScreen(const DrawList& list, const DrawShape& shape,
                                    unsigned picture) const {
    if (!picture) return false;
    const Vec2 own = sprites_.PictureSize(picture);
    const float pixelsX = static_cast<float>(width_) / static_cast<float>(list.screenWidth);
    const float pixelsY = static_cast<float>(height_) / static_cast<float>(list.screenHeight);
    const float share = FullSizeShare();
    return shape.rect.width * pixelsX >= own.x * shape.crop.width * share &&
           shape.rect.height * pixelsY >= own.y * shape.crop.height * share;
}

// The batch's vertices from `begin` to `end`, each run drawn as it is drawn whole.
void GlesRenderer::DrawBatch(const QuadBatch& batch, const Mat4& matrix, size_t begin, size_t end) {
    if (batch.Empty() || begin >= end) return;
    UploadNewGlyphs();
    const auto& vertices = batch.Vertices();
    for (const FlatProgram& flat : flat_) {
        glUseProgram(flat.id);
        glUniformMatrix4fv(flat.matrix, 1, GL_FALSE, matrix.m);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(flatVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(vertices[0])),
                 vertices.data(), GL_STREAM_DRAW);
    for (const gles::TextureRun& run : batch.Runs()) {
        const size_t first = std::max(run.first, begin);
        const size_t last = std::min(run.first + run.count, end);
        if (first >= last) continue;
        glBindTexture(GL_TEXTURE_2D, run.texture ? run.texture : fontTexture_);
        glBindSampler(0, run.fullSize ? fullSizeSampler_ : 0);
        const RunLook look = RunLookOf(batch, run);
        glUseProgram(flat_[static_cast<size_t>(look.program)].id);
        if (look.opaque) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(last - first));
        ++drawCalls_;
    }
    glEnable(GL_BLEND);
    glBindSampler(0, 0);
    glBindVertexArray(0);
}

// Glyphs the batch's text baked since the last draw reach the atlas texture before it is drawn.
void GlesRenderer::UploadNewGlyphs() {
    int first = 0, last = 0;
    if (!font_.TakeChangedRows(first, last)) return;
    ++fontUploads_;
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, font_.AtlasWidth(), last - first, GL_RED,
                    GL_UNSIGNED_BYTE,
                    font_.Atlas().data() + static_cast<size_t>(first) * font_.AtlasWidth());
}

// Solid quads alone need no texture read; an opaque picture drawn at full opacity replaces what
// is behind it (the level's background fills the screen), so blending it would only cost time,
// and alone it needs no test for solids either.
GlesRenderer::RunLook GlesRenderer::RunLookOf(const QuadBatch& batch,
                                              const gles::TextureRun& run) const {
    const auto& vertices = batch.Vertices();
    bool solid = true, anySolid = false, seeThrough = false;
    for (size_t i = run.first; i < run.first + run.count; ++i) {
        solid = solid && vertices[i].u < 0.0f;
        anySolid = anySolid || vertices[i].u < 0.0f;
        seeThrough = seeThrough || vertices[i].a < 1.0f;
    }
    if (solid) return {2, false};
    if (!run.texture) return {0, false};
    const bool opaque = !seeThrough && sprites_.Opaque(run.texture);
    return {opaque && !anySolid ? 3 : 1, opaque};
}

void GlesRenderer::Present(unsigned screenFramebuffer) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screenFramebuffer);
    const bool scaled = width_ != shownWidth_ || height_ != shownHeight_;
    glBlitFramebuffer(0, 0, width_, height_, screenX_, screenY_, screenX_ + shownWidth_,
                      screenY_ + shownHeight_, GL_COLOR_BUFFER_BIT,
                      scaled ? GL_LINEAR : GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
}

// The screen around a letterboxed frame: the frame's own background, darker, so the bars read
// as the edge of the game's picture and not as part of it.
void GlesRenderer::ClearBars(unsigned screenFramebuffer, Color background) {
    if (screenWidth_ <= shownWidth_ && screenHeight_ <= shownHeight_) return;
    constexpr float kBarShade = 0.45f;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screenFramebuffer);
    glViewport(0, 0, screenWidth_, screenHeight_);
    glClearColor(background.r * kBarShade, background.g * kBarShade, background.b * kBarShade,
                 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

Picture GlesRenderer::ReadFrame() {
    Picture picture;
    if (!drawn_ || !resolveFramebuffer_) return picture;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer_);
    picture.width = width_;
    picture.height = height_;
    const size_t row = static_cast<size_t>(width_) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height_));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    picture.rgba.resize(bottomUp.size());
    for (int y = 0; y < height_; ++y) {
        std::copy_n(
            bottomUp.begin() +
                static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height_ - 1 - y)),
            row, picture.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)));
    }
    return picture;
}

}  // namespace engine
