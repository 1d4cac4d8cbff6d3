// The desktop window and input backend: one GLFW window with an OpenGL ES 3.0 context, whose
// mouse, keys, focus and size it hands to the engine; the game's 9:16 picture letterboxed in it.
//
// Contract it fills (platform/window.h):
//   screen            - the engine's screen is the game's picture: the largest 9:16 rectangle
//                       that fits the framebuffer, centred, in real framebuffer pixels (sharp on
//                       a display with a content scale above 1); the rest are bars. Its size is
//                       reported with Engine::SetScreen and onResize on the first Poll and
//                       whenever it or the framebuffer changes; GameArea() says where it lies;
//   window and input  - the left mouse button and the cursor are the primary pointer: a press,
//                       moves while the button is down (a touch screen has no hover) and a
//                       release, in the picture's pixels with the origin at its bottom-left; a
//                       press on a bar is outside the game and none of it reaches the engine;
//                       moves and the release of a press in the picture are kept to its edges,
//                       as a finger stays on its screen; Escape or Backspace released is the back
//                       key; losing focus or being iconified is Engine::SetFocus(false) (a held
//                       button is released first), regaining focus is SetFocus(true);
//   fullscreen        - F11 or Alt+Enter toggles it on the monitor the window is on; back in a
//                       window it has its size and place from before; onStateChanged then;
//   opening           - at a remembered state fitted to the monitors, else at the reference
//                       size times the monitor's content scale, at most ~85 % of its work-area
//                       height, 9:16;
//   capabilities      - DesktopCapabilities(): not mobile, a display, no sound yet, shares files;
//   refresh           - the primary monitor's refresh rate (60 when unknown);
//   frame loop        - none here: backends/desktop/desktop_loop.h drives Poll and Present;
//   renderer          - the context is current on the thread that called Open.
// One GlfwWindow at a time: it initialises GLFW in Open and terminates it when destroyed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backends/desktop/window_state.h"
#include "platform/engine.h"
#include "platform/math.h"
#include "platform/visual.h"
#include "platform/window.h"

struct GLFWwindow;

namespace engine {

// The portrait reference resolution is 720 x 1280; the window opens at this fraction of it
// (times the monitor's content scale).
inline constexpr int kDefaultWindowWidth = 405;
inline constexpr int kDefaultWindowHeight = 720;
// The most of a monitor's work-area height a new window takes.
inline constexpr double kDefaultWindowShare = 0.85;

struct WindowSize {
    int width = 0;
    int height = 0;
};

// Where the game's picture lies in the framebuffer (pixels, origin at the bottom-left), and
// the framebuffer's size.
struct GameArea {
    int x = 0, y = 0, width = 0, height = 0;
    int framebufferWidth = 0, framebufferHeight = 0;
};

// `wanted`, scaled down in proportion to fit a work area (a zero area leaves it as is).
WindowSize FitWindow(WindowSize wanted, WindowSize workArea);

// The size a new window opens at: the reference size times `contentScale`, no taller than
// kDefaultWindowShare of the work area's height and no wider than the work area, 9:16.
WindowSize DefaultWindowSize(WindowSize workArea, float contentScale);

// The largest 9:16 rectangle that fits a framebuffer of `width` x `height`, centred.
GameArea Letterbox(int width, int height);

// A cursor position in window coordinates (top-left origin, screen coordinates) as framebuffer
// pixels with the origin at the bottom-left. A window with no size gives the origin.
Vec2 WindowToScreen(double x, double y, int windowW, int windowH, int fbW, int fbH);

// A framebuffer position as the picture's pixels (origin at its bottom-left), and whether it
// lies in the picture.
Vec2 FramebufferToGame(Vec2 framebuffer, const GameArea& area);
bool InGame(Vec2 game, const GameArea& area);
// A picture position kept to the picture's edges.
Vec2 KeepInGame(Vec2 game, const GameArea& area);

// What a desktop window can do.
Capabilities DesktopCapabilities();

class GlfwWindow : public Window {
public:
    GlfwWindow() = default;
    ~GlfwWindow() override;
    GlfwWindow(const GlfwWindow&) = delete;
    GlfwWindow& operator=(const GlfwWindow&) = delete;

    // A resizable window of `width` x `height` screen coordinates (scaled down to fit the
    // monitor's work area) with an OpenGL ES 3.0 context, made current, vsync on. False with
    // `error` set when GLFW cannot start (no display) or no such context can be made.
    bool Open(int width, int height, const std::string& title, std::string& error);
    // The same at `remembered` fitted to the monitors (fullscreen when it says so), or at
    // DefaultWindowSize when there is nothing remembered.
    bool Open(const std::optional<WindowState>& remembered, const std::string& title,
              std::string& error);
    bool IsOpen() const { return window_ != nullptr; }

    // Processes pending window events and hands them to `engine` (see the contract above).
    void Poll(Engine& engine) override;
    // The user asked to close the window (or it never opened).
    bool ShouldClose() const override;
    // Shows the frame drawn since the last Present.
    void Present() override;
    // The game's picture: its size in pixels and the pixels per screen coordinate.
    Screen FramebufferScreen() const override;
    int RefreshRate() const override;
    Capabilities GetCapabilities() const override { return DesktopCapabilities(); }

    // Where the picture lies in the framebuffer now.
    GameArea Area() const;
    bool IsFullscreen() const;
    bool IsIconified() const;
    void ToggleFullscreen();
    // The windowed size and place (those from before fullscreen while fullscreen) and the
    // choice, to remember.
    WindowState State() const;
    // The window's icon at several sizes (the system picks); pictures that are empty are left out.
    void SetIcon(const std::vector<Picture>& sizes);
    // The work areas of the connected monitors (after Open, or empty).
    std::vector<ScreenRect> WorkAreas() const;

    // Told after a fullscreen toggle, so that the choice can be kept at once.
    std::function<void()> onStateChanged;

    // The GLFW window itself, for what this class does not cover (null until opened).
    GLFWwindow* Handle() const { return window_; }

private:
    static GlfwWindow& From(GLFWwindow* window);
    static void OnMouseButton(GLFWwindow* window, int button, int action, int mods);
    static void OnCursor(GLFWwindow* window, double x, double y);
    static void OnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void OnChar(GLFWwindow* window, unsigned int codepoint);
    static void OnFocus(GLFWwindow* window, int focused);
    static void OnIconify(GLFWwindow* window, int iconified);
    static void OnRefresh(GLFWwindow* window);
    bool Start(std::string& error);
    bool CreateWindow(WindowSize size, const std::string& title, std::string& error);
    void Attach();
    Vec2 CursorToGame(double x, double y) const;
    void ReleaseHeld();
    void ReportSize(Engine& engine);

    GLFWwindow* window_ = nullptr;
    bool initialised_ = false;
    Engine* polling_ = nullptr;  // the engine events go to, during Poll only
    bool held_ = false;          // the left button went down in the picture and is still down
    bool toggleWanted_ = false;  // a fullscreen key came during Poll
    WindowState windowed_;       // the windowed size and place, kept while fullscreen
    GameArea reportedArea_;
    Screen reported_{0, 0, 0.0f};
};

}  // namespace engine
