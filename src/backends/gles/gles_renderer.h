// The OpenGL ES 3 renderer: the engine's draw list (the scene through its camera, the UI and the
// services' screens), drawn into an offscreen frame that is shown and can be read back.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <vector>

#include "backends/gles/gles_batch.h"
#include "backends/gles/gles_font.h"
#include "backends/gles/gles_math.h"
#include "backends/gles/gles_sprites.h"
#include "platform/draw_list.h"
#include "platform/engine.h"
#include "platform/resources.h"

namespace engine {

// Contract:
//  - an OpenGL ES 3.0 context is current on the calling thread for DrawFrame, ReadFrame and
//    the destructor; GL objects are made on the first DrawFrame, so construction needs none;
//  - DrawFrame takes the frame's draw list (Engine::PrepareDraw, measured by this renderer's
//    font), clears to its background, draws its meshes and camera-facing squares through its
//    camera, then its layers of flat shapes in order, and shows the frame in the framebuffer
//    that was bound when it was called; when the list, the drawing size and the placement are
//    those of the frame it showed last, it draws nothing and leaves the screen as it is
//    (TakeNewPicture says so), until Invalidate, SetPictures or ReadSettledFrame;
//  - ReadFrame returns the last drawn frame, rows from the top, RGBA (empty before one);
//  - the frame is multisampled (4 samples where the context allows; SetSoftwareSamples where
//    the context is a software rasterizer), resolved before it is shown or read back;
//  - the drawing size is SetViewport's framebuffer size, the engine's screen size until then,
//    times SetSoftwareRenderScale where the context is a software rasterizer (the frame is then
//    scaled up to that size on the screen; ReadSettledFrame draws at the size itself);
//  - the font and the pictures come from the platform's resources (platform/resources.h), which
//    must outlive the renderer; a font that cannot be read is logged once and no text is drawn;
//  - UI images and sprites with a resource path show the resources' picture of that path,
//    tinted by their colour; with no such picture (logged once per path) they keep their
//    plain look; from the second DrawFrame after the first frame drawn, one that loaded no
//    picture itself loads one of the resources' PicturesAhead;
//  - ForgetGpuResources is for a context that was lost with everything in it: every GL name
//    is dropped without a GL call, and all is made again by the next DrawFrame;
//  - a frame whose scene and leading layers (and leading shapes of the next layer) are those of
//    a picture kept earlier copies that picture back and draws only what comes after them, the
//    same pixels as drawing it whole; the picture kept is of what a frame had in common with
//    the frame drawn before it, when what came after changed; one picture of whole layers and
//    one that ends part-way into a layer are kept (SetLayerCache(false) draws every frame whole).
class GlesRenderer : public Renderer {
public:
    explicit GlesRenderer(const Resources& resources);
    ~GlesRenderer() override;
    GlesRenderer(const GlesRenderer&) = delete;
    GlesRenderer& operator=(const GlesRenderer&) = delete;

    void DrawFrame(Engine& engine) override;
    Picture ReadFrame() override;
    Picture ReadSettledFrame(Engine& engine) override;
    bool TakeNewPicture() override;
    void Invalidate() override { stale_ = true; }

    // The framebuffer's size in pixels changed (a resize or a rotation).
    void SetViewport(int width, int height);
    // Where the frame goes on the screen: at (x, y) from the bottom-left of a screen framebuffer
    // of `screenWidth` x `screenHeight`, the rest of it cleared as bars in a darker shade of
    // the frame's background. A zero screen size (the default) puts it at the origin, no bars.
    void SetScreenPlacement(int x, int y, int screenWidth, int screenHeight);
    // Where the pictures come from (the constructor's resources until then); pictures already
    // loaded from others are dropped. Null draws every picture plain, silently.
    void SetPictures(const Resources* resources);
    void ForgetGpuResources();
    // Samples per pixel of the scene where the context turns out to be a software rasterizer
    // (its GL_RENDERER names one): a window asks for fewer to keep its frame rate there. The
    // default, 4, is the full-quality frame of GPUs and of the screenshots.
    void SetSoftwareSamples(int samples);
    // The drawing size where the context is a software rasterizer, as a share of the size the
    // frame is shown at (at most 1, the default: GPUs' and the screenshots' frame): a window asks
    // for less to keep its frame rate there, its pictures scaled up to the screen.
    void SetSoftwareRenderScale(float scale);
    // Where the context is a software rasterizer, pictures drawn at least at this share of their
    // own size are sampled from the full-size picture alone, without its smaller copies, which
    // cost it the most of a picture's pixel (1, the default: at their size or more only, the
    // same pixels as with them; GPUs' and the screenshots' frame).
    void SetSoftwareFullSizeShare(float share);
    // Whether the context is a software rasterizer (known from the first DrawFrame on).
    bool SoftwareRasterizer() const { return software_; }
    // Whether frames copy back the kept picture of their leading layers (on until turned off,
    // to measure or check the frame drawn whole).
    void SetLayerCache(bool on);
    // Leading layers the last frame drawn copied back instead of drawing them, and the leading
    // shapes of the layer after them it copied back too.
    int LayersCopied() const { return copied_.layers; }
    int ShapesCopied() const { return copied_.shapes; }
    // Draw calls of the last frame drawn, the final copy to the screen not counted.
    int DrawCalls() const { return drawCalls_; }
    // Frames drawn since the renderer was made, not counting those the screen showed already.
    int FramesDrawn() const { return framesDrawn_; }
    // Samples per pixel of the offscreen frame (1 without multisampling).
    int Samples() const { return samples_; }
    // Texture uploads since the renderer was made: the font atlas once, then once for each draw
    // whose text holds glyphs not drawn before, and each picture once.
    int TextureUploads() const { return fontUploads_ + sprites_.Uploads(); }

private:
    // How far into a frame a picture of it goes: its scene, `layers` whole layers and the first
    // `shapes` shapes of the next one; {-1, 0}: not even the scene.
    struct LayerSpot {
        int layers = 0, shapes = 0;
        auto operator<=>(const LayerSpot&) const = default;
    };
    static LayerSpot SameLeadingSpot(const DrawList& list, const DrawList& other);
    static bool DrawsAfter(const DrawList& list, LayerSpot spot);
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int count = 0;
        bool turnToEye = true;
    };
    struct LitProgram {
        unsigned id = 0;
        int mvp = -1, model = -1, normal = -1, eye = -1, lightDir = -1, lightColor = -1,
            ambient = -1, base = -1, emission = -1, fog = -1, fogColor = -1, turnToEye = -1;
    };

    void DrawListed(Engine& engine);
    bool EnsureResources();
    void CreateMeshes();
    void CreateFlatBuffers();
    void CreateFontTexture();
    bool EnsureTarget(int width, int height);
    void ReleaseTarget();
    void Resolve();

    bool ShowsAlready(const DrawList& list, int width, int height) const;
    int Scaled(int size) const;
    float FullSizeShare() const { return software_ ? softwareFullSizeShare_ : 1.0f; }
    Color DrawOffscreen(const DrawList& list, int width, int height, const DrawList* before);
    void BeginFrame(const DrawList& list, int width, int height);
    LayerSpot CopyBackLayers(const DrawList& list);
    void KeepLayers(const DrawList& list, LayerSpot spot);
    void DropKeptLayers();
    void DrawScene(const DrawList& list);
    enum class MeshPass : uint8_t { Standing, Ground, SeeThrough };
    static MeshPass PassOf(Mesh kind, float alpha);
    void DrawMeshes(const DrawList& list, const gles::Mat4& viewProj, Vec3 eye);
    void DrawMeshPass(const DrawList& list, const gles::Mat4& viewProj, MeshPass pass);
    void DrawBillboards(const DrawList& list, const gles::Mat4& viewProj);
    void DrawLayers(const DrawList& list, LayerSpot from, LayerSpot keepAt);
    void BatchLayer(const DrawList& list, size_t layer, gles::QuadBatch& batch,
                    std::vector<size_t>& starts);
    void AddShape(const DrawList& list, const DrawShape& shape, gles::QuadBatch& batch);
    bool FullSizeOnScreen(const DrawList& list, const DrawShape& shape, unsigned picture) const;
    void DrawBatch(const gles::QuadBatch& batch, const gles::Mat4& matrix, size_t begin = 0,
                   size_t end = SIZE_MAX);
    void UploadNewGlyphs();
    struct RunLook {
        int program;  // into flat_
        bool opaque;  // drawn without blending
    };
    RunLook RunLookOf(const gles::QuadBatch& batch, const gles::TextureRun& run) const;
    void Present(unsigned screenFramebuffer);
    void ClearBars(unsigned screenFramebuffer, Color background);

    const Resources* resources_;
    gles::Font font_;
    gles::SpriteCache sprites_;
    bool initialised_ = false;
    bool failed_ = false;
    int viewportWidth_ = 0, viewportHeight_ = 0;  // 0: follow the engine's screen
    int width_ = 0, height_ = 0;                  // of the last frame
    int shownWidth_ = 0, shownHeight_ = 0;        // the size it is shown at
    int drawCalls_ = 0;
    int fontUploads_ = 0;
    bool drawn_ = false;
    // What the screen shows: the list drawn last at its placement, unless the target was drawn
    // over since (stale_).
    DrawList shown_;
    std::array<int, 4> shownPlacement_{};
    bool stale_ = true;
    bool newPicture_ = false;
    int framesDrawn_ = 0;
    int framesSinceShown_ = 0;  // DrawFrame calls since the first frame drawn (0 before it)

    std::array<GpuMesh, 9> meshes_{};  // one per Mesh kind
    LitProgram lit_;
    struct FlatProgram {
        unsigned id = 0;
        int matrix = -1;
    };
    // glyphs and solids, pictures and solids, solids, opaque pictures
    std::array<FlatProgram, 4> flat_{};
    unsigned flatVao_ = 0, flatVbo_ = 0;
    unsigned fontTexture_ = 0;
    unsigned fullSizeSampler_ = 0;  // a picture's own size only, for pictures drawn at least so big
    // Drawn into framebuffer_ (multisampled), resolved into resolveFramebuffer_ (the same one
    // when the context has no multisampling).
    unsigned framebuffer_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
    unsigned resolveFramebuffer_ = 0, resolveBuffer_ = 0;
    int samples_ = 1;
    int softwareSamples_ = 4;
    float softwareScale_ = 1.0f;
    float softwareFullSizeShare_ = 1.0f;
    bool software_ = false;  // the context is a software rasterizer
    int targetWidth_ = 0, targetHeight_ = 0;
    // The picture of a drawn list's scene and leading layers, kept to be copied back into a
    // frame that begins with them: a panel popping in over a still screen draws only itself.
    struct KeptLayers {
        unsigned framebuffer = 0, buffer = 0;
        DrawList list;   // whose leading layers it holds
        LayerSpot spot;  // how far into them; {0, 0} holds nothing
    };
    // Whole layers (the still screen), and part-way into the next (that and a panel's dimming,
    // still while its card moves), so a panel's frames and the screen without it both copy back.
    std::array<KeptLayers, 2> kept_;
    bool layerCache_ = true;
    LayerSpot copied_;
    int screenX_ = 0, screenY_ = 0, screenWidth_ = 0, screenHeight_ = 0;  // the placement
};

}  // namespace engine
