// The desktop window backend and frame loop: coordinate and size conversions, and the real home
// scene stepped in a window (skipped when there is no display).
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "backends/desktop/desktop_loop.h"
#include "backends/desktop/folder_resources.h"
#include "backends/gles/gles_renderer.h"
#include "backends/glfw/glfw_window.h"

namespace {

using engine::Vec2;
using engine::WindowSize;

TEST(WindowConversion, WindowCoordinatesBecomeBottomLeftFramebufferPixels) {
    struct Case {
        double x, y;
        int windowW, windowH, fbW, fbH;
        Vec2 expected;
    };
    const std::vector<Case> cases = {
        {0, 0, 405, 720, 405, 720, {0, 720}},          // top-left corner
        {405, 720, 405, 720, 405, 720, {405, 0}},      // bottom-right corner
        {100, 200, 405, 720, 405, 720, {100, 520}},    // y flips
        {100, 200, 405, 720, 810, 1440, {200, 1040}},  // a pixel ratio of 2
        {10, 10, 100, 200, 150, 100, {15, 95}},        // unequal scales per axis
        {50, 50, 0, 0, 405, 720, {0, 0}},              // an iconified window
    };
    for (const Case& c : cases) {
        const Vec2 got = engine::WindowToScreen(c.x, c.y, c.windowW, c.windowH, c.fbW, c.fbH);
        EXPECT_FLOAT_EQ(got.x, c.expected.x) << "at " << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(got.y, c.expected.y) << "at " << c.x << "," << c.y;
    }
}

TEST(WindowConversion, DefaultSizeShrinksInProportionToTheWorkArea) {
    struct Case {
        WindowSize workArea;
        WindowSize expected;
    };
    const WindowSize wanted{engine::kDefaultWindowWidth, engine::kDefaultWindowHeight};
    const std::vector<Case> cases = {
        {{1920, 1080}, {405, 720}},  // fits
        {{405, 720}, {405, 720}},    // fits exactly
        {{1366, 700}, {393, 700}},   // too short
        {{300, 1000}, {300, 533}},   // too narrow
        {{0, 0}, {405, 720}},        // no monitor known
    };
    for (const Case& c : cases) {
        const WindowSize got = engine::FitWindow(wanted, c.workArea);
        EXPECT_EQ(got.width, c.expected.width) << c.workArea.width << "x" << c.workArea.height;
        EXPECT_EQ(got.height, c.expected.height) << c.workArea.width << "x" << c.workArea.height;
    }
}

TEST(WindowConversion, ANewWindowIsTheReferenceSizeScaledToFitMostOfTheScreen) {
    struct Case {
        WindowSize workArea;
        float scale;
        WindowSize expected;
    };
    const std::vector<Case> cases = {
        {{1920, 1050}, 1.0f, {405, 720}},   // room to spare: the reference size
        {{3840, 2100}, 2.0f, {810, 1440}},  // a content scale of 2: the same size to the eye
        {{2560, 1400}, 2.0f, {669, 1190}},  // scaled past 85 % of the height: held to it, 9:16
        {{1366, 740}, 1.0f, {353, 629}},    // a short laptop screen
        {{0, 0}, 1.5f, {608, 1080}},        // no monitor known: scaled, unfitted
    };
    for (const Case& c : cases) {
        const WindowSize got = engine::DefaultWindowSize(c.workArea, c.scale);
        EXPECT_EQ(got.width, c.expected.width) << c.workArea.height << " at " << c.scale;
        EXPECT_EQ(got.height, c.expected.height) << c.workArea.height << " at " << c.scale;
    }
}

TEST(Letterbox, TheLargestCentred916PictureInAnyFramebuffer) {
    struct Case {
        int width, height;
        engine::GameArea expected;  // x, y, width, height
    };
    const std::vector<Case> cases = {
        {405, 720, {0, 0, 405, 720}},       // 9:16 exactly: no bars
        {800, 600, {231, 0, 338, 600}},     // wide: bars left and right
        {1280, 1024, {352, 0, 576, 1024}},  // a fullscreen 5:4 monitor
        {400, 1000, {0, 144, 400, 711}},    // tall: bars above and below
        {1, 1, {0, 0, 1, 1}},               // never smaller than a pixel
        {0, 720, {0, 0, 0, 0}},             // iconified: no picture
    };
    for (const Case& c : cases) {
        const engine::GameArea got = engine::Letterbox(c.width, c.height);
        EXPECT_EQ(got.x, c.expected.x) << c.width << "x" << c.height;
        EXPECT_EQ(got.y, c.expected.y) << c.width << "x" << c.height;
        EXPECT_EQ(got.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_EQ(got.height, c.expected.height) << c.width << "x" << c.height;
    }
}

TEST(Letterbox, PointerPositionsGoThroughTheSameTransform) {
    const engine::GameArea area = engine::Letterbox(800, 600);  // the picture at x 231..569
    struct Case {
        Vec2 framebuffer;
        bool inGame;
        Vec2 kept;
    };
    const std::vector<Case> cases = {
        {{231, 0}, true, {0, 0}},        // the picture's bottom-left pixel
        {{400, 300}, true, {169, 300}},  // the middle
        {{568.5f, 599}, true, {337.5f, 599}},
        {{230, 300}, false, {0, 300}},    // the left bar
        {{569, 300}, false, {338, 300}},  // the right bar begins past the last column
        {{700, 650}, false, {338, 600}},  // beyond a corner: kept to it
    };
    for (const Case& c : cases) {
        const Vec2 game = engine::FramebufferToGame(c.framebuffer, area);
        EXPECT_EQ(engine::InGame(game, area), c.inGame)
            << c.framebuffer.x << "," << c.framebuffer.y;
        const Vec2 kept = engine::KeepInGame(game, area);
        EXPECT_FLOAT_EQ(kept.x, c.kept.x) << c.framebuffer.x << "," << c.framebuffer.y;
        EXPECT_FLOAT_EQ(kept.y, c.kept.y) << c.framebuffer.x << "," << c.framebuffer.y;
    }
}

TEST(WindowPacing, TheGamesTargetElseTheDisplaysRefresh) {
    struct Case {
        int target, refresh, expected;
    };
    const std::vector<Case> cases = {
        {60, 144, 60},                // the game asks: kept whatever the display does
        {20, 60, 20},  {-1, 75, 75},  // left to the platform: the display's refresh
        {0, 60, 60},   {-1, 0, 60},   // a display that does not say
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::PacedFrameRate(c.target, c.refresh), c.expected)
            << c.target << " on " << c.refresh << " Hz";
    }
}

// The picture is held to its frame's end less the longest of the last eight swaps, and not at
// all where the swap waits for the display's refresh.
TEST(WindowPacing, PicturesGoUpOnTheBeatLessTheLongestRecentSwap) {
    using std::chrono::milliseconds;
    struct Case {
        const char* what;
        std::vector<int> swaps;  // ms, oldest first
        int heldTo;              // ms after the frame's start
    };
    const std::vector<Case> cases = {
        {"no swap yet", {}, 16},
        {"quick swaps", {5, 4, 5}, 11},
        {"one slow swap among the last eight", {9, 5, 5, 5, 5, 5, 5, 5}, 7},
        {"a slow swap nine swaps ago", {9, 5, 5, 5, 5, 5, 5, 5, 5}, 11},
        {"swaps that wait for the refresh", {20, 16}, 0},
    };
    const engine::PresentBeat::Clock::time_point start{milliseconds(1000)};
    for (const Case& c : cases) {
        engine::PresentBeat beat;
        for (int swap : c.swaps) beat.AddSwap(milliseconds(swap));
        EXPECT_EQ(beat.PresentAt(start, milliseconds(16)), start + milliseconds(c.heldTo))
            << c.what;
    }
}

// A real window over the real game; no display is a skip, never a failure.
class WindowLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
            GTEST_SKIP() << "no display (run under xvfb-run -a)";
        }
        std::string error;
        if (!window_.Open(engine::kDefaultWindowWidth, engine::kDefaultWindowHeight, "window_tests",
                          error)) {
            // A display that GLFW cannot reach is a skip; one without the context is a fault.
            if (error.rfind("cannot start GLFW", 0) == 0) GTEST_SKIP() << error;
            FAIL() << error;
        }
        engine_.SetCapabilities(engine::DesktopCapabilities());
        ivorela::SetUpGame(engine_, ivorela::Options{}, nullptr, 7);
        engine_.LoadSceneAsync(0);
    }

    // Asks the game to quit in the `frames`-th frame from now, as a game's quit button would.
    void QuitAfter(int frames) {
        engine_.PostCallback([this, frames] {
            if (frames <= 1) {
                engine_.Quit();
            } else {
                QuitAfter(frames - 1);
            }
        });
    }

    engine::Engine engine_;
    engine::GlfwWindow window_;  // after the engine: the window closes first
};

TEST_F(WindowLoopTest, StepsTheHomeSceneAndReportsTheFramebuffer) {
    std::vector<std::pair<int, int>> resizes;
    window_.onResize = [&](int w, int h) { resizes.emplace_back(w, h); };
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(engine::StepWindowFrame(engine_, window_, 1.0f / 60.0f));

    EXPECT_EQ(engine_.time().FrameCount(), 5u);
    EXPECT_EQ(engine_.ActiveSceneIndex(), 0);
    const engine::Screen fb = window_.FramebufferScreen();
    EXPECT_GT(fb.width, 0);
    EXPECT_EQ(engine_.screen().width, fb.width);
    EXPECT_EQ(engine_.screen().height, fb.height);
    EXPECT_FLOAT_EQ(engine_.screen().pixelRatio, fb.pixelRatio);
    // Told once, on the first poll: the size has not changed since.
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0], std::make_pair(fb.width, fb.height));
    EXPECT_TRUE(engine_.capabilities().display);
    EXPECT_FALSE(engine_.input().IsMobilePlatform());
}

TEST_F(WindowLoopTest, AResizeReachesTheEngineAndTheRenderer) {
    std::vector<std::pair<int, int>> resizes;
    window_.onResize = [&](int w, int h) { resizes.emplace_back(w, h); };
    ASSERT_TRUE(engine::StepWindowFrame(engine_, window_, 1.0f / 60.0f));
    glfwSetWindowSize(window_.Handle(), 300, 500);
    // The display server answers in its own time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (engine_.screen().height != 500 && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(engine::StepWindowFrame(engine_, window_, 1.0f / 60.0f));
    }
    // The game's picture: 9:16 in the middle of the 300 x 500 framebuffer.
    const engine::Screen picture = window_.FramebufferScreen();
    const engine::GameArea area = window_.Area();
    EXPECT_EQ(area.framebufferWidth, static_cast<int>(300 * picture.pixelRatio));
    EXPECT_EQ(engine_.screen().width, area.width);
    EXPECT_EQ(engine_.screen().height, area.height);
    EXPECT_EQ(picture.width, area.width);
    EXPECT_EQ(area.height, area.framebufferHeight);
    EXPECT_NEAR(area.width * 16.0 / area.height, 9.0, 0.05);
    ASSERT_EQ(resizes.size(), 2u);
    EXPECT_EQ(resizes[1], std::make_pair(area.width, area.height));
}

TEST_F(WindowLoopTest, QuitRequestedEndsTheLoopAfterThatFrame) {
    QuitAfter(1);
    EXPECT_EQ(engine::RunWindowLoop(engine_, window_, nullptr), 0);
    EXPECT_EQ(engine_.time().FrameCount(), 1u);
    EXPECT_EQ(engine_.GetRenderer(), nullptr);
    // Once quit, a step runs no frame.
    EXPECT_FALSE(engine::StepWindowFrame(engine_, window_, 1.0f / 60.0f));
    EXPECT_EQ(engine_.time().FrameCount(), 1u);
}

TEST_F(WindowLoopTest, TheRendererDrawsTheHomeSceneAtTheWindowSize) {
    const engine::FolderResources assets(engine::AssetsBesideExecutable());
    engine::GlesRenderer renderer(assets);
    window_.onResize = [&](int w, int h) { renderer.SetViewport(w, h); };
    QuitAfter(3);
    EXPECT_EQ(engine::RunWindowLoop(engine_, window_, &renderer), 0);
    const engine::Picture frame = renderer.ReadFrame();
    const engine::Screen fb = window_.FramebufferScreen();
    EXPECT_EQ(frame.width, fb.width);
    EXPECT_EQ(frame.height, fb.height);
    window_.onResize = nullptr;
}

TEST_F(WindowLoopTest, PacesToTheTargetFrameRateOnRealTime) {
    engine_.time().SetTargetFrameRate(20);
    // A nominal first frame steps once, each 50 ms one three times: seven steps are three
    // shown frames.
    QuitAfter(7);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine::RunWindowLoop(engine_, window_, nullptr), 0);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    EXPECT_EQ(engine_.time().FrameCount(), 7u);
    // Two whole 50 ms frames were slept out before the third, which quit.
    EXPECT_GE(elapsed, 0.095);
    // The engine saw the real time in whole simulation steps.
    EXPECT_NEAR(engine_.time().RealTime(), 7.0 * engine::kSimulationStep, 1e-9);
}

// The home screen leaves the frame rate to the platform; on a virtual display, whose swap does
// not wait, the loop still keeps to the refresh instead of spinning.
TEST_F(WindowLoopTest, LeftToThePlatformKeepsToTheDisplaysRefresh) {
    ASSERT_LE(engine_.time().TargetFrameRate(), 0);
    QuitAfter(4);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(engine::RunWindowLoop(engine_, window_, nullptr), 0);
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(engine_.time().FrameCount(), 4u);
    EXPECT_GE(elapsed, 3.0 / window_.RefreshRate() - 0.002);
}

}  // namespace
