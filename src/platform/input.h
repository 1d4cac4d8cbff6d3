// Pointer, back-key and typed-text input. A backend queues what the player did between frames;
// the engine samples the queue once at the start of each frame, so game code sees one steady
// state for the whole frame. Screen pixels run from the bottom-left corner, x right and y up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace engine {

enum class PointerEventKind : uint8_t { Press, Move, Release };

struct PointerEvent {
    PointerEventKind kind = PointerEventKind::Move;
    Vec2 position;
};

// What the player typed into the text field that has the focus (see UiTextField): a keyboard's
// characters and keys, or a page's own field, which hands over its whole text as it changes.
enum class TextEditKind : uint8_t {
    Type,     // `text` (UTF-8) goes in at the end
    Erase,    // the last character goes
    Replace,  // the field now holds `text`
    Submit,   // Enter: the text is done
    Cancel,   // the field lets go of the focus, its text as it is
};

struct TextEdit {
    TextEditKind kind = TextEditKind::Type;
    std::string text;
};

// Where a focused text field lies and what it holds, for a backend that puts a field of the
// system's own over it (the page's, which brings up a phone's keyboard).
struct TextFieldSpot {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;  // screen pixels from the bottom-left
    std::string text;
    size_t maxLength = 0;  // characters
    float fontPixels = 0.0f;
    bool operator==(const TextFieldSpot&) const = default;
};

// Screen pixels per reference pixel (the UI's 720-wide layout) on a screen this wide: the same
// scale the UI lays its canvases out by.
inline float PixelsPerReferencePixel(int screenWidth) {
    return screenWidth > 0 ? static_cast<float>(screenWidth) / 720.0f : 1.0f;
}

// A position on the whole reference pixel nearest it, in screen pixels: what a player's finger
// gives the game, so that a run's record holds small whole numbers.
Vec2 SnapToReferencePixel(Vec2 position, int screenWidth);

// A platform screen over the game (an advertisement, an alert) that takes the pointer and the
// back key while it is up; the game then sees the pointer as lifted.
class InputCapture {
public:
    virtual ~InputCapture() = default;
    virtual bool Capturing() const = 0;
    virtual void OnPointer(const PointerEvent& event) = 0;
    virtual void OnBack() = 0;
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
    // What was typed this frame, in order.
    const std::vector<TextEdit>& TextEdits() const { return textEdits_; }
    bool IsMobilePlatform() const { return mobile_; }

    // What the primary pointer did this frame, in order; the UI dispatches clicks from it.
    const std::vector<PointerEvent>& FrameEvents() const { return frameEvents_; }

    // Backend side: queued for the next frame.
    void QueuePress(Vec2 position);
    void QueueMove(Vec2 position);
    void QueueRelease();
    void QueueRelease(Vec2 position);
    void QueueBack() { backQueued_ = true; }
    // The UI has answered this frame's back key (a panel closed): the game does not see it.
    void TakeBack() { backReleased_ = false; }
    void QueueText(TextEdit edit) { textQueue_.push_back(std::move(edit)); }
    // The text field that has the focus, as the last frame left it (none: no field has it);
    // read between frames.
    const std::optional<TextFieldSpot>& FocusedField() const { return nextField_; }
    // Game side: the focused field says where it is, each frame it keeps the focus.
    void SetFocusedField(TextFieldSpot spot) { nextField_ = std::move(spot); }
    void SetMobilePlatform(bool mobile) { mobile_ = mobile; }
    void SetCapture(InputCapture* capture) { capture_ = capture; }
    // What is queued for the next frame (a run's recorder reads it as the frame begins).
    const std::vector<PointerEvent>& Pending() const { return queue_; }
    bool BackPending() const { return backQueued_; }
    // Drops what is queued (a replay feeds the frame instead).
    void ClearPending();
    // The pointer counts as lifted, with no release for anyone (a watched replay that held it
    // gives it back).
    void Lift() { held_ = down_ = false; }
    // A window's or page's input for the next frame: each position on its nearest whole reference
    // pixel, and a run of moves in a row as its last one (all the game acts on).
    void SnapPending(int screenWidth);

    // Engine side: turns the queue into this frame's state.
    void Sample();

private:
    bool Captured(const PointerEvent& e);

    std::vector<PointerEvent> queue_;
    std::vector<PointerEvent> frameEvents_;
    Vec2 position_;
    bool pressed_ = false;
    bool held_ = false;  // as the game sees it
    bool down_ = false;  // the pointer itself, captured or not
    bool released_ = false;
    bool backReleased_ = false;
    bool backQueued_ = false;
    std::vector<TextEdit> textQueue_;
    std::vector<TextEdit> textEdits_;
    std::optional<TextFieldSpot> nextField_;
    bool mobile_ = false;
    InputCapture* capture_ = nullptr;
};

}  // namespace engine
