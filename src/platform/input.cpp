// Sampling the queued pointer events into the frame's input state.
#include "platform/input.h"

#include <cmath>

namespace engine {

void Input::QueuePress(Vec2 position) { queue_.push_back({PointerEventKind::Press, position}); }

void Input::QueueMove(Vec2 position) { queue_.push_back({PointerEventKind::Move, position}); }

void Input::QueueRelease() { QueueRelease(queue_.empty() ? position_ : queue_.back().position); }

void Input::QueueRelease(Vec2 position) { queue_.push_back({PointerEventKind::Release, position}); }

Vec2 SnapToReferencePixel(Vec2 position, int screenWidth) {
    const float scale = PixelsPerReferencePixel(screenWidth);
    return {std::nearbyint(position.x / scale) * scale, std::nearbyint(position.y / scale) * scale};
}

void Input::ClearPending() {
    queue_.clear();
    textQueue_.clear();
    backQueued_ = false;
}

void Input::SnapPending(int screenWidth) {
    size_t kept = 0;
    for (size_t i = 0; i < queue_.size(); ++i) {
        PointerEvent e = queue_[i];
        e.position = SnapToReferencePixel(e.position, screenWidth);
        const bool overMove = kept > 0 && e.kind == PointerEventKind::Move &&
                              queue_[kept - 1].kind == PointerEventKind::Move;
        queue_[overMove ? kept - 1 : kept++] = e;
    }
    queue_.resize(kept);
}

void Input::Sample() {
    // A field that keeps the focus says so again this frame.
    nextField_.reset();
    textEdits_.swap(textQueue_);
    textQueue_.clear();
    pressed_ = false;
    released_ = false;
    backReleased_ = backQueued_;
    backQueued_ = false;
    frameEvents_.clear();
    if (capture_ && capture_->Capturing()) {
        // A pointer the game held when the screen came up is lifted for it too, moved or not.
        held_ = false;
        if (backReleased_) {
            backReleased_ = false;
            capture_->OnBack();
        }
    }
    for (const PointerEvent& e : queue_) {
        if (Captured(e)) continue;
        // A press while held (a second finger) or a release while up is not the primary
        // pointer's: it neither moves the pointer nor reaches the UI, so buttons and game code
        // see the same presses.
        if (e.kind == PointerEventKind::Press) {
            if (held_) continue;
            pressed_ = true;
            held_ = true;
        } else if (e.kind == PointerEventKind::Release) {
            if (!held_) continue;
            released_ = true;
            held_ = false;
        }
        position_ = e.position;
        frameEvents_.push_back(e);
    }
    // Clearing keeps both buffers' capacity, so steady frames allocate nothing.
    queue_.clear();
}

bool Input::Captured(const PointerEvent& e) {
    const bool wasDown = down_;
    if (e.kind == PointerEventKind::Press) down_ = true;
    if (e.kind == PointerEventKind::Release) down_ = false;
    const bool capturing = capture_ && capture_->Capturing();
    if (!capturing) {
        // A press that began under a platform screen is not the game's to finish or repeat.
        return (e.kind == PointerEventKind::Press && wasDown) ||
               (e.kind != PointerEventKind::Press && down_ && !held_) ||
               (e.kind == PointerEventKind::Release && !held_);
    }
    // The screen takes the pointer; to the game it is lifted, without a release.
    held_ = false;
    if (e.kind == PointerEventKind::Press && wasDown) return true;
    if (e.kind == PointerEventKind::Release && !wasDown) return true;
    capture_->OnPointer(e);
    return true;
}

}  // namespace engine
