// Sampling the queued pointer events into the frame's input state.
#include "platform/input.h"

namespace engine {

void Input::QueuePress(Vec2 position) { queue_.push_back({PointerEventKind::Press, position}); }

void Input::QueueMove(Vec2 position) { queue_.push_back({PointerEventKind::Move, position}); }

void Input::QueueRelease() { QueueRelease(queue_.empty() ? position_ : queue_.back().position); }

void Input::QueueRelease(Vec2 position) {
    queue_.push_back({PointerEventKind::Release, position});
}

void Input::Sample() {
    pressed_ = false;
    released_ = false;
    backReleased_ = backQueued_;
    backQueued_ = false;
    // Swapping keeps both buffers' capacity, so steady frames allocate nothing.
    frameEvents_.swap(queue_);
    queue_.clear();
    for (const PointerEvent& e : frameEvents_) {
        position_ = e.position;
        if (e.kind == PointerEventKind::Press && !held_) {
            pressed_ = true;
            held_ = true;
        } else if (e.kind == PointerEventKind::Release && held_) {
            released_ = true;
            held_ = false;
        }
    }
}

}  // namespace engine
