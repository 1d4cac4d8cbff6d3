// The renderer's pictures on an offscreen context: built PNGs drawn where their images are,
// tinted, the right way up, batched by texture, as camera-facing sprites sampled for the size they
// are drawn at, and a missing picture.
// Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/desktop/folder_resources.h"
#include "backends/gles/gles_renderer.h"
#include "backends/gles/offscreen_context.h"
#include "backends/headless/headless.h"
#include "pixels.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/visual.h"

using engine::Color;
using engine::Picture;
using engine::SceneObject;
using engine::UiImage;
using engine::UiRect;

using pixeltest::At;
using pixeltest::Describe;
using pixeltest::Pixel;

namespace {

constexpr int kWidth = 180;  // 0.25 pixels per canvas unit
constexpr int kHeight = 320;
constexpr Color kSky{0.0f, 0.0f, 1.0f, 1.0f};
constexpr Color kBehind{0.0f, 1.0f, 0.0f, 1.0f};
constexpr Color kDotRed{1.0f, 42 / 255.0f, 42 / 255.0f, 1.0f};  // the red dot's fill
constexpr Color kPlainGrey{0.58f, 0.58f, 0.6f, 1.0f};           // a sprite with no picture

// Opaque and within a few steps of the colour.
bool NearOpaque(Pixel p, Color c) { return pixeltest::Near(p, c, 4) && p.a == 255; }

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        static engine::OffscreenGlContext context;
        static std::string why;
        static const bool opened = context.Open(kWidth, kHeight, why);
        if (!opened || !context.MakeCurrent()) GTEST_SKIP() << "no GL context: " << why;
        engine::HeadlessOptions options;
        options.screen = {kWidth, kHeight, 1.0f};
        backend_ = std::make_unique<engine::HeadlessBackend>(options);
        backend_->engine().look().sky = kSky;
        renderer_ = std::make_unique<engine::GlesRenderer>(assets_);  // tests/../assets
        backend_->engine().SetRenderer(renderer_.get());
    }
    void TearDown() override {
        if (backend_) backend_->engine().SetRenderer(nullptr);
    }

    // A plain green panel over the whole canvas, to show through transparent texels.
    SceneObject& CanvasWithBackdrop() {
        SceneObject& canvas = backend_->engine().CreateObject("canvas");
        canvas.AddComponent<engine::UiCanvas>();
        Image(canvas, {0, 0}, {720, 1280}, "").color = kBehind;
        return canvas;
    }
    // An image of `size` canvas units centred `offset` units from the canvas centre.
    UiImage& Image(SceneObject& canvas, engine::Vec2 offset, engine::Vec2 size,
                   const std::string& sprite) {
        SceneObject& o = canvas.CreateChild("image");
        UiRect& rect = o.AddComponent<UiRect>();
        rect.anchoredPosition = offset;
        rect.sizeDelta = size;
        UiImage& image = o.AddComponent<UiImage>();
        image.sprite = sprite;
        image.color = {1, 1, 1, 1};
        return image;
    }
    Picture Draw() {
        backend_->RunFrame();
        return renderer_->ReadFrame();
    }

    std::unique_ptr<engine::HeadlessBackend> backend_;
    const engine::FolderResources assets_{engine::AssetsBesideExecutable()};
    std::unique_ptr<engine::GlesRenderer> renderer_;
};

// A 400-unit square (100 pixels) at the centre: the dot fills 7/8 of its width.
TEST_F(SpriteTest, PictureShowsItsBodyAndLetsTheBackdropThroughItsCorners) {
    engine::LogCapture log;
    Image(CanvasWithBackdrop(), {0, 0}, {400, 400}, "UI/red-dot");
    const Picture p = Draw();
    const int cx = kWidth / 2, cy = kHeight / 2;
    for (Pixel body : {At(p, cx, cy), At(p, cx + 30, cy), At(p, cx, cy - 30)})
        EXPECT_TRUE(NearOpaque(body, kDotRed)) << Describe(body);
    for (Pixel corner : {At(p, cx - 47, cy - 47), At(p, cx + 47, cy - 47), At(p, cx - 47, cy + 47),
                         At(p, cx + 47, cy + 47)}) {
        EXPECT_TRUE(NearOpaque(corner, kBehind)) << Describe(corner);
    }
    EXPECT_TRUE(NearOpaque(At(p, 5, 5), kBehind));
    EXPECT_EQ(log.Count("UI/red-dot"), 0u);
}

TEST_F(SpriteTest, ImageColourTintsThePicture) {
    Image(CanvasWithBackdrop(), {0, 0}, {400, 400}, "UI/red-dot").color = {0.5f, 1, 1, 1};
    const Picture p = Draw();
    const Pixel centre = At(p, kWidth / 2, kHeight / 2);
    EXPECT_TRUE(NearOpaque(centre, {0.5f, kDotRed.g, kDotRed.b, 1})) << Describe(centre);
}

// The hand's finger rises on the left of an empty top right: a picture mirrored left to right
// would leave the finger's place empty, one upside down would fill the empty place.
TEST_F(SpriteTest, PictureIsTheRightWayRound) {
    Image(CanvasWithBackdrop(), {0, 0}, {512, 512}, "UI/hand");  // 128 pixels, one per texel
    const Picture p = Draw();
    const int left = kWidth / 2 - 64, top = kHeight / 2 - 64;
    const Pixel finger = At(p, left + 58, top + 30);
    const Pixel empty = At(p, left + 100, top + 30);
    EXPECT_TRUE(NearOpaque(finger, {1, 1, 1, 1})) << Describe(finger);
    EXPECT_TRUE(NearOpaque(empty, kBehind)) << Describe(empty);
}

// Solid quads join the picture's run: a backdrop and ten dots take two draws, not eleven.
TEST_F(SpriteTest, ImagesOfOnePictureShareOneDraw) {
    SceneObject& canvas = CanvasWithBackdrop();
    for (int i = 0; i < 10; ++i)
        Image(canvas, {-300.0f + 60.0f * static_cast<float>(i), 0}, {50, 50}, "UI/red-dot");
    Draw();
    EXPECT_EQ(renderer_->DrawCalls(), 2);
}

TEST_F(SpriteTest, SpriteRendererFacesTheCameraWithItsPicture) {
    engine::Engine& e = backend_->engine();
    e.CreateObject("camera").AddComponent<engine::Camera>().background = kSky;
    SceneObject& dot = e.CreateObject("dot");
    dot.SetLocalPosition({0, 0, 3});
    engine::SpriteRenderer& sprite = dot.AddComponent<engine::SpriteRenderer>();
    sprite.sprite = "UI/red-dot";
    sprite.color = {1, 1, 1, 1};
    const Picture p = Draw();
    const int cx = kWidth / 2, cy = kHeight / 2;
    EXPECT_TRUE(NearOpaque(At(p, cx, cy), kDotRed)) << Describe(At(p, cx, cy));
    // Inside the sprite's square, outside its dot.
    const Pixel corner = At(p, cx + 38, cy + 38);
    EXPECT_TRUE(NearOpaque(corner, kSky)) << Describe(corner);
}

// A 64 x 64 picture of one-pixel black and white squares, and one wholly see-through.
class CheckerResources : public engine::NoResources {
public:
    Picture LoadPicture(std::string_view path) const override {
        if (path != "checker" && path != "clear") return {};
        Picture p;
        p.width = p.height = 64;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const uint8_t v = (x + y) % 2 ? 255 : 0;
                p.rgba.insert(p.rgba.end(), {v, v, v, path == "clear" ? uint8_t{0} : uint8_t{255}});
            }
        }
        return p;
    }
};

// Drawn at under a third of its size the picture is an even grey (its smaller copies), not a
// scatter of black and white; drawn at eight times its size its squares stay sharp.
TEST_F(SpriteTest, ASpriteIsSampledFromSmallerCopiesOnlyWhenDrawnSmaller) {
    const CheckerResources checker;
    renderer_->SetPictures(&checker);
    engine::Engine& e = backend_->engine();
    const engine::Camera& camera = e.CreateObject("camera").AddComponent<engine::Camera>();
    SceneObject& board = e.CreateObject("board");
    engine::SpriteRenderer& sprite = board.AddComponent<engine::SpriteRenderer>();
    sprite.sprite = "checker";
    sprite.color = {1, 1, 1, 1};
    // Pixels per world unit at distance d: height / (2 d tan(fov / 2)).
    const float perUnit = kHeight / (2.0f * std::tan(camera.fieldOfView * engine::kDegToRad / 2));
    struct Case {
        float pixelsAcross;
        int minGrey, maxGrey;  // every pixel of the sprite's middle
    };
    for (const Case c : {Case{19.0f, 96, 160}, Case{512.0f, 0, 255}}) {
        sprite.size = {c.pixelsAcross / perUnit * 10.0f, c.pixelsAcross / perUnit * 10.0f};
        board.SetLocalPosition({0, 0, 10});
        const Picture p = Draw();
        int darkest = 255, lightest = 0;
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                const int g = At(p, kWidth / 2 + dx, kHeight / 2 + dy).g;
                darkest = std::min(darkest, g);
                lightest = std::max(lightest, g);
            }
        }
        if (c.maxGrey == 255) {
            EXPECT_LT(darkest, 40) << c.pixelsAcross << " px across";
            EXPECT_GT(lightest, 215) << c.pixelsAcross << " px across";
        } else {
            EXPECT_GE(darkest, c.minGrey) << c.pixelsAcross << " px across";
            EXPECT_LE(lightest, c.maxGrey) << c.pixelsAcross << " px across";
        }
    }
}

// See-through pictures tinted red leave the sky as it was, their edges too: the pixels there,
// with their centres just outside a quad but some samples in it, are not taken for a solid quad
// of the tint. Eight sprites put their left edges at eight fractions of a pixel.
TEST_F(SpriteTest, ASeeThroughSpriteLeavesNoLineAtItsEdges) {
    const CheckerResources clear;
    renderer_->SetPictures(&clear);
    engine::Engine& e = backend_->engine();
    e.CreateObject("camera").AddComponent<engine::Camera>().background = kSky;
    const float perUnit = kHeight / (2.0f * 3.0f * std::tan(30.0f * engine::kDegToRad));
    for (int i = 0; i < 8; ++i) {
        SceneObject& glow = e.CreateObject("glow");
        glow.SetLocalPosition({static_cast<float>(i) / 8.0f / perUnit, -1.4f + 0.4f * i, 3});
        engine::SpriteRenderer& sprite = glow.AddComponent<engine::SpriteRenderer>();
        sprite.sprite = "clear";
        sprite.color = {1, 0, 0, 1};
        sprite.size = {1.237f, 0.3f};
    }
    const Picture p = Draw();
    int reddest = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) reddest = std::max(reddest, int{At(p, x, y).r});
    }
    EXPECT_LE(reddest, 2);
}

// Pictures named ahead: the see-through one first.
class AheadResources : public CheckerResources {
public:
    std::vector<std::string> PicturesAhead() const override { return {"clear", "checker"}; }
};

// Not in the first picture nor the frame after it, then one a frame; a picture then drawn is
// the one loaded ahead, and when it was drawn first it is not loaded again.
TEST_F(SpriteTest, PicturesAheadLoadOneAFrameAfterTheFirstPicture) {
    const AheadResources ahead;
    renderer_->SetPictures(&ahead);
    SceneObject& canvas = CanvasWithBackdrop();
    Draw();
    Draw();
    EXPECT_EQ(renderer_->TextureUploads(), 1) << "the font only, in the first picture and next";
    Draw();
    EXPECT_EQ(renderer_->TextureUploads(), 2) << "one picture ahead";
    Image(canvas, {0, 0}, {400, 400}, "clear");
    Image(canvas, {0, 300}, {100, 100}, "checker");
    Draw();
    EXPECT_EQ(renderer_->TextureUploads(), 3) << "the checker drawn first, nothing ahead";
    Draw();
    EXPECT_EQ(renderer_->TextureUploads(), 3) << "nothing left ahead";
}

TEST_F(SpriteTest, MissingPictureLogsOnceAndDrawsThePlainLook) {
    engine::LogCapture log;
    Image(CanvasWithBackdrop(), {0, 0}, {400, 400}, "UI/no-such-picture");
    Draw();
    const Picture p = Draw();
    EXPECT_EQ(log.Count("UI/no-such-picture"), 1u);
    const Pixel centre = At(p, kWidth / 2, kHeight / 2);
    EXPECT_TRUE(NearOpaque(centre, kPlainGrey)) << Describe(centre);
}

TEST_F(SpriteTest, NoPicturesDrawsThePlainLookSilently) {
    engine::LogCapture log;
    renderer_->SetPictures(nullptr);
    Image(CanvasWithBackdrop(), {0, 0}, {400, 400}, "UI/red-dot");
    const Picture p = Draw();
    EXPECT_TRUE(log.Lines().empty());
    const Pixel centre = At(p, kWidth / 2, kHeight / 2);
    EXPECT_TRUE(NearOpaque(centre, kPlainGrey)) << Describe(centre);
}

}  // namespace
