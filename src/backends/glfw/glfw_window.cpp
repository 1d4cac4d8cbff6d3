// The GLFW window: context creation, event callbacks and their hand-over to the engine.
#include "backends/glfw/glfw_window.h"

#include <GLFW/glfw3.h>

#include <algorithm>

namespace engine {
namespace {

std::string lastGlfwError;  // GLFW reports errors through a plain callback

void RecordError(int code, const char* description) {
    lastGlfwError = std::string(description ? description : "unknown") + " (GLFW error " +
                    std::to_string(code) + ")";
}

std::string TakeError(const std::string& what) {
    std::string error = what + (lastGlfwError.empty() ? "" : ": " + lastGlfwError);
    lastGlfwError.clear();
    return error;
}

WindowSize PrimaryWorkArea() {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!monitor) return {};
    int x = 0, y = 0;
    WindowSize area;
    glfwGetMonitorWorkarea(monitor, &x, &y, &area.width, &area.height);
    return area;
}

void ContextHints() {
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
}

}  // namespace

WindowSize FitWindow(WindowSize wanted, WindowSize workArea) {
    if (workArea.width <= 0 || workArea.height <= 0) return wanted;
    if (wanted.width <= workArea.width && wanted.height <= workArea.height) return wanted;
    const double scale = std::min(static_cast<double>(workArea.width) / wanted.width,
                                  static_cast<double>(workArea.height) / wanted.height);
    return {std::max(1, static_cast<int>(wanted.width * scale)),
            std::max(1, static_cast<int>(wanted.height * scale))};
}

Vec2 WindowToScreen(double x, double y, int windowW, int windowH, int fbW, int fbH) {
    if (windowW <= 0 || windowH <= 0) return {};
    const double sx = static_cast<double>(fbW) / windowW;
    const double sy = static_cast<double>(fbH) / windowH;
    return {static_cast<float>(x * sx), static_cast<float>(fbH - y * sy)};
}

Capabilities DesktopCapabilities() {
    Capabilities c;
    c.mobile = false;
    c.display = true;
    c.audio = false;  // set once a sound device opens
    c.shareFiles = true;
    return c;
}

GlfwWindow::~GlfwWindow() {
    if (window_) glfwDestroyWindow(window_);
    if (initialised_) glfwTerminate();
}

bool GlfwWindow::Open(int width, int height, const std::string& title, std::string& error) {
    if (window_) {
        error = "the window is already open";
        return false;
    }
    glfwSetErrorCallback(RecordError);
    if (!initialised_) {
        if (!glfwInit()) {
            error = TakeError("cannot start GLFW (is there a display?)");
            return false;
        }
        initialised_ = true;
    }
    const WindowSize size = FitWindow({width, height}, PrimaryWorkArea());
    if (!CreateWindow(size, title, error)) return false;
    glfwMakeContextCurrent(window_);
    glfwSwapInterval(1);
    glfwSetWindowUserPointer(window_, this);
    glfwSetMouseButtonCallback(window_, OnMouseButton);
    glfwSetCursorPosCallback(window_, OnCursor);
    glfwSetKeyCallback(window_, OnKey);
    glfwSetWindowFocusCallback(window_, OnFocus);
    glfwSetWindowIconifyCallback(window_, OnIconify);
    return true;
}

bool GlfwWindow::CreateWindow(WindowSize size, const std::string& title, std::string& error) {
    ContextHints();
    window_ = glfwCreateWindow(size.width, size.height, title.c_str(), nullptr, nullptr);
    if (window_) return true;
    // Some drivers give OpenGL ES only through EGL.
    lastGlfwError.clear();
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    window_ = glfwCreateWindow(size.width, size.height, title.c_str(), nullptr, nullptr);
    if (window_) return true;
    error = TakeError("cannot make a window with an OpenGL ES 3.0 context");
    return false;
}

void GlfwWindow::Poll(Engine& engine) {
    if (!window_) return;
    polling_ = &engine;
    glfwPollEvents();
    polling_ = nullptr;
    ReportSize(engine);
}

bool GlfwWindow::ShouldClose() const { return !window_ || glfwWindowShouldClose(window_); }

void GlfwWindow::Present() {
    if (window_) glfwSwapBuffers(window_);
}

Screen GlfwWindow::FramebufferScreen() const {
    Screen screen{0, 0, 1.0f};
    if (!window_) return screen;
    int windowW = 0, windowH = 0;
    glfwGetFramebufferSize(window_, &screen.width, &screen.height);
    glfwGetWindowSize(window_, &windowW, &windowH);
    if (windowW > 0) screen.pixelRatio = static_cast<float>(screen.width) / windowW;
    return screen;
}

void GlfwWindow::ReportSize(Engine& engine) {
    const Screen screen = FramebufferScreen();
    // An iconified window has no framebuffer; the game keeps the last real size.
    if (screen.width <= 0 || screen.height <= 0) return;
    if (screen.width == reported_.width && screen.height == reported_.height &&
        screen.pixelRatio == reported_.pixelRatio) {
        return;
    }
    reported_ = screen;
    engine.SetScreen(screen);
    if (onResize) onResize(screen.width, screen.height);
}

int GlfwWindow::RefreshRate() const {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return mode && mode->refreshRate > 0 ? mode->refreshRate : 60;
}

GlfwWindow& GlfwWindow::From(GLFWwindow* window) {
    return *static_cast<GlfwWindow*>(glfwGetWindowUserPointer(window));
}

Vec2 GlfwWindow::CursorToScreen(double x, double y) const {
    int windowW = 0, windowH = 0, fbW = 0, fbH = 0;
    glfwGetWindowSize(window_, &windowW, &windowH);
    glfwGetFramebufferSize(window_, &fbW, &fbH);
    return WindowToScreen(x, y, windowW, windowH, fbW, fbH);
}

void GlfwWindow::OnMouseButton(GLFWwindow* window, int button, int action, int /*mods*/) {
    GlfwWindow& self = From(window);
    if (!self.polling_ || button != GLFW_MOUSE_BUTTON_LEFT) return;
    double x = 0, y = 0;
    glfwGetCursorPos(window, &x, &y);
    const Vec2 at = self.CursorToScreen(x, y);
    if (action == GLFW_PRESS && !self.held_) {
        self.held_ = true;
        self.polling_->input().QueuePress(at);
    } else if (action == GLFW_RELEASE && self.held_) {
        self.held_ = false;
        self.polling_->input().QueueRelease(at);
    }
}

void GlfwWindow::OnCursor(GLFWwindow* window, double x, double y) {
    GlfwWindow& self = From(window);
    if (!self.polling_ || !self.held_) return;
    self.polling_->input().QueueMove(self.CursorToScreen(x, y));
}

void GlfwWindow::OnKey(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/) {
    GlfwWindow& self = From(window);
    if (!self.polling_ || action != GLFW_RELEASE) return;
    if (key == GLFW_KEY_ESCAPE || key == GLFW_KEY_BACKSPACE) self.polling_->input().QueueBack();
}

void GlfwWindow::OnFocus(GLFWwindow* window, int focused) {
    GlfwWindow& self = From(window);
    if (!self.polling_) return;
    if (!focused) self.ReleaseHeld();
    self.polling_->SetFocus(focused == GLFW_TRUE);
}

void GlfwWindow::OnIconify(GLFWwindow* window, int iconified) {
    GlfwWindow& self = From(window);
    if (!self.polling_ || !iconified) return;
    self.ReleaseHeld();
    self.polling_->SetFocus(false);
}

// A button let go outside a window that lost focus would never report its release.
void GlfwWindow::ReleaseHeld() {
    if (!held_) return;
    held_ = false;
    polling_->input().QueueRelease();
}

}  // namespace engine
