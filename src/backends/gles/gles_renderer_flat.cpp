// The GLES renderer's flat quads: camera-facing sprites and particles, the UI canvases, the
// services' screens, and the copy of the finished frame to the screen and back to memory.
#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

#include "backends/gles/gles_overlay.h"
#include "backends/gles/gles_renderer.h"

namespace engine {
namespace {

using gles::Mat4;
using gles::QuadBatch;

constexpr int kMaxParticles = 512;  // per effect: a bad burst count costs no more than this

Color Shade(Color c, float k, float alpha) { return {c.r * k, c.g * k, c.b * k, c.a * alpha}; }

// A square facing the camera, `right` and `up` its half extents.
void Billboard(QuadBatch& batch, Vec3 center, Vec3 right, Vec3 up, Color bottom, Color top) {
    batch.Quad({center - right - up, center + right - up, center + right + up, center - right + up},
               {bottom, bottom, top, top});
}

// Directions spread evenly over the sphere, the same for every frame of the burst.
Vec3 BurstDirection(int i, int count) {
    const float y = 1.0f - 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(count);
    const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
    const float phi = 2.39996323f * static_cast<float>(i);  // the golden angle
    return {r * std::cos(phi), y, r * std::sin(phi)};
}

// A sprite's picture faces the camera tinted by its colour; without one, a shaded square.
void SpriteQuad(QuadBatch& batch, unsigned picture, Vec3 center, Vec3 right, Vec3 up, Color c) {
    if (!picture) {
        Billboard(batch, center, right, up, Shade(c, 0.85f, 1.0f), c);
        return;
    }
    batch.Sprite(
        {center - right - up, center + right - up, center + right + up, center - right + up},
        {c, c, c, c}, picture);
}

void Particles(const ParticleEffect& effect, Vec3 right, Vec3 up, QuadBatch& batch) {
    const float age = effect.PlaybackTime();
    if (!(effect.lifetime > 0.0f) || age >= effect.lifetime) return;
    const float life = age / effect.lifetime;
    const float half = std::max(0.0f, effect.startSize) * 0.5f * (1.0f - 0.5f * life);
    const Color color = Shade(effect.startColor, 1.0f, 1.0f - life);
    const Vec3 origin = effect.Object().WorldPosition();
    const int count = std::clamp(effect.burstCount, 0, kMaxParticles);
    for (int i = 0; i < count; ++i) {
        const Vec3 at = origin + BurstDirection(i, count) * (effect.startSpeed * age);
        Billboard(batch, at, right * half, up * half, color, color);
    }
}

// A picture shows tinted by the image's colour; a sprite image with none is drawn as a grey
// control with a thin border.
void ImageQuads(const UiImage& image, unsigned picture, Rect r, float scale, QuadBatch& batch) {
    const Color c = image.color;
    if (picture) {
        batch.Sprite(r, c, picture);
        return;
    }
    if (image.sprite.empty() || c.r < 1.0f || c.g < 1.0f || c.b < 1.0f) {
        batch.Rectangle(r, c);
        return;
    }
    const float border = std::max(1.0f, 2.0f * scale);
    const float radius = std::min(12.0f * scale, std::min(r.width, r.height) * 0.25f);
    batch.Rounded(r, radius, {0.25f, 0.25f, 0.28f, c.a});
    batch.Rounded({r.x + border, r.y + border, r.width - 2 * border, r.height - 2 * border}, radius,
                  Shade({0.58f, 0.58f, 0.6f, 1.0f}, 1.0f, c.a));
}

Rect ToPixels(Rect r, float scale) {
    return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

}  // namespace

void GlesRenderer::DrawBillboards(Engine& engine, const Camera& camera, const Mat4& viewProj) {
    const Quat facing = camera.Object().WorldRotation();
    const Vec3 right = facing.Rotate({1, 0, 0});
    const Vec3 up = facing.Rotate({0, 1, 0});
    QuadBatch batch;
    for (const auto& object : engine.Objects()) {
        if (!object->ActiveInHierarchy()) continue;
        if (const SpriteRenderer* sprite = object->GetComponent<SpriteRenderer>()) {
            const Vec3 scale = object->LossyScale();
            const Vec3 halfRight = right * (sprite->size.x * scale.x * 0.5f);
            const Vec3 halfUp = up * (sprite->size.y * scale.y * 0.5f);
            SpriteQuad(batch, sprites_.Texture(sprite->sprite), object->WorldPosition(), halfRight,
                       halfUp, sprite->color);
        }
        const ParticleEffect* effect = object->GetComponent<ParticleEffect>();
        if (effect && effect->IsPlaying()) Particles(*effect, right, up, batch);
    }
    glDepthMask(GL_FALSE);
    DrawBatch(batch, viewProj);
    glDepthMask(GL_TRUE);
}

// One batch per canvas: elements arrive canvas by canvas in drawing order.
void GlesRenderer::DrawUi(Engine& engine) {
    const Mat4 ortho = gles::Ortho(static_cast<float>(std::max(1, engine.screen().width)),
                                   static_cast<float>(std::max(1, engine.screen().height)));
    QuadBatch batch;
    const UiCanvas* current = nullptr;
    for (SceneObject* object : engine.ui().DrawOrder()) {
        const UiRect* rect = object->GetComponent<UiRect>();
        const UiCanvas* canvas = rect ? rect->Canvas() : nullptr;
        if (!canvas) continue;
        if (canvas != current) {
            DrawBatch(batch, ortho);
            batch.Clear();
            current = canvas;
        }
        const float scale = canvas->ScaleFactor();
        const Rect r = ToPixels(rect->CanvasRect(), scale);
        if (const UiImage* image = object->GetComponent<UiImage>())
            ImageQuads(*image, sprites_.Texture(image->sprite), r, scale, batch);
        if (const UiText* text = object->GetComponent<UiText>()) {
            batch.Text(font_, text->text, text->fontSize * scale, r, text->alignment, text->color);
        }
    }
    DrawBatch(batch, ortho);
}

void GlesRenderer::DrawServices(Engine& engine) {
    QuadBatch batch;
    gles::BuildServiceScreens(engine, font_, batch);
    DrawBatch(batch, gles::Ortho(static_cast<float>(std::max(1, engine.screen().width)),
                                 static_cast<float>(std::max(1, engine.screen().height))));
}

void GlesRenderer::DrawBatch(const QuadBatch& batch, const Mat4& matrix) {
    if (batch.Empty()) return;
    const auto& vertices = batch.Vertices();
    glUseProgram(flatProgram_);
    glUniformMatrix4fv(flatMatrix_, 1, GL_FALSE, matrix.m);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(flatVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(vertices[0])),
                 vertices.data(), GL_STREAM_DRAW);
    for (const gles::TextureRun& run : batch.Runs()) {
        glBindTexture(GL_TEXTURE_2D, run.texture ? run.texture : fontTexture_);
        glUniform1i(flatPicture_, run.texture ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
        ++drawCalls_;
    }
    glBindVertexArray(0);
}

void GlesRenderer::Present(unsigned screenFramebuffer) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFramebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screenFramebuffer);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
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
