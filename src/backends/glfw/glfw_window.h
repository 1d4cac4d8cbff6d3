// The desktop window and input backend: one GLFW window with an OpenGL ES 3.0 context, whose
// mouse, keys, focus and size it hands to the engine.
//
// Contract it fills (platform/window.h):
//   window and input  - the left mouse button and the cursor are the primary pointer: a press,
//                       moves while the button is down (a touch screen has no hover) and a
//                       release, in framebuffer pixels with the origin at the bottom-left;
//                       Escape or Backspace released is the back key; losing focus or being
//                       iconified is Engine::SetFocus(false) (a held button is released then),
//                       regaining focus is SetFocus(true); the framebuffer size is reported with
//                       Engine::SetScreen on the first Poll and whenever it changes;
//   capabilities      - DesktopCapabilities(): not mobile, a display, no sound yet, shares files;
//   refresh           - the primary monitor's refresh rate (60 when unknown);
//   frame loop        - none here: backends/desktop/desktop_loop.h drives Poll and Present;
//   renderer          - the context is current on the thread that called Open; onResize tells
//                       the renderer the framebuffer size (first Poll, then on every change).
// One GlfwWindow at a time: it initialises GLFW in Open and terminates it when destroyed.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/math.h"
#include "platform/window.h"

struct GLFWwindow;

namespace engine {

// The portrait reference resolution is 720 x 1280; the window opens at this fraction of it.
inline constexpr int kDefaultWindowWidth = 405;
inline constexpr int kDefaultWindowHeight = 720;

struct WindowSize {
    int width = 0;
    int height = 0;
};

// `wanted`, scaled down in proportion to fit a work area (a zero area leaves it as is).
WindowSize FitWindow(WindowSize wanted, WindowSize workArea);

// A cursor position in window coordinates (top-left origin, screen coordinates) as framebuffer
// pixels with the origin at the bottom-left. A window with no size gives the origin.
Vec2 WindowToScreen(double x, double y, int windowW, int windowH, int fbW, int fbH);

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
    bool IsOpen() const { return window_ != nullptr; }

    // Processes pending window events and hands them to `engine` (see the contract above).
    void Poll(Engine& engine) override;
    // The user asked to close the window (or it never opened).
    bool ShouldClose() const override;
    // Shows the frame drawn since the last Present.
    void Present() override;
    Screen FramebufferScreen() const override;
    int RefreshRate() const override;
    Capabilities GetCapabilities() const override { return DesktopCapabilities(); }
    // The GLFW window itself, for what this class does not cover (null until opened).
    GLFWwindow* Handle() const { return window_; }

private:
    static GlfwWindow& From(GLFWwindow* window);
    static void OnMouseButton(GLFWwindow* window, int button, int action, int mods);
    static void OnCursor(GLFWwindow* window, double x, double y);
    static void OnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void OnFocus(GLFWwindow* window, int focused);
    static void OnIconify(GLFWwindow* window, int iconified);
    bool CreateWindow(WindowSize size, const std::string& title, std::string& error);
    Vec2 CursorToScreen(double x, double y) const;
    void ReleaseHeld();
    void ReportSize(Engine& engine);

    GLFWwindow* window_ = nullptr;
    bool initialised_ = false;
    Engine* polling_ = nullptr;  // the engine events go to, during Poll only
    bool held_ = false;          // the left button is down
    Screen reported_{0, 0, 0.0f};
};

}  // namespace engine
