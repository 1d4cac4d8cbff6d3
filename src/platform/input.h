// Pointer and back-key input. A backend queues what the player did between frames; the engine
// samples the queue once at the start of each frame, so game code sees one steady state for
// the whole frame. Screen pixels run from the bottom-left corner, x right and y up.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace engine {

enum class PointerEventKind : uint8_t { Press, Move, Release };

struct PointerEvent {
    PointerEventKind kind = PointerEventKind::Move;
    Vec2 position;
};

class Input {
public:
    // Game side: the primary pointer (mouse button or first finger) this frame.
    bool PointerPressed() const { return pressed_; }
    bool PointerHeld() const { return held_; }
    bool PointerReleased() const { return released_; }
    Vec2 PointerPosition() const { return position_; }
    // Fingers on the screen: 1 while the primary touch is down on a mobile platform, else 0.
    int TouchCount() const { return mobile_ && held_ ? 1 : 0; }
    // Where the first finger is, or was last.
    Vec2 FirstTouchPosition() const { return position_; }
    bool BackReleased() const { return backReleased_; }
    bool IsMobilePlatform() const { return mobile_; }

    // What the primary pointer did this frame, in order; the UI dispatches clicks from it.
    const std::vector<PointerEvent>& FrameEvents() const { return frameEvents_; }

    // Backend side: queued for the next frame.
    void QueuePress(Vec2 position);
    void QueueMove(Vec2 position);
    void QueueRelease();
    void QueueRelease(Vec2 position);
    void QueueBack() { backQueued_ = true; }
    void SetMobilePlatform(bool mobile) { mobile_ = mobile; }

    // Engine side: turns the queue into this frame's state.
    void Sample();

private:
    std::vector<PointerEvent> queue_;
    std::vector<PointerEvent> frameEvents_;
    Vec2 position_;
    bool pressed_ = false;
    bool held_ = false;
    bool released_ = false;
    bool backReleased_ = false;
    bool backQueued_ = false;
    bool mobile_ = false;
};

}  // namespace engine
