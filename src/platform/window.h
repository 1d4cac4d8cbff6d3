// The window, its input and the frame loop, as one contract that each windowed backend fills
// (the desktop window, the browser page) and the step of one windowed frame that all share.
//
// Contract of a window backend (a new one copies this list):
//   Poll(engine)       - hands the engine what the player did since the last poll, in order:
//                        the primary pointer (the left mouse button, or the first finger down,
//                        followed by its identifier until it lifts) as a press, moves while it
//                        is down and a release, in framebuffer pixels from the picture's
//                        bottom-left (Input::Queue*); the back key (Input::QueueBack); while a
//                        text field has the focus (Input::FocusedField, where it lies and what
//                        it holds), what is typed into it instead (Input::QueueText): keys and
//                        characters, or a field of the system's own laid over it; focus or
//                        visibility lost (a held pointer is released first) or regained
//                        (Engine::SetFocus); the game's picture size in framebuffer pixels (the
//                        framebuffer, or the part of it a letterboxing backend draws the picture
//                        in) on the first poll and whenever it changes (Engine::SetScreen, then
//                        onResize);
//   Present()          - shows the frame drawn since the last Present (a no-op where the
//                        system shows it when the frame callback returns); not called while
//                        the renderer has no new picture (Renderer::TakeNewPicture), so the
//                        screen keeps the one it shows; a system asking for the picture again
//                        (an uncovered window) is Renderer::Invalidate;
//   ShouldClose()      - the player closed the window (or it never opened);
//   FramebufferScreen()- the drawing size in pixels and the pixels per screen coordinate;
//   RefreshRate()      - the display's refresh in frames a second (60 when unknown);
//   GetCapabilities()  - what the platform can do: mobile (it has touch), a display, sharing.
// Contract of a frame driver (desktop: a loop that returns when the game ends; the browser: its
// animation-frame callback, which returns at once and ends the game later): call StepWindowFrame
// with the real time since the previous frame and EndWindowLoop once at the end, and pace the
// frames: to the target frame rate when the game sets one, else to the display's refresh. Where
// Present waits for the refresh (a real display's swap interval) that pacing costs nothing;
// where it does not (a virtual display) the driver sleeps out the rest of the frame.
#pragma once

#include <functional>

#include "platform/engine.h"
#include "platform/time.h"

namespace engine {

class Window {
public:
    virtual ~Window() = default;
    virtual void Poll(Engine& engine) = 0;
    virtual void Present() = 0;
    virtual bool ShouldClose() const = 0;
    virtual Screen FramebufferScreen() const = 0;
    virtual int RefreshRate() const { return 60; }
    virtual Capabilities GetCapabilities() const = 0;

    // The picture's new size in framebuffer pixels; the renderer follows it.
    std::function<void(int, int)> onResize;
    // The real time this window's frames owe the simulation (StepWindowFrame).
    StepPacer pacer;
};

// One windowed frame: poll; as many simulation steps of kSimulationStep as the real time since
// the last frame adds up to (Engine::Frame, only the last drawn; none at a display faster than
// the step, which then shows the latest state again; a step that asks for a scene is the
// shown frame's last, the others owed to the next, which builds it first); present when the
// picture changed (`beforePresent`, when given, runs just before). False when the loop should
// stop: the window should close or the game asked to quit (then nothing more runs).
bool StepWindowFrame(Engine& engine, Window& window, float realDeltaTime,
                     const std::function<void()>& beforePresent = {});

// The loop's end: the renderer is detached (it may not outlive its owner) and the store is
// flushed, so the last commit is kept.
void EndWindowLoop(Engine& engine);

}  // namespace engine
