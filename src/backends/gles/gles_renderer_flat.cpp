// The GLES renderer's flat quads: camera-facing sprites and particles, the UI canvases, the
// services' screens, and the copy of the finished frame to the screen and back to memory.
#include <GLES3/gl3.h>

#include <algorithm>
#include <charconv>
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
void SpriteQuad(QuadBatch& batch, unsigned picture, Vec3 center, Vec3 right, Vec3 up, Color c,
                bool fullSize) {
    if (!picture) {
        Billboard(batch, center, right, up, Shade(c, 0.85f, 1.0f), c);
        return;
    }
    batch.Sprite(
        {center - right - up, center + right - up, center + right + up, center - right + up},
        {c, c, c, c}, picture, fullSize);
}

void Particles(const ParticleEffect& effect, unsigned picture, Vec3 right, Vec3 up,
               QuadBatch& batch) {
    const float age = effect.PlaybackTime();
    if (!(effect.lifetime > 0.0f) || age >= effect.lifetime) return;
    const float life = age / effect.lifetime;
    const float half = std::max(0.0f, effect.startSize) * 0.5f * (1.0f - 0.5f * life);
    const Color color = Shade(effect.startColor, 1.0f, 1.0f - life);
    const Vec3 origin =
        effect.drawnAbout ? effect.drawnAbout->WorldPosition() : effect.Object().WorldPosition();
    const int count = std::clamp(effect.burstCount, 0, kMaxParticles);
    for (int i = 0; i < count; ++i) {
        const Vec3 at = origin + BurstDirection(i, count) * (effect.startSpeed * age);
        if (picture) {
            SpriteQuad(batch, picture, at, right * half, up * half, color, false);
        } else {
            Billboard(batch, at, right * half, up * half, color, color);
        }
    }
}

// A picture shows tinted by the image's colour; a sprite image with none is drawn as a grey
// control with a thin border.
void ImageQuads(const UiImage& image, Color c, unsigned picture, Rect r, float scale,
                QuadBatch& batch) {
    if (picture) {
        const Rect crop = image.crop;
        if (crop.x == 0.0f && crop.y == 0.0f && crop.width == 1.0f && crop.height == 1.0f) {
            batch.Sprite(r, c, picture);
        } else {
            batch.Sprite(r, c, picture, crop);
        }
        return;
    }
    if (image.sprite.empty() || image.color.r < 1.0f || image.color.g < 1.0f ||
        image.color.b < 1.0f) {
        batch.Rectangle(r, c);
        return;
    }
    const float border = std::max(1.0f, 2.0f * scale);
    const float radius = std::min(12.0f * scale, std::min(r.width, r.height) * 0.25f);
    // A white image's colour is the held button's shade.
    batch.Rounded(r, radius, Shade({0.25f, 0.25f, 0.28f, 1.0f}, c.r, c.a));
    batch.Rounded({r.x + border, r.y + border, r.width - 2 * border, r.height - 2 * border}, radius,
                  Shade({0.58f, 0.58f, 0.6f, 1.0f}, c.r, c.a));
}

Rect ToPixels(Rect r, float scale) {
    return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

constexpr double kPopInSeconds = 0.18;
constexpr float kHeldScale = 0.94f;  // a held button, drawn a little smaller
constexpr float kHeldShade = 0.82f;  // and a little darker

// Drawing-only changes to an element: p' = scale * p + shift in canvas units, its colours'
// alpha times `fade`, their colour times `shade`.
struct Look {
    float scale = 1.0f;
    Vec2 shift;
    float fade = 1.0f, shade = 1.0f;

    Rect Apply(Rect r) const {
        return {r.x * scale + shift.x, r.y * scale + shift.y, r.width * scale, r.height * scale};
    }
    Color Apply(Color c) const { return {c.r * shade, c.g * shade, c.b * shade, c.a * fade}; }
};

// What the held button and the pop-ins of an element's own rectangle and its ancestors' do to
// it, outermost last. Every one scales about its own centre. A settled look has every pop-in
// at its end.
Look LookOf(const SceneObject& element, const Ui& ui, const SceneObject* held, bool settled) {
    Look look;
    for (const SceneObject* o = &element; o; o = o->Parent()) {
        if (o->GetComponent<UiCanvas>()) break;
        const UiRect* rect = o->GetComponent<UiRect>();
        if (!rect) continue;
        float k = 1.0f;
        if (rect->popIn && !settled) {
            // From far smaller, the growth overshoots a little before it settles.
            const double age = ui.PopInAge(*o) - static_cast<double>(rect->popInDelay);
            const double seconds = kPopInSeconds * (rect->popInFrom < 0.6f ? 2.0 : 1.0);
            if (age < seconds) {
                const float t = static_cast<float>(std::max(0.0, age) / seconds);
                const float ease = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
                const float overshoot = rect->popInFrom < 0.6f ? 0.25f * std::sin(kPi * t) : 0.0f;
                k = rect->popInFrom + (1.0f - rect->popInFrom) * ease + overshoot;
                look.fade *= ease;
            }
        }
        if (o == held) {
            k *= kHeldScale;
            look.shade *= kHeldShade;
        }
        if (k == 1.0f) continue;
        // Outer transforms come after inner ones: T_outer(T_inner(p)).
        const Vec2 c = rect->CanvasRect().Center();
        look.shift = look.shift * k + c * (1.0f - k);
        look.scale *= k;
    }
    return look;
}

// A counting text's number on its way up, easing out as it nears its value; the text itself
// once the count is over, or when it is not a whole number.
std::string CountedText(const UiText& text, const Ui& ui) {
    if (!(text.countUpSeconds > 0.0f)) return text.text;
    const double age = ui.PopInAge(text.Object());
    if (age >= static_cast<double>(text.countUpSeconds)) return text.text;
    long long value = 0;
    const char* end = text.text.data() + text.text.size();
    const auto [stop, error] = std::from_chars(text.text.data(), end, value);
    if (error != std::errc{} || stop != end || value <= 0) return text.text;
    const double t = std::max(0.0, age) / static_cast<double>(text.countUpSeconds);
    const double ease = 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
    return std::to_string(static_cast<long long>(static_cast<double>(value) * ease));
}

float Luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// A dark rim on light text; around dark text a dark rim would only smear it, so it gets a soft
// light one instead.
gles::TextStyle StyleOf(const UiText& text, const Look& look) {
    Color rim = text.outline;
    if (rim.a > 0.0f && Luminance(text.color) < 0.35f && Luminance(rim) < 0.35f)
        rim = {1.0f, 1.0f, 1.0f, rim.a * 0.55f};
    return {text.bold, look.Apply(rim), text.wrap};
}

// A slider from the bar's value: a rounded track, a fill up to the value and a round handle.
void SliderQuads(const UiScrollBar& bar, Rect r, float fade, QuadBatch& batch) {
    const bool across = bar.direction == ScrollDirection::LeftToRight;
    const float thick = across ? r.height : r.width;
    const float length = across ? r.width : r.height;
    const float knob = thick * 0.5f;
    const float track = thick * 0.36f;
    const float at = knob + (length - 2.0f * knob) * Clamp01(bar.Value());
    auto span = [&](float from, float to, float half) {
        return across ? Rect{r.x + from, r.y + r.height * 0.5f - half, to - from, 2.0f * half}
                      : Rect{r.x + r.width * 0.5f - half, r.y + from, 2.0f * half, to - from};
    };
    const Vec2 centre =
        across ? Vec2{r.x + at, r.y + r.height * 0.5f} : Vec2{r.x + r.width * 0.5f, r.y + at};
    const float dim = bar.interactable ? 1.0f : 0.5f;
    batch.Rounded(span(0, length, track * 0.5f + 1.0f), track * 0.5f + 1.0f,
                  {0.0f, 0.0f, 0.0f, 0.45f * fade});
    batch.Rounded(span(1.0f, length - 1.0f, track * 0.5f), track * 0.5f,
                  {0.22f, 0.24f, 0.36f, fade});
    batch.Rounded(span(1.0f, std::max(at, track + 1.0f), track * 0.5f), track * 0.5f,
                  Shade({0.20f, 0.62f, 1.0f, 1.0f}, dim, fade),
                  Shade({0.45f, 0.85f, 1.0f, 1.0f}, dim, fade));
    batch.Disc({centre.x, centre.y - knob * 0.12f}, knob, {0.0f, 0.0f, 0.0f, 0.35f * fade});
    batch.Disc(centre, knob * 0.92f, {1.0f, 1.0f, 1.0f, fade});
    batch.Disc(centre, knob * 0.42f, Shade({0.25f, 0.65f, 1.0f, 1.0f}, dim, fade));
}

}  // namespace

void GlesRenderer::DrawBillboards(Engine& engine, const Camera& camera, const Mat4& viewProj) {
    const Quat facing = camera.Object().WorldRotation();
    const Vec3 right = facing.Rotate({1, 0, 0});
    const Vec3 up = facing.Rotate({0, 1, 0});
    // A sprite faces the camera, so its picture is drawn at one scale all over: pixels per world
    // unit at unit distance ahead, over its distance ahead.
    const Vec3 eye = camera.Object().WorldPosition();
    const Vec3 ahead = facing.Rotate({0, 0, 1});
    const float fov =
        Clamp(camera.fieldOfView + engine.look().fieldOfViewKick, 1.0f, 179.0f) * kDegToRad;
    const float pixelsPerUnit = static_cast<float>(height_) / (2.0f * std::tan(fov * 0.5f));
    QuadBatch batch;
    for (const auto& object : engine.Objects()) {
        if (!object->ActiveInHierarchy()) continue;
        if (const SpriteRenderer* sprite = object->GetComponent<SpriteRenderer>()) {
            const Vec3 scale = object->LossyScale();
            const Vec2 size{std::fabs(sprite->size.x * scale.x),
                            std::fabs(sprite->size.y * scale.y)};
            const unsigned picture = sprites_.Texture(sprite->sprite);
            const Vec3 at = object->WorldPosition();
            const Vec2 pixels = size * (pixelsPerUnit / Dot(at - eye, ahead));
            const Vec2 own = sprites_.PictureSize(picture);
            SpriteQuad(batch, picture, at, right * (size.x * 0.5f), up * (size.y * 0.5f),
                       sprite->color, pixels.x >= own.x && pixels.y >= own.y);
        }
        const ParticleEffect* effect = object->GetComponent<ParticleEffect>();
        if (effect && effect->IsPlaying()) {
            const unsigned picture = effect->sprite.empty() ? 0 : sprites_.Texture(effect->sprite);
            Particles(*effect, picture, right, up, batch);
        }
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
    const Ui& ui = engine.ui();
    const SceneObject* held = ui.HeldButton();
    for (SceneObject* object : ui.DrawOrder()) {
        const UiRect* rect = object->GetComponent<UiRect>();
        const UiCanvas* canvas = rect ? rect->Canvas() : nullptr;
        if (!canvas) continue;
        if (canvas != current) {
            DrawBatch(batch, ortho);
            batch.Clear();
            current = canvas;
        }
        const Look look = LookOf(*object, ui, held, settled_);
        if (!(look.fade > 0.0f)) continue;
        const float scale = canvas->ScaleFactor() * look.scale;
        const Rect r = ToPixels(look.Apply(rect->CanvasRect()), canvas->ScaleFactor());
        if (const UiScrollBar* bar = object->GetComponent<UiScrollBar>()) {
            SliderQuads(*bar, r, look.fade, batch);
        } else if (const UiImage* image = object->GetComponent<UiImage>()) {
            ImageQuads(*image, look.Apply(image->color), sprites_.Texture(image->sprite), r, scale,
                       batch);
        }
        if (const UiText* text = object->GetComponent<UiText>()) {
            batch.Text(font_, settled_ ? text->text : CountedText(*text, ui),
                       text->fontSize * scale, r, text->alignment, look.Apply(text->color),
                       StyleOf(*text, look));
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
        glBindTexture(GL_TEXTURE_2D, run.texture ? run.texture : fontTexture_);
        glBindSampler(0, run.fullSize ? fullSizeSampler_ : 0);
        const RunLook look = RunLookOf(batch, run);
        glUseProgram(flat_[static_cast<size_t>(look.program)].id);
        if (look.opaque) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
        }
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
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
    glBlitFramebuffer(0, 0, width_, height_, screenX_, screenY_, screenX_ + width_,
                      screenY_ + height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer);
}

// The screen around a letterboxed frame: the frame's own background, darker, so the bars read
// as the edge of the game's picture and not as part of it.
void GlesRenderer::ClearBars(unsigned screenFramebuffer, Color background) {
    if (screenWidth_ <= width_ && screenHeight_ <= height_) return;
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
