// The page's events through emscripten/html5.h, and the glue the page calls for what that
// header does not cover (pagehide, the history entry of the back button).
#include "backends/web/web_window.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"

namespace engine {
namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kMaxPixelRatio = 3.0;

WebWindow* page = nullptr;  // the window the page's glue reports to

// clang-format off
EM_JS(void, ivorela_canvas_rect, (double* out), {
    const r = Module.canvas.getBoundingClientRect();
    HEAPF64[(out >> 3) + 0] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
});
// clang-format on

// clang-format off
EM_JS(int, ivorela_has_touch, (), {
    return ("ontouchstart" in window) || (navigator.maxTouchPoints > 0) ? 1 : 0;
});
// clang-format on

// The browser's back button leaves the page unless a history entry of ours is there to take it;
// the entry is made at the first touch or key (entries made before the player touched the page
// may be skipped by the browser), and made again after each back.
// clang-format off
EM_JS(void, ivorela_listen_to_page, (), {
    let armed = false;
    const arm = () => {
        if (armed) return;
        armed = true;
        history.pushState({ivorela: true}, "");
    };
    for (const type of ["touchend", "pointerup", "mouseup", "keydown"]) {
        window.addEventListener(type, arm, {capture: true, passive: true});
    }
    window.addEventListener("popstate", () => {
        if (!armed) return;
        history.pushState({ivorela: true}, "");
        _ivorela_page_back();
    });
    window.addEventListener("pagehide", () => _ivorela_page_hidden(1));
    window.addEventListener("pageshow", () => _ivorela_page_hidden(0));
    window.addEventListener("ivorela-sideways",
                            () => _ivorela_page_sideways(window.ivorelaSideways ? 1 : 0));
    if (window.ivorelaSideways) _ivorela_page_sideways(1);
});
// clang-format on

// The page's text field: an <input> laid over the game's focused field (CSS pixels from the
// page's top-left), which brings up a phone's keyboard; what is typed comes back whole.
// clang-format off
EM_JS(void, ivorela_show_field, (double left, double top, double width, double height,
                                 double font, int maxLength, const char* text), {
    let field = document.getElementById("ivorela-field");
    if (!field) {
        field = document.createElement("input");
        field.id = "ivorela-field";
        field.type = "text";
        field.autocomplete = "off";
        field.spellcheck = false;
        field.setAttribute("autocapitalize", "words");
        field.style.cssText = "position:fixed;box-sizing:border-box;border:none;outline:none;" +
            "background:#f7f5ff;color:#29224d;text-align:center;padding:0 8px;z-index:10;" +
            "font-family:sans-serif;border-radius:6px";
        field.addEventListener("input", () => {
            const size = lengthBytesUTF8(field.value) + 1;
            const p = _malloc(size);
            stringToUTF8(field.value, p, size);
            _ivorela_field_edited(2, p);
            _free(p);
        });
        field.addEventListener("keydown", (e) => {
            e.stopPropagation();
            if (e.key === "Enter") { e.preventDefault(); _ivorela_field_edited(3, 0); }
            if (e.key === "Escape") { e.preventDefault(); _ivorela_field_edited(4, 0); }
        });
        field.addEventListener("keyup", (e) => e.stopPropagation());
        field.addEventListener("blur", () => {
            if (field.style.display !== "none") _ivorela_field_edited(4, 0);
        });
        document.body.appendChild(field);
    }
    const shown = field.style.display !== "none" && field.isConnected && field.dataset.open === "1";
    field.style.left = left + "px";
    field.style.top = top + "px";
    field.style.width = width + "px";
    field.style.height = height + "px";
    field.style.fontSize = font + "px";
    field.maxLength = maxLength;
    if (!shown) {
        field.value = UTF8ToString(text);
        field.dataset.open = "1";
        field.style.display = "block";
        field.focus();
    }
});
EM_JS(void, ivorela_hide_field, (), {
    const field = document.getElementById("ivorela-field");
    if (!field) return;
    field.dataset.open = "0";
    field.style.display = "none";
    field.blur();
});
// clang-format on

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void ivorela_field_edited(int kind, const char* text) {
    if (page) page->FieldEdited({static_cast<TextEditKind>(kind), text ? text : ""});
}
EMSCRIPTEN_KEEPALIVE void ivorela_page_back() {
    if (page) page->BackPressed();
}
EMSCRIPTEN_KEEPALIVE void ivorela_page_hidden(int hidden) {
    if (page) page->PageHidden(hidden != 0);
}
EMSCRIPTEN_KEEPALIVE void ivorela_page_sideways(int sideways) {
    if (page) page->PageSideways(sideways != 0);
}
}

WebWindow::~WebWindow() {
    if (page == this) page = nullptr;
    emscripten_html5_remove_all_event_listeners();
    if (context_) emscripten_webgl_destroy_context(context_);
}

bool WebWindow::Open(std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    // The renderer has its own frame with depth; a multisampled or deep default framebuffer
    // would only make the final copy fail or cost.
    attributes.antialias = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.alpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    context_ = emscripten_webgl_create_context(kCanvas, &attributes);
    if (context_ <= 0) {
        context_ = 0;
        error = "this browser cannot draw WebGL 2";
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    page = this;
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouse);
    // Moves and the release are followed outside the canvas too, as a held button is.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
    emscripten_set_webglcontextlost_callback(kCanvas, this, EM_TRUE, OnContextEvent);
    emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_TRUE, OnContextEvent);
    ivorela_listen_to_page();
    return true;
}

Capabilities WebWindow::GetCapabilities() const {
    Capabilities c;
    c.mobile = ivorela_has_touch() != 0;
    c.display = true;
    c.audio = false;  // set once a sound output opens
    c.shareFiles = true;
    return c;
}

Screen WebWindow::FramebufferScreen() const {
    Screen screen{0, 0, 1.0f};
    emscripten_get_canvas_element_size(kCanvas, &screen.width, &screen.height);
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    if (cssWidth > 0) screen.pixelRatio = static_cast<float>(screen.width / cssWidth);
    return screen;
}

// The backing store follows the CSS size: sharp at the device's pixels, never beyond 3x.
void WebWindow::FitCanvas(Engine& engine) {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, kMaxPixelRatio);
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    int current = 0, currentHeight = 0;
    emscripten_get_canvas_element_size(kCanvas, &current, &currentHeight);
    if (current != width || currentHeight != height) {
        emscripten_set_canvas_element_size(kCanvas, width, height);
    }
    const Screen screen{width, height, static_cast<float>(ratio)};
    if (screen.width == reported_.width && screen.height == reported_.height &&
        screen.pixelRatio == reported_.pixelRatio) {
        return;
    }
    reported_ = screen;
    engine.SetScreen(screen);
    if (onResize) onResize(width, height);
}

void WebWindow::Poll(Engine& engine) {
    FitCanvas(engine);
    Input& input = engine.input();
    for (const PointerEvent& e : pending_) {
        if (e.kind == PointerEventKind::Press) input.QueuePress(e.position);
        if (e.kind == PointerEventKind::Move) input.QueueMove(e.position);
        if (e.kind == PointerEventKind::Release) input.QueueRelease(e.position);
    }
    pending_.clear();
    for (; backs_ > 0; --backs_) input.QueueBack();
    for (TextEdit& e : edits_) input.QueueText(std::move(e));
    edits_.clear();
    FollowField(input.FocusedField());
    if (focus_ != Focus::None) engine.SetFocus(focus_ == Focus::Gained);
    focus_ = Focus::None;
}

// The page's field follows the game's focused one: shown over it, moved with it, hidden after.
void WebWindow::FollowField(const std::optional<TextFieldSpot>& spot) {
    if (!spot) {
        if (fieldShown_) ivorela_hide_field();
        fieldShown_.reset();
        return;
    }
    if (fieldShown_ && fieldShown_->x == spot->x && fieldShown_->y == spot->y &&
        fieldShown_->width == spot->width && fieldShown_->height == spot->height)
        return;
    double rect[4] = {};
    ivorela_canvas_rect(rect);
    int width = 0, height = 0;
    emscripten_get_canvas_element_size(kCanvas, &width, &height);
    if (width <= 0 || rect[2] <= 0) return;
    const double scale = rect[2] / width;  // CSS pixels a framebuffer pixel
    ivorela_show_field(rect[0] + spot->x * scale,
                       rect[1] + (height - spot->y - spot->height) * scale, spot->width * scale,
                       spot->height * scale, spot->fontPixels * scale,
                       static_cast<int>(spot->maxLength), spot->text.c_str());
    fieldShown_ = spot;
}

Vec2 WebWindow::CanvasPoint(double clientX, double clientY) const {
    double rect[4] = {};
    ivorela_canvas_rect(rect);
    int width = 0, height = 0;
    emscripten_get_canvas_element_size(kCanvas, &width, &height);
    if (rect[2] <= 0 || rect[3] <= 0) return {};
    const double sx = width / rect[2];
    const double sy = height / rect[3];
    return {static_cast<float>((clientX - rect[0]) * sx),
            static_cast<float>(height - (clientY - rect[1]) * sy)};
}

void WebWindow::Queue(PointerEventKind kind, Vec2 at) {
    last_ = at;
    pending_.push_back({kind, at});
}

int WebWindow::OnTouch(int type, const EmscriptenTouchEvent* event, void* self) {
    static_cast<WebWindow*>(self)->Touch(type, *event);
    return EM_TRUE;  // no page scroll, no zoom, no mouse events made up from the touch
}

void WebWindow::Touch(int type, const EmscriptenTouchEvent& event) {
    for (int i = 0; i < event.numTouches; ++i) {
        const EmscriptenTouchPoint& t = event.touches[i];
        if (!t.isChanged) continue;
        const Vec2 at = CanvasPoint(static_cast<double>(t.clientX), static_cast<double>(t.clientY));
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && touchId_ < 0 && !mouseHeld_) {
            touchId_ = t.identifier;
            Queue(PointerEventKind::Press, at);
        } else if (t.identifier != touchId_) {
            continue;
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            Queue(PointerEventKind::Move, at);
        } else if (type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
            touchId_ = -1;
            Queue(PointerEventKind::Release, at);
        }
    }
}

int WebWindow::OnMouse(int type, const EmscriptenMouseEvent* event, void* self) {
    static_cast<WebWindow*>(self)->Mouse(type, *event);
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

void WebWindow::Mouse(int type, const EmscriptenMouseEvent& event) {
    if (event.button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return;
    if (touchId_ >= 0) return;  // a finger is the pointer while it is down
    const Vec2 at =
        CanvasPoint(static_cast<double>(event.clientX), static_cast<double>(event.clientY));
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && !mouseHeld_) {
        mouseHeld_ = true;
        Queue(PointerEventKind::Press, at);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && mouseHeld_) {
        Queue(PointerEventKind::Move, at);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && mouseHeld_) {
        mouseHeld_ = false;
        Queue(PointerEventKind::Release, at);
    }
}

int WebWindow::OnKey(int, const EmscriptenKeyboardEvent* event, void* self) {
    // While the page's field is up, its keys are its own.
    if (static_cast<WebWindow*>(self)->fieldShown_) return EM_FALSE;
    if (std::string(event->key) != "Escape") return EM_FALSE;
    static_cast<WebWindow*>(self)->BackPressed();
    return EM_TRUE;
}

int WebWindow::OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
    static_cast<WebWindow*>(self)->PageHidden(event->hidden != 0);
    return EM_FALSE;
}

// A finger on the glass when the page goes away never lifts for us.
void WebWindow::ReleaseHeld() {
    if (touchId_ < 0 && !mouseHeld_) return;
    touchId_ = -1;
    mouseHeld_ = false;
    Queue(PointerEventKind::Release, last_);
}

void WebWindow::PageHidden(bool hidden) {
    if (hidden == hidden_) return;
    const bool wasAway = hidden_ || sideways_;
    hidden_ = hidden;
    if (wasAway != (hidden_ || sideways_)) Away(!wasAway);
}

void WebWindow::PageSideways(bool sideways) {
    if (sideways == sideways_) return;
    const bool wasAway = hidden_ || sideways_;
    sideways_ = sideways;
    Log(sideways ? "page: held sideways" : "page: held upright");
    if (wasAway != (hidden_ || sideways_)) Away(!wasAway);
}

// Out of the player's sight a run must not play on: a held finger lifts and the game loses its
// focus, which pauses a run as lifting the finger does.
void WebWindow::Away(bool away) {
    if (away) {
        ReleaseHeld();
        focus_ = Focus::Lost;
        if (onHidden) onHidden();
    } else if (!contextLost_) {
        focus_ = Focus::Gained;
    }
}

// A back press the player made without seeing the game would act on a screen they cannot see.
void WebWindow::BackPressed() {
    if (!sideways_) backs_ += 1;
}

int WebWindow::OnContextEvent(int type, const void*, void* self) {
    auto& window = *static_cast<WebWindow*>(self);
    window.contextLost_ = type == EMSCRIPTEN_EVENT_WEBGLCONTEXTLOST;
    Log(window.contextLost_ ? "page: the graphics context was lost"
                            : "page: the graphics context is back");
    // With no picture the player cannot play: the game loses its focus, as with a hidden page,
    // and a held finger lifts, so a run pauses until they touch again.
    if (window.contextLost_) {
        window.ReleaseHeld();
        window.focus_ = Focus::Lost;
    } else if (!window.hidden_ && !window.sideways_) {
        window.focus_ = Focus::Gained;
    }
    if (window.onContext) window.onContext(window.contextLost_);
    // Without this a lost context is never given back.
    return EM_TRUE;
}

}  // namespace engine
