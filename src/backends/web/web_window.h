// The browser page as the game's window: the canvas's WebGL 2 context, its touches and mouse,
// the back key and button, the page's visibility and the canvas's size.
//
// Contract it fills (platform/window.h):
//   window and input  - the browser's own events on the canvas (touch and mouse), queued as
//                       they come and handed to the engine at the next Poll. The first finger
//                       down is the primary pointer and is followed by its identifier until it
//                       lifts; touchcancel is a release; the left mouse button is the pointer
//                       when no finger is down. Positions are CSS pixels x the canvas's pixel
//                       ratio from the canvas's bottom-left. Escape released, and the browser's
//                       back button (through a history entry made at the first touch), are the
//                       back key. The page hidden (visibilitychange, pagehide), or a phone
//                       held sideways (the page's 'ivorela-sideways', which shows its "turn your
//                       phone" picture over the canvas), releases a held pointer and is focus
//                       lost; the back key is dropped meanwhile; shown again and upright, focus
//                       regained;
//   framebuffer       - the canvas's backing store is its CSS size x devicePixelRatio (at most
//                       3), checked at every Poll, so it follows the page's size and rotation;
//   capabilities      - mobile when the device has touch; a display; sharing (share sheet or
//                       download); no sound until an audio output opens;
//   context           - WebGL 2 without antialias, depth or alpha (the renderer draws into its
//                       own frame); its loss and restore are reported to the frame driver;
//   Present           - nothing: the browser shows the frame when the frame callback returns.
// One WebWindow per page.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/window.h"

struct EmscriptenTouchEvent;
struct EmscriptenMouseEvent;
struct EmscriptenKeyboardEvent;
struct EmscriptenVisibilityChangeEvent;

namespace engine {

class WebWindow : public Window {
public:
    WebWindow() = default;
    ~WebWindow() override;
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    // Makes the canvas's context current and listens to the page. False, with `error`, when the
    // browser has no WebGL 2.
    bool Open(std::string& error);

    void Poll(Engine& engine) override;
    void Present() override {}
    bool ShouldClose() const override { return false; }
    Screen FramebufferScreen() const override;
    Capabilities GetCapabilities() const override;

    bool ContextLost() const { return contextLost_; }
    // The page is hidden (another tab, the home screen, a locked phone).
    bool Hidden() const { return hidden_; }
    // The phone is held sideways: the page shows its picture asking for it upright instead of
    // the game, whose frames wait.
    bool Sideways() const { return sideways_; }

    // The frame driver's hooks: the page is being hidden or turned sideways (a frame run now
    // still reaches the game), and the context was lost or restored.
    std::function<void()> onHidden;
    std::function<void(bool lost)> onContext;

    // The page's own events, from the glue in the page.
    void PageHidden(bool hidden);
    void PageSideways(bool sideways);
    void BackPressed();
    // The page's own text field over a focused field of the game's: its whole text, Enter, or
    // the field let go.
    void FieldEdited(TextEdit edit) { edits_.push_back(std::move(edit)); }

private:
    enum class Focus : uint8_t { None, Lost, Gained };

    static int OnTouch(int type, const EmscriptenTouchEvent* event, void* self);
    static int OnMouse(int type, const EmscriptenMouseEvent* event, void* self);
    static int OnKey(int type, const EmscriptenKeyboardEvent* event, void* self);
    static int OnVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* self);
    static int OnContextEvent(int type, const void* reserved, void* self);
    void Touch(int type, const EmscriptenTouchEvent& event);
    void Mouse(int type, const EmscriptenMouseEvent& event);
    Vec2 CanvasPoint(double clientX, double clientY) const;
    void Queue(PointerEventKind kind, Vec2 at);
    void ReleaseHeld();
    // The player can no longer see the game, or can again.
    void Away(bool away);
    void FitCanvas(Engine& engine);

    int context_ = 0;
    bool contextLost_ = false;
    bool hidden_ = false;
    bool sideways_ = false;
    long touchId_ = -1;  // the primary finger, -1 when none is down
    bool mouseHeld_ = false;
    Vec2 last_;  // where the pointer was last seen
    std::vector<PointerEvent> pending_;
    int backs_ = 0;
    std::vector<TextEdit> edits_;
    std::optional<TextFieldSpot> fieldShown_;  // where the page's field is, while it shows
    void FollowField(const std::optional<TextFieldSpot>& spot);
    Focus focus_ = Focus::None;
    Screen reported_{0, 0, 0.0f};
};

}  // namespace engine
