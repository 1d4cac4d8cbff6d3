// The GLFW window: context creation, event callbacks and their hand-over to the engine, the
// letterbox, fullscreen and the icon.
#include "backends/glfw/glfw_window.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

#include "platform/prefs_document.h"

namespace engine {
namespace {

// Makes the GLFW window and its OpenGL ES context, and turns GLFW's callbacks into engine input.
// Both forms of Open run Start, CreateWindow and Attach in that order, since monitors can be
// queried only after GLFW starts and callbacks need the window's user pointer. Events reach the
// engine only inside Poll, which sets polling_ around glfwPollEvents; the callbacks return early
// without it. Cursor positions pass from window coordinates to framebuffer pixels to the
// letterboxed picture. Error text gathers in this one string until a failing step takes it.
std::string lastGlfwError;  // GLFW reports errors through a plain callback

// The text is copied because GLFW's description is valid only until the callback returns. A later
// error replaces an earlier one.
void RecordError(int code, const char* description) {
    lastGlfwError = std::string(description ? description : "unknown") + " (GLFW error " +
                    std::to_string(code) + ")";
}

// Clearing the stored text keeps this failure from being repeated in the next message. With
// nothing recorded, the message is `what` alone.
std::string TakeError(const std::string& what) {
    std::string error = what + (lastGlfwError.empty() ? "" : ": " + lastGlfwError);
    lastGlfwError.clear();
    return error;
}

// With no monitor the area keeps its defaults; the sizing functions take a width or height of zero
// or less as unknown.
ScreenRect WorkAreaOf(GLFWmonitor* monitor) {
    ScreenRect area;
    if (monitor) glfwGetMonitorWorkarea(monitor, &area.x, &area.y, &area.width, &area.height);
    return area;
}

// The larger axis wins, and a scale that is not positive becomes 1.
float ContentScaleOf(GLFWmonitor* monitor) {
    float x = 1.0f, y = 1.0f;
    if (monitor) glfwGetMonitorContentScale(monitor, &x, &y);
    return std::max(x, y) > 0.0f ? std::max(x, y) : 1.0f;
}

void ContextHints() {
    // Hints persist between window creations, so this reset also drops the EGL choice a failed
    // CreateWindow may have left behind.
    glfwDefaultWindowHints();
    // GLFW asks for desktop OpenGL unless told otherwise.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    // The desktop entry's StartupWMClass: the menu's icon and the window are one program.
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Ivorela");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "ivorela");
    // Shown once it has its place, so it does not jump.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
}

// The monitor holding the window's centre; the primary one when none does.
GLFWmonitor* MonitorOf(GLFWwindow* window) {
    int x = 0, y = 0, w = 0, h = 0;
    glfwGetWindowPos(window, &x, &y);
    glfwGetWindowSize(window, &w, &h);
    const int cx = x + w / 2, cy = y + h / 2;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
        int mx = 0, my = 0;
        glfwGetMonitorPos(monitors[i], &mx, &my);
        // The right and bottom edges are excluded, so a centre on a shared border matches one
        // monitor: with two 1920-wide monitors side by side from 0, x = 1920 belongs to the
        // second.
        if (mode && cx >= mx && cy >= my && cx < mx + mode->width && cy < my + mode->height) {
            return monitors[i];
        }
    }
    return glfwGetPrimaryMonitor();
}

// Where the system scales window coordinates itself (the framebuffer is larger than the
// window), the content scale is already in them: the new window is made that much smaller.
void UndoSystemScale(GLFWwindow* window) {
    int width = 0, height = 0, fbWidth = 0, fbHeight = 0;
    glfwGetWindowSize(window, &width, &height);
    glfwGetFramebufferSize(window, &fbWidth, &fbHeight);
    // Equal sizes mean the system does not scale coordinates, so the window already has its
    // intended size.
    if (width <= 0 || fbWidth <= width) return;
    // Both sides shrink by width / fbWidth, which keeps the shape. An 810 x 1440 window with a
    // framebuffer 1620 wide becomes 405 x 720. Multiplying before dividing keeps the integer
    // division from dropping the ratio to zero.
    glfwSetWindowSize(window, std::max(1, width * width / fbWidth),
                      std::max(1, height * width / fbWidth));
}

bool IsAltEnter(int key, int mods) {
    // The modifiers are a bit mask, so Alt held together with other modifiers still counts.
    return (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER) && (mods & GLFW_MOD_ALT);
}

}  // namespace

WindowSize FitWindow(WindowSize wanted, WindowSize workArea) {
    if (workArea.width <= 0 || workArea.height <= 0) return wanted;
    // A window that fits is left alone; this function never enlarges.
    if (wanted.width <= workArea.width && wanted.height <= workArea.height) return wanted;
    // The tighter side sets one scale for both: 1000 x 1000 in a 500 x 800 area gives the smaller
    // of 0.5 and 0.8, so 500 x 500.
    const double scale = std::min(static_cast<double>(workArea.width) / wanted.width,
                                  static_cast<double>(workArea.height) / wanted.height);
    // The cast cuts fractions off instead of rounding up past the area, and a side never falls
    // below 1.
    return {std::max(1, static_cast<int>(wanted.width * scale)),
            std::max(1, static_cast<int>(wanted.height * scale))};
}

WindowSize DefaultWindowSize(WindowSize workArea, float contentScale) {
    const double scale = contentScale > 0.0f ? contentScale : 1.0;
    const WindowSize wanted{static_cast<int>(std::lround(kDefaultWindowWidth * scale)),
                            static_cast<int>(std::lround(kDefaultWindowHeight * scale))};
    if (workArea.width <= 0 || workArea.height <= 0) return wanted;
    // Only the height is reduced to the share; the width may use the whole work area. At content
    // scale 2 the wanted size is 810 x 1440; a 1500 x 848 work area allows a height of 720, so
    // FitWindow halves it to 405 x 720.
    const WindowSize share{workArea.width, static_cast<int>(workArea.height * kDefaultWindowShare)};
    return FitWindow(wanted, share);
}

GameArea Letterbox(int width, int height) {
    GameArea area;
    area.framebufferWidth = std::max(0, width);
    area.framebufferHeight = std::max(0, height);
    // The framebuffer size is kept, but the picture stays 0 x 0, which ReportSize takes as nothing
    // to show.
    if (width <= 0 || height <= 0) return area;
    // 9:16 on whichever side limits it; the other side rounds to the nearest pixel.
    if (static_cast<long long>(width) * 16 > static_cast<long long>(height) * 9) {
        // Too wide, so the bars are at the sides: 1920 x 1080 gives a width of 607.5, rounded to
        // 608, and x = 656. The comparison above multiplies in 64 bits so that large sizes cannot
        // overflow.
        area.height = height;
        area.width = std::clamp(static_cast<int>(std::lround(height * 9.0 / 16.0)), 1, width);
    } else {
        // Too tall or exactly 9:16: 720 x 1600 gives a 720 x 1280 picture with y = 160.
        area.width = width;
        area.height = std::clamp(static_cast<int>(std::lround(width * 16.0 / 9.0)), 1, height);
    }
    // When the spare space is odd, the division leaves the extra pixel on the right or at the top.
    area.x = (width - area.width) / 2;
    area.y = (height - area.height) / 2;
    return area;
}

Vec2 WindowToScreen(double x, double y, int windowW, int windowH, int fbW, int fbH) {
    if (windowW <= 0 || windowH <= 0) return {};
    const double sx = static_cast<double>(fbW) / windowW;
    const double sy = static_cast<double>(fbH) / windowH;
    // The y axis flips here. In a 400 x 800 window with an 800 x 1600 framebuffer, the cursor at
    // (100, 200) becomes (200, 1200).
    return {static_cast<float>(x * sx), static_cast<float>(fbH - y * sy)};
}

Vec2 FramebufferToGame(Vec2 framebuffer, const GameArea& area) {
    // The result is negative, or beyond the picture's size, when the point lies on a bar.
    return {framebuffer.x - static_cast<float>(area.x), framebuffer.y - static_cast<float>(area.y)};
}

bool InGame(Vec2 game, const GameArea& area) {
    // The far edges are excluded here but allowed by KeepInGame: in a picture 608 wide, x = 608
    // cannot start a press, yet a drag can end there.
    return game.x >= 0.0f && game.y >= 0.0f && game.x < static_cast<float>(area.width) &&
           game.y < static_cast<float>(area.height);
}

Vec2 KeepInGame(Vec2 game, const GameArea& area) {
    // std::clamp needs its upper bound to be no less than its lower one, hence the max with 0.
    return {std::clamp(game.x, 0.0f, static_cast<float>(std::max(0, area.width))),
            std::clamp(game.y, 0.0f, static_cast<float>(std::max(0, area.height)))};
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
    // GLFW may be running without a window when creation failed, so the two are tracked apart. The
    // window goes first, while GLFW is still up.
    if (initialised_) glfwTerminate();
}

bool GlfwWindow::Start(std::string& error) {
    if (window_) {
        error = "the window is already open";
        return false;
    }
    // Set before glfwInit, which GLFW allows, so that a failed start also has its reason recorded.
    glfwSetErrorCallback(RecordError);
    if (!initialised_) {
        if (!glfwInit()) {
            error = TakeError("cannot start GLFW (is there a display?)");
            return false;
        }
        // Stays set when making the window fails later, so another Open tries again without
        // starting GLFW twice.
        initialised_ = true;
    }
    return true;
}

bool GlfwWindow::Open(int width, int height, const std::string& title, std::string& error) {
    if (!Start(error)) return false;
    const ScreenRect work = WorkAreaOf(glfwGetPrimaryMonitor());
    if (!CreateWindow(FitWindow({width, height}, {work.width, work.height}), title, error)) {
        return false;
    }
    Attach();
    return true;
}

bool GlfwWindow::Open(const std::optional<WindowState>& remembered, const std::string& title,
                      std::string& error) {
    if (!Start(error)) return false;
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    const ScreenRect work = WorkAreaOf(primary);
    WindowState state;
    if (remembered) {
        // The monitors may have changed since the state was stored, so it is fitted to those
        // connected now.
        state = FitToMonitors(*remembered, WorkAreas());
    } else {
        const WindowSize size =
            DefaultWindowSize({work.width, work.height}, ContentScaleOf(primary));
        state.width = size.width;
        state.height = size.height;
    }
    if (!CreateWindow({state.width, state.height}, title, error)) return false;
    // A remembered size was read back from GLFW in window coordinates, so it must not be shrunk
    // again; only a fresh size had the content scale multiplied in.
    if (!remembered) UndoSystemScale(window_);
    // Done while the window is still hidden; Attach shows it.
    if (state.hasPosition) glfwSetWindowPos(window_, state.x, state.y);
    Attach();
    // Comes last so that ToggleFullscreen stores the placed window's size and position as the ones
    // to return to.
    if (state.fullscreen) ToggleFullscreen();
    return true;
}

bool GlfwWindow::CreateWindow(WindowSize size, const std::string& title, std::string& error) {
    ContextHints();
    window_ = glfwCreateWindow(size.width, size.height, title.c_str(), nullptr, nullptr);
    if (window_) return true;
    // Some drivers give OpenGL ES only through EGL.
    lastGlfwError.clear();
    // The other hints are still in force, so the second attempt differs only in how the context is
    // created.
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    window_ = glfwCreateWindow(size.width, size.height, title.c_str(), nullptr, nullptr);
    if (window_) return true;
    // The first attempt's error was cleared, so the message carries the reason from the EGL
    // attempt.
    error = TakeError("cannot make a window with an OpenGL ES 3.0 context");
    return false;
}

void GlfwWindow::Attach() {
    glfwShowWindow(window_);
    glfwMakeContextCurrent(window_);
    // The swap interval applies to the current context, so the context must be made current first.
    glfwSwapInterval(1);
    // Must precede the callbacks, since From dereferences this pointer. The class cannot be
    // copied, so the address stays right for the window's life.
    glfwSetWindowUserPointer(window_, this);
    glfwSetMouseButtonCallback(window_, OnMouseButton);
    glfwSetCursorPosCallback(window_, OnCursor);
    glfwSetKeyCallback(window_, OnKey);
    glfwSetCharCallback(window_, OnChar);
    glfwSetWindowFocusCallback(window_, OnFocus);
    glfwSetWindowIconifyCallback(window_, OnIconify);
    glfwSetWindowRefreshCallback(window_, OnRefresh);
}

void GlfwWindow::Poll(Engine& engine) {
    if (!window_) return;
    // Callbacks can also fire from other GLFW calls, such as a monitor change; they find no engine
    // then and do nothing.
    polling_ = &engine;
    glfwPollEvents();
    polling_ = nullptr;
    // Outside the callbacks: the change of monitor answers with events of its own.
    if (toggleWanted_) {
        toggleWanted_ = false;
        ToggleFullscreen();
    }
    // Runs after the toggle, so a size it has already changed is reported in this same Poll.
    ReportSize(engine);
}

// With no window the answer is true, so a loop that waits for closing ends at once.
bool GlfwWindow::ShouldClose() const { return !window_ || glfwWindowShouldClose(window_); }

void GlfwWindow::Present() {
    if (window_) glfwSwapBuffers(window_);
}

GameArea GlfwWindow::Area() const {
    if (!window_) return {};
    int fbW = 0, fbH = 0;
    glfwGetFramebufferSize(window_, &fbW, &fbH);
    return Letterbox(fbW, fbH);
}

Screen GlfwWindow::FramebufferScreen() const {
    Screen screen{0, 0, 1.0f};
    if (!window_) return screen;
    const GameArea area = Area();
    int windowW = 0, windowH = 0;
    glfwGetWindowSize(window_, &windowW, &windowH);
    screen.width = area.width;
    screen.height = area.height;
    // Uses the whole framebuffer's width, not the picture's: 1920 pixels over 960 window units is
    // 2.
    if (windowW > 0) screen.pixelRatio = static_cast<float>(area.framebufferWidth) / windowW;
    return screen;
}

void GlfwWindow::ReportSize(Engine& engine) {
    const GameArea area = Area();
    // An iconified window has no framebuffer; the game keeps the last real size.
    if (area.width <= 0 || area.height <= 0) return;
    const Screen screen = FramebufferScreen();
    // The bars count too. Widening a framebuffer from 1920 x 1080 to 2000 x 1080 keeps the picture
    // 608 wide but moves its x from 656 to 696, so the frame must be drawn again. The stored ratio
    // starts at 0, so the first real size always differs.
    const bool same = area.x == reportedArea_.x && area.y == reportedArea_.y &&
                      area.framebufferWidth == reportedArea_.framebufferWidth &&
                      area.framebufferHeight == reportedArea_.framebufferHeight &&
                      screen.width == reported_.width && screen.height == reported_.height &&
                      screen.pixelRatio == reported_.pixelRatio;
    if (same) return;
    reported_ = screen;
    reportedArea_ = area;
    engine.SetScreen(screen);
    if (onResize) onResize(screen.width, screen.height);
    if (Renderer* renderer = engine.GetRenderer()) renderer->Invalidate();
}

int GlfwWindow::RefreshRate() const {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return mode && mode->refreshRate > 0 ? mode->refreshRate : 60;
}

// GLFW gives a window a monitor only while it is fullscreen.
bool GlfwWindow::IsFullscreen() const { return window_ && glfwGetWindowMonitor(window_); }

bool GlfwWindow::IsIconified() const {
    return window_ && glfwGetWindowAttrib(window_, GLFW_ICONIFIED) == GLFW_TRUE;
}

void GlfwWindow::ToggleFullscreen() {
    if (!window_) return;
    if (IsFullscreen()) {
        // The stored size is raised to the minimum, so the window cannot come back too small to
        // use.
        const int width = std::max(windowed_.width, kMinWindowWidth);
        const int height = std::max(windowed_.height, kMinWindowHeight);
        glfwSetWindowMonitor(window_, nullptr, windowed_.x, windowed_.y, width, height,
                             GLFW_DONT_CARE);
    } else {
        // Must be read before the switch; once fullscreen, State answers from this very copy.
        windowed_ = State();
        GLFWmonitor* monitor = MonitorOf(window_);
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        // The window stays as it was and onStateChanged is not called.
        if (!mode) return;
        // Asking for the monitor's current size and rate keeps its resolution.
        glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    }
    if (onStateChanged) onStateChanged();
}

WindowState GlfwWindow::State() const {
    if (!window_) return {};
    if (IsFullscreen()) {
        // The monitor-sized window is not reported, so a saved state still holds the size to
        // return to.
        WindowState state = windowed_;
        state.fullscreen = true;
        return state;
    }
    WindowState state;
    glfwGetWindowSize(window_, &state.width, &state.height);
    glfwGetWindowPos(window_, &state.x, &state.y);
    state.hasPosition = true;
    return state;
}

void GlfwWindow::SetIcon(const std::vector<Picture>& sizes) {
    if (!window_) return;
    std::vector<GLFWimage> images;
    for (const Picture& picture : sizes) {
        if (picture.Empty()) continue;
        // The cast is needed because GLFWimage holds a non-const pointer. GLFW copies the pixels
        // before glfwSetWindowIcon returns, so the pictures need not outlive the call.
        images.push_back(
            {picture.width, picture.height, const_cast<unsigned char*>(picture.rgba.data())});
    }
    // Passing GLFW no images would put the default icon back, so an empty list changes nothing.
    if (!images.empty()) glfwSetWindowIcon(window_, static_cast<int>(images.size()), images.data());
}

std::vector<ScreenRect> GlfwWindow::WorkAreas() const {
    std::vector<ScreenRect> areas;
    if (!initialised_) return areas;
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        const ScreenRect area = WorkAreaOf(monitors[i]);
        if (area.width > 0 && area.height > 0) areas.push_back(area);
    }
    return areas;
}

GlfwWindow& GlfwWindow::From(GLFWwindow* window) {
    return *static_cast<GlfwWindow*>(glfwGetWindowUserPointer(window));
}

Vec2 GlfwWindow::CursorToGame(double x, double y) const {
    int windowW = 0, windowH = 0, fbW = 0, fbH = 0;
    glfwGetWindowSize(window_, &windowW, &windowH);
    glfwGetFramebufferSize(window_, &fbW, &fbH);
    // The point is not kept to the picture; callers test it with InGame or clamp it with
    // KeepInGame.
    return FramebufferToGame(WindowToScreen(x, y, windowW, windowH, fbW, fbH), Letterbox(fbW, fbH));
}

void GlfwWindow::OnMouseButton(GLFWwindow* window, int button, int action, int /*mods*/) {
    GlfwWindow& self = From(window);
    if (!self.polling_ || button != GLFW_MOUSE_BUTTON_LEFT) return;
    double x = 0, y = 0;
    // The button event carries no position, so the cursor is asked for it.
    glfwGetCursorPos(window, &x, &y);
    const Vec2 at = self.CursorToGame(x, y);
    const GameArea area = self.Area();
    if (action == GLFW_PRESS && !self.held_) {
        // A press on a bar is outside the game.
        if (!InGame(at, area)) return;
        self.held_ = true;
        self.polling_->input().QueuePress(at);
    } else if (action == GLFW_RELEASE && self.held_) {
        self.held_ = false;
        self.polling_->input().QueueRelease(KeepInGame(at, area));
    }
}

void GlfwWindow::OnCursor(GLFWwindow* window, double x, double y) {
    GlfwWindow& self = From(window);
    if (!self.polling_ || !self.held_) return;
    self.polling_->input().QueueMove(KeepInGame(self.CursorToGame(x, y), self.Area()));
}

void GlfwWindow::OnKey(GLFWwindow* window, int key, int /*scancode*/, int action, int mods) {
    GlfwWindow& self = From(window);
    if (!self.polling_) return;
    // Checked before the text field, so Alt+Enter does not submit it. Repeats are not presses, so
    // holding the key toggles once.
    if (action == GLFW_PRESS && (key == GLFW_KEY_F11 || IsAltEnter(key, mods))) {
        self.toggleWanted_ = true;
        return;
    }
    Input& input = self.polling_->input();
    // While a text field has the keyboard, its keys are the field's (and repeat as held).
    if (input.FocusedField() && action != GLFW_RELEASE) {
        if (key == GLFW_KEY_BACKSPACE) input.QueueText({TextEditKind::Erase, {}});
        if (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER)
            input.QueueText({TextEditKind::Submit, {}});
        if (key == GLFW_KEY_ESCAPE) input.QueueText({TextEditKind::Cancel, {}});
        return;
    }
    // Without a focused field only releases go on; with one, a release is dropped so that it does
    // not also count as back.
    if (input.FocusedField() || action != GLFW_RELEASE) return;
    if (key == GLFW_KEY_ESCAPE || key == GLFW_KEY_BACKSPACE) input.QueueBack();
}

// A character typed, as UTF-8, for the text field that has the keyboard.
void GlfwWindow::OnChar(GLFWwindow* window, unsigned int codepoint) {
    GlfwWindow& self = From(window);
    if (!self.polling_ || !self.polling_->input().FocusedField()) return;
    // Unicode ends at 0x10FFFF.
    if (codepoint >= 0x110000) return;
    std::string utf8;
    AppendUtf8(utf8, codepoint);
    self.polling_->input().QueueText({TextEditKind::Type, utf8});
}

void GlfwWindow::OnFocus(GLFWwindow* window, int focused) {
    GlfwWindow& self = From(window);
    if (!self.polling_) return;
    if (!focused) self.ReleaseHeld();
    self.polling_->SetFocus(focused == GLFW_TRUE);
}

// The system lost the window's picture (uncovered, resized): the next frame is drawn again.
void GlfwWindow::OnRefresh(GLFWwindow* window) {
    GlfwWindow& self = From(window);
    if (!self.polling_) return;
    if (Renderer* renderer = self.polling_->GetRenderer()) renderer->Invalidate();
}

void GlfwWindow::OnIconify(GLFWwindow* window, int iconified) {
    GlfwWindow& self = From(window);
    // Restoring the window is not handled here; focus comes back through OnFocus.
    if (!self.polling_ || !iconified) return;
    self.ReleaseHeld();
    self.polling_->SetFocus(false);
}

// A button let go outside a window that lost focus would never report its release.
void GlfwWindow::ReleaseHeld() {
    if (!held_) return;
    held_ = false;
    // Uses polling_ unchecked, so callers must have tested it first. Clearing held_ means that
    // losing focus and being iconified together queue one release.
    polling_->input().QueueRelease();
}

}  // namespace engine
