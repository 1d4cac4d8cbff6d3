// The desktop window as a player meets it, on a real (or virtual) display with a real pointer
// (xdotool): the 9:16 picture with bars at any size and fullscreen, presses through the
// letterbox, the icon, and a run that pauses when the window loses focus with the button held.
// Without a window manager (a bare virtual display) focus is set directly and there is no
// minimising, so minimising is left to the code's own path (it is the focus loss's).
#include <GLES3/gl3.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "app/game_setup.h"
#include "backends/desktop/folder_resources.h"
#include "backends/desktop/share_folder.h"
#include "backends/gles/gles_renderer.h"
#include "backends/glfw/glfw_window.h"
#include "platform/local_services.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "run/game_manager.h"
#include "scenes/controls.h"

// Last: Xlib's macros (None, Bool, Status) would rename what the headers above declare.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// GLFW's own X11 accessors; its native header would also want the RandR headers.
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace {

using engine::GameArea;
using engine::Picture;
using engine::Vec2;

bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

class LetterboxWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
        if (!HaveXdotool()) GTEST_SKIP() << "no xdotool (scripts/lib/deps.sh installs it)";
        std::string error;
        if (!window_.Open(std::nullopt, "letterbox_tests", error)) {
            if (error.rfind("cannot start GLFW", 0) == 0) GTEST_SKIP() << error;
            FAIL() << error;
        }
        glfwFocusWindow(window_.Handle());
        window_.onResize = [this](int width, int height) {
            renderer_.SetViewport(width, height);
            const GameArea area = window_.Area();
            renderer_.SetScreenPlacement(area.x, area.y, area.framebufferWidth,
                                         area.framebufferHeight);
        };
        engine_.SetCapabilities(engine::DesktopCapabilities());
        ivorela::SetUpGame(engine_, ivorela::Options{}, nullptr, 7);
        engine_.SetRenderer(&renderer_);
        engine_.LoadSceneAsync(0);
        Frames(30);
    }

    void TearDown() override {
        engine_.SetRenderer(nullptr);
        window_.onResize = nullptr;
    }

    // One frame as the desktop loop runs it, the screen's framebuffer still to be shown.
    void Frame() {
        window_.Poll(engine_);
        engine_.Frame(1.0f / 60.0f);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Frame();
            window_.Present();
        }
    }
    // Frames until `done` (true) or ten seconds: the display server answers in its own time,
    // and a sanitised build on a busy machine draws slowly.
    bool FramesUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frames(1);
        }
        return true;
    }

    // The pointer at a framebuffer position (bottom-left origin), in the window's coordinates.
    std::string WindowPoint(Vec2 framebuffer) const {
        const engine::Screen screen = window_.FramebufferScreen();
        const GameArea area = window_.Area();
        const double x = framebuffer.x / screen.pixelRatio;
        const double y = (area.framebufferHeight - framebuffer.y) / screen.pixelRatio;
        return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
    }
    void Pointer(const std::string& action, Vec2 framebuffer) {
        const std::string window = std::to_string(glfwGetX11Window(window_.Handle()));
        const std::string command =
            "xdotool mousemove --window " + window + " " + WindowPoint(framebuffer) + " " + action;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // A key pressed and released on the keyboard, which the window has the focus of.
    void Key(const std::string& keys) {
        const std::string command = "xdotool key " + keys;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // A point of the game's picture as a framebuffer position.
    Vec2 InPicture(Vec2 game) const {
        const GameArea area = window_.Area();
        return {game.x + area.x, game.y + area.y};
    }

    // The whole screen's framebuffer as drawn by the last Frame, rows from the top.
    Picture ReadScreen() const {
        const GameArea area = window_.Area();
        Picture screen;
        screen.width = area.framebufferWidth;
        screen.height = area.framebufferHeight;
        std::vector<uint8_t> bottomUp(static_cast<size_t>(screen.width) * screen.height * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, screen.width, screen.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
        const size_t row = static_cast<size_t>(screen.width) * 4;
        screen.rgba.resize(bottomUp.size());
        for (int y = 0; y < screen.height; ++y) {
            std::copy_n(
                bottomUp.begin() + static_cast<std::ptrdiff_t>(row * (screen.height - 1 - y)), row,
                screen.rgba.begin() + static_cast<std::ptrdiff_t>(row * y));
        }
        return screen;
    }

    // The screen holds the drawn frame whole in the letterbox and one bar colour around it.
    void ExpectWholePictureWithBars(const std::string& shot) {
        Frame();
        const Picture screen = ReadScreen();
        const Picture frame = renderer_.ReadFrame();
        window_.Present();
        const GameArea area = window_.Area();
        // IVORELA_SHOTS=<folder> keeps what the screen showed, to look at.
        if (const char* shots = std::getenv("IVORELA_SHOTS")) {
            engine::WritePng(std::string(shots) + "/" + shot, screen);
        }
        ASSERT_EQ(frame.width, area.width);
        ASSERT_EQ(frame.height, area.height);
        EXPECT_EQ(engine_.screen().width, area.width);
        EXPECT_EQ(engine_.screen().height, area.height);
        ASSERT_GT(area.x + area.y, 0)
            << "no bars at " << area.framebufferWidth << "x" << area.framebufferHeight;
        const int top = area.framebufferHeight - area.y - area.height;  // rows from the top
        std::set<uint32_t> bars;
        size_t differing = 0;
        for (int y = 0; y < screen.height; ++y) {
            for (int x = 0; x < screen.width; ++x) {
                const uint8_t* p = &screen.rgba[(static_cast<size_t>(y) * screen.width + x) * 4];
                const bool inside =
                    x >= area.x && x < area.x + area.width && y >= top && y < top + area.height;
                if (!inside) {
                    bars.insert(p[0] << 16 | p[1] << 8 | p[2]);
                    continue;
                }
                const uint8_t* f =
                    &frame.rgba[(static_cast<size_t>(y - top) * frame.width + (x - area.x)) * 4];
                if (p[0] != f[0] || p[1] != f[1] || p[2] != f[2]) ++differing;
            }
        }
        EXPECT_EQ(differing, 0u) << "the picture in the letterbox is not the whole frame";
        ASSERT_EQ(bars.size(), 1u) << "the bars are not one colour";
        // A colour of the scene, not black and not the picture's own edge.
        EXPECT_NE(*bars.begin(), 0u);
        const uint8_t* edge = &frame.rgba[0];
        EXPECT_NE(*bars.begin(), static_cast<uint32_t>(edge[0] << 16 | edge[1] << 8 | edge[2]));
    }

    engine::Engine engine_;
    engine::GlfwWindow window_;  // after the engine: the window closes first
    engine::FolderResources assets_{engine::AssetsBesideExecutable()};
    engine::GlesRenderer renderer_{assets_};  // last: goes first, while the context is there
};

// F11 goes fullscreen, Alt+Enter comes back.
TEST_F(LetterboxWindowTest, AResizedAndAFullscreenWindowShowTheWholePictureWithBars) {
    glfwSetWindowSize(window_.Handle(), 800, 600);
    ASSERT_TRUE(FramesUntil([&] { return window_.Area().framebufferWidth == 800; }));
    ExpectWholePictureWithBars("letterbox_800x600.png");

    Key("F11");
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = glfwGetVideoMode(monitor);
    ASSERT_TRUE(FramesUntil([&] { return window_.Area().framebufferWidth == mode->width; }));
    EXPECT_TRUE(window_.IsFullscreen());
    ExpectWholePictureWithBars("letterbox_fullscreen.png");
    // A level's 3-D scene too, its bars in its own sky's shade.
    engine_.LoadSceneAsync(3);
    ASSERT_TRUE(FramesUntil([&] { return engine_.ActiveSceneIndex() == 3; }));
    Frames(10);
    ExpectWholePictureWithBars("letterbox_fullscreen_level3.png");

    // Back in a window at the size it had; the choice is what is remembered.
    EXPECT_TRUE(window_.State().fullscreen);
    EXPECT_EQ(window_.State().width, 800);
    Key("alt+Return");
    ASSERT_TRUE(FramesUntil([&] { return window_.Area().framebufferWidth == 800; }));
    EXPECT_FALSE(window_.State().fullscreen);
}

TEST_F(LetterboxWindowTest, APressOnABarDoesNotReachTheGameAndOneInThePictureDoes) {
    glfwSetWindowSize(window_.Handle(), 800, 600);
    ASSERT_TRUE(FramesUntil([&] { return window_.Area().framebufferWidth == 800; }));
    const GameArea area = window_.Area();
    std::vector<engine::PointerEvent> events;
    const auto collect = [&] {
        Frames(1);
        for (const auto& e : engine_.input().FrameEvents()) events.push_back(e);
    };

    Pointer("mousedown 1", {area.x / 2.0f, 300});  // the left bar
    for (int i = 0; i < 5; ++i) collect();
    Pointer("mouseup 1", {area.x / 2.0f, 300});
    for (int i = 0; i < 5; ++i) collect();
    EXPECT_TRUE(events.empty()) << "a press on the bar reached the game";

    Pointer("mousedown 1", InPicture({100, 200}));
    for (int i = 0; i < 5; ++i) collect();
    Pointer("mouseup 1", InPicture({100, 200}));
    for (int i = 0; i < 5; ++i) collect();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, engine::PointerEventKind::Press);
    EXPECT_NEAR(events[0].position.x, 100, 1.0);
    EXPECT_NEAR(events[0].position.y, 200, 1.0);
    EXPECT_EQ(events[1].kind, engine::PointerEventKind::Release);
}

TEST_F(LetterboxWindowTest, ALevelCardPressedThroughTheLetterboxOpensIt) {
    glfwSetWindowSize(window_.Handle(), 900, 500);
    ASSERT_TRUE(FramesUntil([&] { return window_.Area().framebufferWidth == 900; }));
    Frames(30);
    engine::UiButton* card = ivorela::FindActiveControl(engine_, "MainScreenManager.OpenLevel(1)");
    ASSERT_NE(card, nullptr);
    const std::optional<Vec2> centre = ivorela::ControlCentre(*card);
    ASSERT_TRUE(centre);
    Pointer("click 1", InPicture(*centre));
    ASSERT_TRUE(FramesUntil([&] { return engine_.ActiveSceneIndex() == 1; }))
        << "level 1 did not open";
}

TEST_F(LetterboxWindowTest, TheWindowHasTheGamesIconAtTheUsualSizes) {
    std::vector<Picture> icons;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        icons.push_back(engine::ReadPngFile(assets_.Root() + "/icons/ivorela-" +
                                            std::to_string(size) + ".png"));
        ASSERT_EQ(icons.back().width, size) << "no " << size << " px icon in " << assets_.Root();
    }
    window_.SetIcon(icons);
    Frames(2);

    Display* display = glfwGetX11Display();
    const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(display, glfwGetX11Window(window_.Handle()), property, 0, 1 << 20,
                                 False, XA_CARDINAL, &type, &format, &count, &after, &data),
              Success);
    ASSERT_NE(data, nullptr) << "no _NET_WM_ICON";
    // Each icon: its width, its height, then its pixels (a long each).
    const auto* longs = reinterpret_cast<const unsigned long*>(data);
    std::set<unsigned long> sizes;
    for (unsigned long i = 0; i + 2 <= count;) {
        EXPECT_EQ(longs[i], longs[i + 1]) << "a square icon";
        sizes.insert(longs[i]);
        i += 2 + longs[i] * longs[i + 1];
    }
    XFree(data);
    EXPECT_EQ(sizes, (std::set<unsigned long>{16, 32, 48, 64, 128, 256}));
}

// A window opens as it was left: its size and place, or fullscreen with them kept to come back to.
TEST(RememberedWindow, OpensAtItsSizeAndPlaceOrFullscreen) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run -a)";
    for (const bool fullscreen : {false, true}) {
        engine::GlfwWindow window;
        std::string error;
        const engine::WindowState remembered{500, 600, true, 30, 40, fullscreen};
        ASSERT_TRUE(window.Open(remembered, "remembered_tests", error)) << error;
        const engine::WindowState state = window.State();
        EXPECT_EQ(window.IsFullscreen(), fullscreen);
        EXPECT_EQ(state.fullscreen, fullscreen);
        EXPECT_EQ(state.width, 500);
        EXPECT_EQ(state.height, 600);
        EXPECT_EQ(state.x, 30);
        EXPECT_EQ(state.y, 40);
    }
}

TEST_F(LetterboxWindowTest, LosingFocusWithTheButtonHeldPausesARun) {
    engine_.LoadSceneAsync(1);
    ASSERT_TRUE(FramesUntil([&] { return Marvolt::Skelda::GameManager::gameManagerRef; }));
    Frames(10);
    auto& run = *Marvolt::Skelda::GameManager::gameManagerRef;
    const Vec2 middle{engine_.screen().width / 2.0f, engine_.screen().height / 3.0f};
    Pointer("mousedown 1", InPicture(middle));
    ASSERT_TRUE(FramesUntil([&] { return run.gameIsStarted; })) << "the press started no run";
    Frames(10);
    ASSERT_FALSE(run.PausePanel->ActiveInHierarchy());
    ASSERT_EQ(engine_.time().TimeScale(), 1.0f);

    // Another window takes the focus while the button is still down.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    GLFWwindow* other = glfwCreateWindow(100, 100, "other", nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    glfwFocusWindow(other);
    const bool paused = FramesUntil([&] { return run.PausePanel->ActiveInHierarchy(); });
    Pointer("mouseup 1", InPicture(middle));
    glfwDestroyWindow(other);
    ASSERT_TRUE(paused) << "the run went on with the focus elsewhere";
    EXPECT_FALSE(engine_.HasFocus());
    EXPECT_EQ(engine_.time().TimeScale(), 0.0f);
}

}  // namespace

namespace {

// The keyboard types into a focused text field (characters, Backspace, Enter) and none of its
// keys reaches the game as the back key; with no field focused, Backspace is the back key again.
TEST_F(LetterboxWindowTest, TheKeyboardTypesIntoAFocusedTextField) {
    engine::SceneObject& canvas = engine_.CreateObject("TypingCanvas");
    canvas.AddComponent<engine::UiCanvas>().sortOrder = 100;
    engine::SceneObject& at = canvas.CreateChild("Typed");
    at.AddComponent<engine::UiRect>().sizeDelta = {400, 80};
    engine::UiTextField& field = at.AddComponent<engine::UiTextField>();
    std::string submitted;
    field.onSubmit = [&](const std::string& text) { submitted = text; };
    field.Focus();
    Frames(2);
    Key("A d a BackSpace y Return");
    ASSERT_TRUE(FramesUntil([&] { return !submitted.empty(); }));
    EXPECT_EQ(submitted, "Ady");
    EXPECT_FALSE(engine_.services().Local()->CurrentAlert());  // no Backspace went back

    Key("BackSpace");  // on the home screen: the back key asks whether to leave
    EXPECT_TRUE(FramesUntil([&] { return engine_.services().Local()->CurrentAlert() != nullptr; }));
}

}  // namespace
