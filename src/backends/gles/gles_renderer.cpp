// The GLES renderer: two tiny programs (lit meshes; flat quads for UI, glyphs, sprites and
// particles), eight procedural meshes and an offscreen frame copied to the screen.
#include "backends/gles/gles_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "backends/gles/gles_meshes.h"
#include "platform/log.h"

namespace engine {
namespace {

using gles::FlatVertex;
using gles::Mat4;
using gles::QuadBatch;

// Lit from both sides (meshes are drawn without culling), then linear fog by eye distance, all
// at the vertices: the software rasterizer then pays one colour per pixel (and per sample), and
// meshes are faceted or finely cut enough (the road in rows) that it looks the same.
constexpr const char* kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform vec3 uEye;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec4 uBase;
uniform vec3 uEmission;
uniform vec2 uFog;
uniform vec3 uFogColor;
uniform bool uTurnToEye;
out vec4 vColor;
void main() {
    vec3 world = (uModel * vec4(aPos, 1.0)).xyz;
    vec3 n = normalize(uNormal * aNormal);
    if (uTurnToEye && dot(n, uEye - world) < 0.0) n = -n;
    float diffuse = max(dot(n, -uLightDir), 0.0);
    vec3 color = uBase.rgb * (uAmbient + diffuse * uLightColor) + uEmission;
    if (uFog.y > uFog.x) {
        float keep = clamp((uFog.y - distance(world, uEye)) / (uFog.y - uFog.x), 0.0, 1.0);
        color = mix(uFogColor, color, keep);
    }
    vColor = vec4(color, uBase.a);
    gl_Position = uMvp * vec4(aPos, 1.0);
})";

constexpr const char* kLitFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 oColor;
void main() {
    oColor = vColor;
})";

constexpr const char* kFlatVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aField;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
out vec2 vField;
void main() {
    vUv = aUv;
    vColor = aColor;
    vField = aField;
    gl_Position = uMatrix * vec4(aPos, 1.0);
})";

// A u of -1 is a solid quad (tested below -0.5: a multisampled edge pixel whose centre lies just
// outside a picture's quad reads u a little below 0); otherwise a premultiplied picture gives its
// colour, which the vertex colour tints, or the font's distance field a glyph's coverage: cut at
// vField.x, the edge spread over vField.y of the field either side (about a screen pixel, so it
// stays sharp at any size; more for a soft shadow). The spread comes with the vertex:
// derivatives cost the software rasterizer a third of a frame. Glyphs, pictures and runs of
// solid quads alone are three programs (KIND 0, 1, 2), as the software rasterizer runs every
// branch for every pixel; an opaque picture drawn opaque, over solids, is a fourth (KIND 3) that
// reads it and no more.
constexpr const char* kFlatFragment = R"(
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec2 vField;
uniform sampler2D uAtlas;
out vec4 oColor;
void main() {
#if KIND == 3
    oColor = texture(uAtlas, vUv) * vColor;
#elif KIND == 2
    oColor = vColor;
#else
    if (vUv.x < -0.5) {
        oColor = vColor;
    } else {
#if KIND == 1
        vec4 t = texture(uAtlas, vUv);
        oColor = vec4(t.a > 0.0 ? t.rgb / t.a : vec3(0.0), t.a) * vColor;
#else
        float d = texture(uAtlas, vUv).r;
        oColor = vec4(vColor.rgb, vColor.a * smoothstep(vField.x - vField.y, vField.x + vField.y,
                                                        d));
#endif
    }
#endif
})";

GLuint Compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[512] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        Log(std::string("renderer: a shader does not compile: ") + info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(const char* vertex, const char* fragment) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    GLuint program = 0;
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            Log("renderer: a program does not link");
            glDeleteProgram(program);
            program = 0;
        }
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

// Rotation with the inverse scale: normals stay perpendicular under non-uniform scales.
void NormalMatrix(Quat rotation, Vec3 scale, float out[9]) {
    auto inverse = [](float s) { return std::fabs(s) > 1e-6f ? 1.0f / s : 0.0f; };
    const Vec3 axes[3] = {rotation.Rotate({1, 0, 0}) * inverse(scale.x),
                          rotation.Rotate({0, 1, 0}) * inverse(scale.y),
                          rotation.Rotate({0, 0, 1}) * inverse(scale.z)};
    for (int col = 0; col < 3; ++col) {
        out[col * 3 + 0] = axes[col].x;
        out[col * 3 + 1] = axes[col].y;
        out[col * 3 + 2] = axes[col].z;
    }
}

}  // namespace

GlesRenderer::GlesRenderer(const Resources& resources)
    : resources_(&resources), sprites_(&resources) {}

// The names die with the lost context; deleting them now would only raise GL errors.
void GlesRenderer::ForgetGpuResources() {
    sprites_.Forget();
    meshes_ = {};
    lit_ = {};
    flat_ = {};
    flatVao_ = flatVbo_ = fontTexture_ = fullSizeSampler_ = 0;
    framebuffer_ = colorBuffer_ = depthBuffer_ = resolveFramebuffer_ = resolveBuffer_ = 0;
    for (KeptLayers& kept : kept_) kept = {};
    targetWidth_ = targetHeight_ = 0;
    initialised_ = false;
    failed_ = false;
    drawn_ = false;
    stale_ = true;
}

GlesRenderer::~GlesRenderer() {
    if (!initialised_) return;
    for (GpuMesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    glDeleteVertexArrays(1, &flatVao_);
    glDeleteBuffers(1, &flatVbo_);
    glDeleteTextures(1, &fontTexture_);
    glDeleteSamplers(1, &fullSizeSampler_);
    sprites_.Release();
    glDeleteProgram(lit_.id);
    for (const FlatProgram& flat : flat_) glDeleteProgram(flat.id);
    ReleaseTarget();
}

void GlesRenderer::SetViewport(int width, int height) {
    viewportWidth_ = std::max(0, width);
    viewportHeight_ = std::max(0, height);
}

void GlesRenderer::SetPictures(const Resources* resources) {
    sprites_.SetResources(resources);
    DropKeptLayers();
    stale_ = true;
}

void GlesRenderer::SetScreenPlacement(int x, int y, int screenWidth, int screenHeight) {
    screenX_ = std::max(0, x);
    screenY_ = std::max(0, y);
    screenWidth_ = std::max(0, screenWidth);
    screenHeight_ = std::max(0, screenHeight);
}

namespace {

// Mesa's rasterizers on the processor and the browsers' one.
bool IsSoftwareRasterizer(const char* renderer) {
    if (!renderer) return false;
    const std::string name(renderer);
    for (const char* software : {"llvmpipe", "softpipe", "SwiftShader"})
        if (name.find(software) != std::string::npos) return true;
    return false;
}

}  // namespace

bool GlesRenderer::EnsureResources() {
    if (initialised_ || failed_) return initialised_;
    software_ = IsSoftwareRasterizer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    lit_.id = Link(kLitVertex, kLitFragment);
    bool linked = lit_.id != 0;
    for (size_t kind = 0; kind < flat_.size(); ++kind) {
        const std::string fragment =
            "#version 300 es\n#define KIND " + std::to_string(kind) + kFlatFragment;
        flat_[kind].id = Link(kFlatVertex, fragment.c_str());
        flat_[kind].matrix = glGetUniformLocation(flat_[kind].id, "uMatrix");
        linked = linked && flat_[kind].id != 0;
    }
    if (!linked) {
        failed_ = true;
        return false;
    }
    const char* names[] = {"uMvp",     "uModel", "uNormal",   "uEye", "uLightDir", "uLightColor",
                           "uAmbient", "uBase",  "uEmission", "uFog", "uFogColor", "uTurnToEye"};
    int* slots[] = {&lit_.mvp,      &lit_.model,      &lit_.normal,   &lit_.eye,
                    &lit_.lightDir, &lit_.lightColor, &lit_.ambient,  &lit_.base,
                    &lit_.emission, &lit_.fog,        &lit_.fogColor, &lit_.turnToEye};
    for (size_t i = 0; i < std::size(names); ++i)
        *slots[i] = glGetUniformLocation(lit_.id, names[i]);
    glGenSamplers(1, &fullSizeSampler_);
    glSamplerParameteri(fullSizeSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(fullSizeSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(fullSizeSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(fullSizeSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    CreateMeshes();
    CreateFlatBuffers();
    CreateFontTexture();
    initialised_ = true;
    return true;
}

void GlesRenderer::CreateMeshes() {
    for (size_t kind = 0; kind < meshes_.size(); ++kind) {
        const gles::MeshData data = gles::BuildMesh(static_cast<Mesh>(kind));
        GpuMesh& m = meshes_[kind];
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(float)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        m.count = static_cast<int>(data.indices.size());
        m.turnToEye = data.turnToEye;
    }
    glBindVertexArray(0);
}

void GlesRenderer::CreateFlatBuffers() {
    glGenVertexArrays(1, &flatVao_);
    glGenBuffers(1, &flatVbo_);
    glBindVertexArray(flatVao_);
    glBindBuffer(GL_ARRAY_BUFFER, flatVbo_);
    const GLsizei stride = sizeof(FlatVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(FlatVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(FlatVertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(FlatVertex, edge)));
    glBindVertexArray(0);
}

// Without a font the texture is one blank texel, so the sampler is always complete.
void GlesRenderer::CreateFontTexture() {
    font_.Load(resources_->FontData(), resources_->BoldFontData());
    glGenTextures(1, &fontTexture_);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const uint8_t blank = 0;
    const bool loaded = font_.Loaded();
    ++fontUploads_;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, loaded ? font_.AtlasWidth() : 1,
                 loaded ? font_.AtlasHeight() : 1, 0, GL_RED, GL_UNSIGNED_BYTE,
                 loaded ? font_.Atlas().data() : &blank);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void GlesRenderer::SetSoftwareRenderScale(float scale) {
    softwareScale_ = std::clamp(scale, 0.25f, 1.0f);
    stale_ = true;
}

void GlesRenderer::SetSoftwareFullSizeShare(float share) {
    softwareFullSizeShare_ = std::clamp(share, 0.25f, 1.0f);
    DropKeptLayers();
    stale_ = true;
}

// A size in pixels of the picture shown, as the frame is drawn.
int GlesRenderer::Scaled(int size) const {
    if (!software_ || softwareScale_ >= 1.0f) return size;
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * softwareScale_)));
}

void GlesRenderer::SetSoftwareSamples(int samples) {
    softwareSamples_ = std::clamp(samples, 1, 4);
    targetWidth_ = targetHeight_ = 0;  // made again by the next frame
    stale_ = true;
}

// The frame is drawn multisampled (4 samples where the context allows, or the software
// rasterizer's own number) and resolved into a plain one, which is copied to the screen and read
// back; with no multisampling it is drawn plain.
bool GlesRenderer::EnsureTarget(int width, int height) {
    if (framebuffer_ && width == targetWidth_ && height == targetHeight_) return true;
    ReleaseTarget();
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    const int samples = std::min(software_ ? softwareSamples_ : 4, static_cast<int>(most));
    glGenRenderbuffers(1, &resolveBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveBuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &resolveFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              resolveBuffer_);
    if (samples > 1) {
        glGenRenderbuffers(1, &colorBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  colorBuffer_);
    } else {
        framebuffer_ = resolveFramebuffer_;
    }
    glGenRenderbuffers(1, &depthBuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0,
                                     GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log("renderer: the offscreen frame of " + std::to_string(width) + " x " +
            std::to_string(height) + " is incomplete");
        ReleaseTarget();
        return false;
    }
    samples_ = std::max(samples, 1);
    targetWidth_ = width;
    targetHeight_ = height;
    return true;
}

void GlesRenderer::ReleaseTarget() {
    if (framebuffer_ != resolveFramebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    glDeleteFramebuffers(1, &resolveFramebuffer_);
    glDeleteRenderbuffers(1, &colorBuffer_);
    glDeleteRenderbuffers(1, &resolveBuffer_);
    glDeleteRenderbuffers(1, &depthBuffer_);
    for (KeptLayers& kept : kept_) {
        glDeleteFramebuffers(1, &kept.framebuffer);
        glDeleteRenderbuffers(1, &kept.buffer);
        kept = {};
    }
    framebuffer_ = colorBuffer_ = depthBuffer_ = resolveFramebuffer_ = resolveBuffer_ = 0;
    targetWidth_ = targetHeight_ = 0;
}

// The samples averaged into the plain frame, before it is shown or read.
void GlesRenderer::Resolve() {
    if (framebuffer_ == resolveFramebuffer_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
}

// Once the first picture is up, a frame that loaded no picture of its own loads one ahead of its
// first draw, so a scene opened later does not make them all in its first frame. The frame
// right after the first picture is left alone: it catches up the game for the first one's time.
void GlesRenderer::DrawFrame(Engine& engine) {
    framesSinceShown_ = drawn_ ? framesSinceShown_ + 1 : 0;
    const int uploads = sprites_.Uploads();
    DrawListed(engine);
    if (framesSinceShown_ > 1 && initialised_ && sprites_.Uploads() == uploads)
        sprites_.LoadOneAhead();
}

void GlesRenderer::DrawListed(Engine& engine) {
    if (!EnsureResources()) {
        drawCalls_ = 0;
        engine.PrepareDraw();
        return;
    }
    const DrawList& list = engine.PrepareDraw(font_);
    GLint screenFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screenFramebuffer);
    const int width = viewportWidth_ > 0 ? viewportWidth_ : engine.screen().width;
    const int height = viewportHeight_ > 0 ? viewportHeight_ : engine.screen().height;
    if (width <= 0 || height <= 0 || !EnsureTarget(Scaled(width), Scaled(height))) {
        drawCalls_ = 0;
        return;
    }
    if (ShowsAlready(list, width, height)) return;
    drawCalls_ = 0;
    const Color clear =
        DrawOffscreen(list, Scaled(width), Scaled(height), drawn_ ? &shown_ : nullptr);
    shownWidth_ = width;
    shownHeight_ = height;
    drawn_ = true;
    stale_ = false;
    shown_ = list;
    shownPlacement_ = {screenX_, screenY_, screenWidth_, screenHeight_};
    ++framesDrawn_;
    newPicture_ = true;
    ClearBars(static_cast<unsigned>(screenFramebuffer), clear);
    Present(static_cast<unsigned>(screenFramebuffer));
}

// The screen shows this list already: drawn last, at this size and place, and nothing has
// drawn over the frame since.
bool GlesRenderer::ShowsAlready(const DrawList& list, int width, int height) const {
    const std::array<int, 4> placement{screenX_, screenY_, screenWidth_, screenHeight_};
    return drawn_ && !stale_ && width == shownWidth_ && height == shownHeight_ &&
           placement == shownPlacement_ && list == shown_;
}

bool GlesRenderer::TakeNewPicture() {
    const bool fresh = newPicture_;
    newPicture_ = false;
    return fresh;
}

// The frame into the offscreen target, the scene through its camera and the UI over it; the
// background it cleared to comes back for the bars. Leading layers kept from an earlier frame
// are copied back. When what follows the layers and shapes this frame has in common with the one
// drawn `before` it changed, the common ones are likely to stay still while the rest moves (a
// panel's card popping in over the screen and its dimming), so their picture is kept if it
// holds more than the one copied back.
Color GlesRenderer::DrawOffscreen(const DrawList& list, int width, int height,
                                  const DrawList* before) {
    width_ = width;
    height_ = height;
    const LayerSpot copied = CopyBackLayers(list);
    if (copied == LayerSpot{}) BeginFrame(list, width, height);
    const LayerSpot same =
        layerCache_ && before ? SameLeadingSpot(list, *before) : LayerSpot{-1, 0};
    const bool keep = same > copied && DrawsAfter(list, same);
    glDisable(GL_DEPTH_TEST);
    DrawLayers(list, copied, keep ? same : LayerSpot{-1, 0});
    return list.clear;
}

// The frame cleared to its background, and its scene drawn and resolved under the layers.
void GlesRenderer::BeginFrame(const DrawList& list, int width, int height) {
    const bool scene = list.camera.present;
    // Only the scene's edges need the samples (the flat UI is smoothed by its own shapes), so
    // a frame without a camera skips them.
    glBindFramebuffer(GL_FRAMEBUFFER, scene ? framebuffer_ : resolveFramebuffer_);
    glViewport(0, 0, width, height);
    glClearColor(list.clear.r, list.clear.g, list.clear.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Colour blends over; alpha accumulates so the read-back frame stays opaque.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (scene) {
        DrawScene(list);
        Resolve();
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
    }
}

// Drawn again offscreen only, at the size shown, so the screen keeps its frame; the last frame's
// draw calls stay what they were. The target then holds the settled picture, so the next frame
// is drawn whole.
Picture GlesRenderer::ReadSettledFrame(Engine& engine) {
    if (!drawn_ || !EnsureResources() || !EnsureTarget(shownWidth_, shownHeight_))
        return ReadFrame();
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    const int calls = drawCalls_;
    const LayerSpot copied = copied_;
    // The frame just shown may still be on its way out of the target drawn over here (with some
    // drivers the read-back then missed what was drawn): it is waited for first.
    glFinish();
    DrawOffscreen(engine.SettledDrawList(font_), shownWidth_, shownHeight_, nullptr);
    stale_ = true;
    drawCalls_ = calls;
    copied_ = copied;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return ReadFrame();
}

void GlesRenderer::DrawScene(const DrawList& list) {
    const DrawCamera& camera = list.camera;
    const float aspect = static_cast<float>(targetWidth_) / static_cast<float>(targetHeight_);
    const Mat4 viewProj =
        gles::Perspective(camera.fieldOfView, aspect, camera.nearClip, camera.farClip) *
        gles::View(camera.eye, camera.rotation);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    DrawMeshes(list, viewProj, camera.eye);
    DrawBillboards(list, viewProj);
}

void GlesRenderer::DrawMeshes(const DrawList& list, const Mat4& viewProj, Vec3 eye) {
    const DrawLighting& light = list.lighting;
    glUseProgram(lit_.id);
    glUniform3f(lit_.eye, eye.x, eye.y, eye.z);
    glUniform3f(lit_.lightDir, light.direction.x, light.direction.y, light.direction.z);
    glUniform3f(lit_.lightColor, light.color.r, light.color.g, light.color.b);
    glUniform3f(lit_.ambient, light.ambient.r, light.ambient.g, light.ambient.b);
    glUniform2f(lit_.fog, light.fog ? light.fogStart : 0.0f, light.fog ? light.fogEnd : 0.0f);
    glUniform3f(lit_.fogColor, light.fogColor.r, light.fogColor.g, light.fogColor.b);
    for (MeshPass pass : {MeshPass::Standing, MeshPass::Ground, MeshPass::SeeThrough}) {
        const bool opaque = pass != MeshPass::SeeThrough;
        glDepthMask(opaque ? GL_TRUE : GL_FALSE);
        // Opaque meshes replace what is behind them: blending them would only cost time.
        if (opaque)
            glDisable(GL_BLEND);
        else
            glEnable(GL_BLEND);
        DrawMeshPass(list, viewProj, pass);
    }
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

// Opaque meshes first, the ground (the road) after what stands on it, so that the samples those
// hide are never shaded; see-through ones last, over them, without writing depth.
GlesRenderer::MeshPass GlesRenderer::PassOf(Mesh kind, float alpha) {
    if (alpha < 1.0f) return MeshPass::SeeThrough;
    return kind == Mesh::RoadSegment || kind == Mesh::Plane ? MeshPass::Ground : MeshPass::Standing;
}

void GlesRenderer::DrawMeshPass(const DrawList& list, const Mat4& viewProj, MeshPass pass) {
    for (const DrawMesh& mesh : list.Meshes()) {
        if (PassOf(mesh.mesh, mesh.alpha) != pass) continue;
        const Mat4 model = gles::Pose(mesh.position, mesh.rotation, mesh.scale);
        const Mat4 mvp = viewProj * model;
        float normal[9];
        NormalMatrix(mesh.rotation, mesh.scale, normal);
        glUniformMatrix4fv(lit_.mvp, 1, GL_FALSE, mvp.m);
        glUniformMatrix4fv(lit_.model, 1, GL_FALSE, model.m);
        glUniformMatrix3fv(lit_.normal, 1, GL_FALSE, normal);
        glUniform4f(lit_.base, mesh.base.r, mesh.base.g, mesh.base.b, mesh.alpha);
        glUniform3f(lit_.emission, mesh.emission.r, mesh.emission.g, mesh.emission.b);
        const GpuMesh& gpu = meshes_[static_cast<size_t>(mesh.mesh) % meshes_.size()];
        glUniform1i(lit_.turnToEye, gpu.turnToEye ? 1 : 0);
        glBindVertexArray(gpu.vao);
        glDrawElements(GL_TRIANGLES, gpu.count, GL_UNSIGNED_SHORT, nullptr);
        ++drawCalls_;
    }
}

}  // namespace engine
