// The UI model: canvases laid out at the 720 x 1280 reference resolution and scaled to the
// screen by its width; rectangles with anchors; text labels, images, buttons and scroll bars.
// Canvas units run from the bottom-left corner, x right and y up, like screen pixels.
// Drawing order is canvas sort order, then the tree (a child over its parent, a later sibling
// over an earlier one); hit tests take the topmost element first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/scene.h"

namespace engine {

class Engine;
class Input;
struct TextEdit;

constexpr float kReferenceWidth = 720.0f;
constexpr float kReferenceHeight = 1280.0f;
// The least a control answers a touch over, each way, in reference units: 48 CSS pixels on a
// 360-pixel-wide phone (44 is the least a finger hits reliably).
constexpr float kMinimumTouch = 96.0f;

struct Rect {
    float x = 0.0f;  // left
    float y = 0.0f;  // bottom
    float width = 0.0f;
    float height = 0.0f;

    bool Contains(Vec2 p) const {
        return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
    }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    friend bool operator==(Rect p, Rect q) {
        return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height;
    }
};

// The root of a UI tree; its own rectangle is the whole screen in canvas units.
class UiCanvas : public Component {
public:
    int sortOrder = 0;

    // Screen pixels per canvas unit: the screen width over 720.
    float ScaleFactor() const;
    Vec2 Size() const;
    Vec2 ScreenToCanvas(Vec2 screen) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;

    void OnCreate() override;
    void OnDestroy() override;
};

// Placement of a UI element inside its parent's rectangle (the usual anchor rules: the
// anchors are fractions of the parent, the pivot a fraction of the element itself).
class UiRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100.0f, 100.0f};
    // Drawing only: the element and its children grow and fade in over a moment each time it
    // becomes active (a panel opening). Nothing the game reads changes. Set it as the element
    // is built.
    bool popIn = false;
    // How small it starts (of its size), and how long after it becomes active it waits, unseen,
    // before it grows: stars that pop in one after another.
    float popInFrom = 0.9f;
    float popInDelay = 0.0f;

    // The element's rectangle in its canvas's units.
    Rect CanvasRect() const;
    // The canvas this element belongs to, or nullptr when it is outside any canvas.
    UiCanvas* Canvas() const;
};

enum class TextAlign : uint8_t { Left, Center, Right };

class UiText : public Component {
public:
    std::string text;
    Color color;
    float fontSize = 36.0f;
    TextAlign alignment = TextAlign::Center;
    // Drawn in the bold display face: numbers and titles.
    bool bold = false;
    // A dark rim that keeps light text readable over the scene or a light picture; alpha 0
    // draws none.
    Color outline{0.0f, 0.0f, 0.0f, 0.0f};
    // Text catches the pointer only when asked, so labels never steal a button's click.
    bool raycastTarget = false;
    // Lines wider than the label break between words (a sentence of the game's own).
    bool wrap = false;
    // Drawing only: a whole number counts up from 0 to its value over this many seconds each
    // time its element becomes active (a result's score). 0 draws the value at once.
    float countUpSeconds = 0.0f;
};

class UiImage : public Component {
public:
    std::string sprite;  // resource path; empty draws a plain rectangle of `color`
    Color color;
    bool raycastTarget = true;
    // Drawing only: the part of the picture shown, as fractions of it from its top-left
    // (all of it by default).
    Rect crop{0.0f, 0.0f, 1.0f, 1.0f};
};

// A click (press and release over the same button) calls the bound operation. `operation`
// names it as "Class.Operation(argument)", so scripts and reports can address the control.
class UiButton : public Component {
public:
    std::string operation;
    bool interactable = true;
    // The back key presses it while its panel is the topmost one open (a panel's close).
    bool answersBack = false;

    void Bind(std::string operationName, std::function<void()> action);
    // Runs the bound operation, as a click would.
    void Click();

private:
    std::function<void()> action_;
};

// A line the player types into (their name, a code). Focus() gives it the keyboard: while it
// has it, the frame's typed text goes into it (Input::TextEdits), it shows a caret in its label
// and tells the input where it lies; Enter hands the text to `onSubmit`. One field has the
// focus at a time; a field that goes inactive lets go of it. `label` shows the text, and
// `placeholder` while the field is empty and not focused.
class UiTextField : public Component {
public:
    std::string text;
    size_t maxLength = 20;  // characters
    std::string placeholder;
    std::function<void(const std::string&)> onSubmit;
    UiText* label = nullptr;

    bool Focused() const;
    void Focus();
    void Blur();
    // What the label shows for this state (the caret blinks at `seconds`).
    std::string Shown(double seconds) const;

    void OnFrame() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    void Apply(const TextEdit& edit);
    // Tells the input where the field lies, for a field of the system's laid over it.
    void Say() const;
};

enum class ScrollDirection : uint8_t { LeftToRight, BottomToTop };

// A value in [0, 1] set by dragging along the bar or from code; listeners hear every change.
class UiScrollBar : public Component {
public:
    ScrollDirection direction = ScrollDirection::LeftToRight;
    bool interactable = true;

    float Value() const { return value_; }
    // Clamped to [0, 1]; listeners run when the value changes. Not-a-number is refused.
    void SetValue(float value);
    void AddListener(std::function<void(float)> listener);
    // The value for a pointer at `canvasPoint` over the bar.
    float ValueAt(Vec2 canvasPoint) const;

private:
    float value_ = 0.0f;
    std::vector<std::function<void(float)>> listeners_;
};

// Whether a component is part of a UI tree.
bool IsUiElement(const Component& component);
// Whether an object is a UI element that pops in when it opens.
bool PopsIn(const SceneObject& object);

// Dispatches the frame's pointer events to buttons and scroll bars.
class Ui {
public:
    explicit Ui(const Engine& engine) : engine_(engine) {}

    // Frame step 2.
    void Dispatch(const Input& input);
    // The back key, after the pointer's events: the topmost canvas holding a control that
    // answers it, with that control's window showing, takes the key and clicks its topmost such
    // control that shows (none showing, as a gift still counting hides its close: nothing
    // happens). False when no canvas takes it, so the game has it.
    bool AnswerBack();

    // The topmost active element under a screen point that catches the pointer, or nullptr.
    SceneObject* HitTest(Vec2 screen) const;
    // Active elements in drawing order (bottom first), for renderers and tests.
    std::vector<SceneObject*> DrawOrder() const;
    // Drawing only: the interactable button the pointer is held down on while it is still
    // over it (it would click on release), or nullptr.
    const SceneObject* HeldButton() const;
    // Drawing only: real-time seconds since a `popIn` element (or a counting text) last became
    // active, as the frames' dispatch or drawing saw it; a large number for one it has not seen.
    double PopInAge(const SceneObject& element) const;
    // Drawing only, before a frame is drawn: what became active since the last look starts
    // its pop-in now, so its first drawn frame is its first step and never the settled screen.
    void TrackPopIns();
    const std::vector<UiCanvas*>& Canvases() const { return canvases_; }
    // The text field with the keyboard, or nullptr.
    UiTextField* FocusedField() const { return focused_; }
    void SetFocusedField(UiTextField* field) { focused_ = field; }

    void Register(UiCanvas& canvas);
    void Unregister(UiCanvas& canvas);

private:
    // The button or scroll bar object that a point falls on, or nullptr.
    SceneObject* ControlAt(Vec2 screen) const;
    // The pressed control, if it still exists and is active.
    SceneObject* PressedControl() const;
    void Press(Vec2 screen);
    void Drag(Vec2 screen);
    void Release(Vec2 screen);
    std::vector<UiCanvas*> SortedCanvases() const;
    // Notes when each popIn element became active (every frame, before the pointer's events).
    void TrackPopIns(const SceneObject& o, bool root, double now);

    struct PopIn {
        // With its id: a newer element may take a destroyed one's memory before the next pass.
        const SceneObject* element;
        uint64_t id;
        double since;
        uint64_t seen;  // the tracking pass that last found it active
    };

    const Engine& engine_;
    std::vector<UiCanvas*> canvases_;
    // Held as the object, not the component, so a control destroyed mid-press is noticed
    // even when a newer object took its memory.
    ObjectHandle pressed_;
    bool pressedOver_ = false;  // the pointer is still over the pressed control
    std::vector<PopIn> popIns_;
    uint64_t popInPass_ = 0;
    uint64_t popInsTrackedAt_ = UINT64_MAX;  // the engine's UI version at the last pass
    UiTextField* focused_ = nullptr;
};

}  // namespace engine
