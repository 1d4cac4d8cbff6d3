// UI layout, hit testing and click dispatch.
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/log.h"

namespace engine {
namespace {

// Lays out UI elements in canvas units and turns pointer events, typed text and the back key into
// clicks, scroll values and text edits. Rectangles are computed from the anchors on each query by
// climbing the parents, so a moved element needs no invalidation. Hit tests walk the draw order
// backwards, so what is drawn on top is tried first. A press keeps a handle to its control, and
// later moves and the release resolve it again, because the object may have been hidden or
// destroyed meanwhile. Canvases take part from their creation, when they register, until their
// destruction.
Rect ParentRect(const SceneObject& o) {
    for (const SceneObject* p = o.Parent(); p; p = p->Parent()) {
        if (auto* canvas = p->GetComponent<UiCanvas>()) {
            Vec2 size = canvas->Size();
            return {0.0f, 0.0f, size.x, size.y};
        }
        if (auto* rect = p->GetComponent<UiRect>()) return rect->CanvasRect();
    }
    return {0.0f, 0.0f, kReferenceWidth, kReferenceHeight};
}

// The interactable flag is not consulted, so a disabled button still covers what lies beneath it;
// ControlAt is where it is turned away.
bool CatchesPointer(const SceneObject& o) {
    if (o.GetComponent<UiButton>() || o.GetComponent<UiScrollBar>()) return true;
    if (auto* image = o.GetComponent<UiImage>(); image && image->raycastTarget) return true;
    if (auto* text = o.GetComponent<UiText>(); text && text->raycastTarget) return true;
    return false;
}

// Where an element catches a touch: its rectangle, and for a control at least a square of
// kMinimumTouch around its centre, so a small picture is still easy to hit.
Rect TouchRect(const SceneObject& o, const Rect& r) {
    // Only buttons grow; scroll bars, images and text keep their drawn rectangle. A 40 x 120
    // button centred at (100, 100) catches x 52 to 148 and y 40 to 160.
    if (!o.GetComponent<UiButton>()) return r;
    const float width = std::max(r.width, kMinimumTouch);
    const float height = std::max(r.height, kMinimumTouch);
    const Vec2 c = r.Center();
    return {c.x - width * 0.5f, c.y - height * 0.5f, width, height};
}

// A canvas nested in another is drawn in its own turn, so it is left out of the outer tree.
void AppendTree(SceneObject& o, std::vector<SceneObject*>& out, bool root) {
    if (!o.ActiveInHierarchy()) return;
    // The starting object is itself a canvas, so without `root` the walk would end at once.
    if (!root && o.GetComponent<UiCanvas>()) return;
    // Pushing the parent before its children gives the bottom-first order. An object without a
    // UiRect is left out, but its children are still visited.
    if (o.GetComponent<UiRect>()) out.push_back(&o);
    for (SceneObject* child : o.Children()) AppendTree(*child, out, false);
}

// The controls answering the back key in a canvas's own tree (not a nested canvas's) whose
// parent shows; `top` ends at the last that shows itself and can be pressed.
void FindBackControls(SceneObject& o, bool root, bool& held, UiButton*& top) {
    if (!root && o.GetComponent<UiCanvas>()) return;
    UiButton* b = o.GetComponent<UiButton>();
    if (b && b->answersBack && (!o.Parent() || o.Parent()->ActiveInHierarchy())) {
        // Set even when the control itself is hidden or disabled, so AnswerBack takes the key
        // instead of passing it to a canvas below.
        held = true;
        if (o.ActiveInHierarchy() && b->interactable) top = b;
    }
    for (SceneObject* child : o.Children()) FindBackControls(*child, false, held, top);
}

}  // namespace

float UiCanvas::ScaleFactor() const {
    int width = GetEngine().screen().width;
    // Size and ScreenToCanvas divide by this, so a screen of no width yet yields 1 rather than 0.
    return width > 0 ? static_cast<float>(width) / kReferenceWidth : 1.0f;
}

Vec2 UiCanvas::Size() const {
    float scale = ScaleFactor();
    // The width is fixed and the height follows the screen's shape: 1080 x 2400 pixels give a
    // scale of 1.5 and a canvas of 720 x 1600.
    return {kReferenceWidth, static_cast<float>(GetEngine().screen().height) / scale};
}

Vec2 UiCanvas::ScreenToCanvas(Vec2 screen) const { return screen * (1.0f / ScaleFactor()); }

Vec2 UiCanvas::CanvasToScreen(Vec2 canvas) const { return canvas * ScaleFactor(); }

void UiCanvas::OnCreate() { GetEngine().ui().Register(*this); }

void UiCanvas::OnDestroy() { GetEngine().ui().Unregister(*this); }

Rect UiRect::CanvasRect() const {
    Rect parent = ParentRect(Object());
    // Equal anchors leave sizeDelta as the size. Anchors apart stretch with the parent: 0 to 1
    // with a sizeDelta.x of -40 in a 720-wide parent gives 680.
    Vec2 size{(anchorMax.x - anchorMin.x) * parent.width + sizeDelta.x,
              (anchorMax.y - anchorMin.y) * parent.height + sizeDelta.y};
    // The pivot also picks the point between the two anchors that anchoredPosition is measured
    // from.
    Vec2 anchor{anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x,
                anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y};
    Vec2 at{parent.x + anchor.x * parent.width + anchoredPosition.x,
            parent.y + anchor.y * parent.height + anchoredPosition.y};
    // Steps back from the pivot to the bottom-left corner: a pivot at x 360 with pivot.x 0.5 and
    // width 100 puts the left edge at 310.
    return {at.x - pivot.x * size.x, at.y - pivot.y * size.y, size.x, size.y};
}

UiCanvas* UiRect::Canvas() const {
    // The search starts at the parent, so a UiRect on an outermost canvas's own object gets
    // nullptr.
    for (const SceneObject* p = Object().Parent(); p; p = p->Parent()) {
        if (auto* canvas = p->GetComponent<UiCanvas>()) return canvas;
    }
    return nullptr;
}

void UiButton::Bind(std::string operationName, std::function<void()> action) {
    operation = std::move(operationName);
    action_ = std::move(action);
}

// Does not look at `interactable`: Release and AnswerBack filter on it before they call this, and
// a direct call from code goes through regardless.
void UiButton::Click() {
    if (!action_) {
        Log("Button " + Object().Name() + " has no bound operation");
        return;
    }
    action_();
}

void UiScrollBar::SetValue(float value) {
    // NaN is unequal even to itself, so once stored it would make the change test below fail to
    // match for good.
    if (std::isnan(value)) {
        Log("ScrollBar " + Object().Name() + ": refused a value that is not a number");
        return;
    }
    value = Clamp01(value);
    // Compared after clamping, so dragging on past the end notifies once. It also ends the
    // recursion when a listener sets the same value back.
    if (value == value_) return;
    // Stored before the listeners run, so one that reads Value() sees the new value.
    value_ = value;
    // Index loop: a listener may add listeners.
    for (size_t i = 0; i < listeners_.size(); ++i) listeners_[i](value_);
}

void UiScrollBar::AddListener(std::function<void(float)> listener) {
    listeners_.push_back(std::move(listener));
}

namespace {

// Characters of UTF-8 text (its lead bytes).
size_t Characters(const std::string& text) {
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the two bytes C3 A9
    // make one character.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// The text cut to its first `count` characters.
std::string FirstCharacters(const std::string& text, size_t count) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Cuts at the lead byte of the first character not kept, so no character is split. For
        // "aéb" and a count of 2, the third lead byte is at index 3 and the first three bytes are
        // returned.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n++ == count)
            return text.substr(0, i);
    }
    return text;
}

// A typed line takes no control characters: a keyboard's or a paste's newline or tab ends up
// nowhere the player could see it.
std::string Printable(const std::string& text) {
    std::string out;
    // Read as unsigned so that the bytes of multi-byte characters, 0x80 and up, pass the test; as
    // negative signed values they would be dropped.
    for (unsigned char c : text)
        if (c >= 0x20 && c != 0x7F) out += static_cast<char>(c);
    return out;
}

}  // namespace

bool UiTextField::Focused() const { return GetEngine().ui().FocusedField() == this; }

void UiTextField::Focus() { GetEngine().ui().SetFocusedField(this); }

void UiTextField::Blur() {
    // The check keeps a closing field from taking the focus away from another one.
    if (Focused()) GetEngine().ui().SetFocusedField(nullptr);
}

void UiTextField::OnDeactivate() { Blur(); }

// The Ui holds the focused field as a plain pointer, which would dangle if the field went without
// letting go.
void UiTextField::OnDestroy() { Blur(); }

std::string UiTextField::Shown(double seconds) const {
    if (!Focused()) return text.empty() ? placeholder : text;
    // Half a second on, half a second off: 1.2 s gives 2, shown; 1.7 s gives 3, hidden.
    const bool caret = static_cast<int64_t>(seconds * 2.0) % 2 == 0;
    return text + (caret ? "|" : " ");
}

void UiTextField::Apply(const TextEdit& edit) {
    switch (edit.kind) {
        case TextEditKind::Type:
            // Cut after joining, so what was there stays and the excess of the new text is lost.
            text = FirstCharacters(text + Printable(edit.text), maxLength);
            break;
        case TextEditKind::Erase:
            if (const size_t n = Characters(text); n > 0) text = FirstCharacters(text, n - 1);
            break;
        case TextEditKind::Replace:
            text = FirstCharacters(Printable(edit.text), maxLength);
            break;
        case TextEditKind::Submit:
            // Let go before the callback runs, so a focus that the callback sets, on this field or
            // another, is kept.
            Blur();
            if (onSubmit) onSubmit(text);
            break;
        case TextEditKind::Cancel:
            Blur();
            break;
    }
}

void UiTextField::Say() const {
    const UiRect* rect = Object().GetComponent<UiRect>();
    const UiCanvas* canvas = rect ? rect->Canvas() : nullptr;
    if (!canvas) return;
    const Rect r = rect->CanvasRect();
    // The mapping is a pure scale with no offset, so the same call serves for the corner and for
    // the size.
    const Vec2 at = canvas->CanvasToScreen({r.x, r.y});
    const Vec2 size = canvas->CanvasToScreen({r.width, r.height});
    GetEngine().input().SetFocusedField(
        {at.x, at.y, size.x, size.y, text, maxLength,
         (label ? label->fontSize : 36.0f) * canvas->ScaleFactor()});
}

void UiTextField::OnFrame() {
    // Index loop: a submit may open or close panels, which never touches the input's list.
    const std::vector<TextEdit>& edits = GetEngine().input().TextEdits();
    // Focus is checked before each edit, so once a Submit or Cancel has given it up, the rest of
    // the frame's edits do not land here.
    for (size_t i = 0; i < edits.size() && Focused(); ++i) Apply(edits[i]);
    if (Focused()) Say();
    if (!label) return;
    label->text = Shown(GetEngine().time().RealTime());
    // The hint of what to type reads fainter than what was typed.
    label->color.a = !Focused() && text.empty() ? 0.5f : 1.0f;
}

// The pointer's fraction along the bar, clamped: a bar at x 100, 400 wide, gives 0.25 for x 200. A
// bar with no length keeps its value, which avoids a division by zero.
float UiScrollBar::ValueAt(Vec2 canvasPoint) const {
    const UiRect* rect = Object().GetComponent<UiRect>();
    if (!rect) return value_;
    Rect r = rect->CanvasRect();
    if (direction == ScrollDirection::LeftToRight) {
        return r.width > 0.0f ? Clamp01((canvasPoint.x - r.x) / r.width) : value_;
    }
    return r.height > 0.0f ? Clamp01((canvasPoint.y - r.y) / r.height) : value_;
}

void Ui::Register(UiCanvas& canvas) { canvases_.push_back(&canvas); }

void Ui::Unregister(UiCanvas& canvas) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &canvas), canvases_.end());
}

std::vector<UiCanvas*> Ui::SortedCanvases() const {
    std::vector<UiCanvas*> sorted = canvases_;
    // Stable, so canvases with equal sortOrder stay in the order they registered, and drawing and
    // hit tests agree on which is on top.
    std::stable_sort(sorted.begin(), sorted.end(), [](const UiCanvas* a, const UiCanvas* b) {
        return a->sortOrder < b->sortOrder;
    });
    return sorted;
}

std::vector<SceneObject*> Ui::DrawOrder() const {
    std::vector<SceneObject*> out;
    for (UiCanvas* canvas : SortedCanvases()) AppendTree(canvas->Object(), out, true);
    return out;
}

SceneObject* Ui::HitTest(Vec2 screen) const {
    std::vector<SceneObject*> order = DrawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        SceneObject* o = *it;
        // Not checked for null because DrawOrder lists only objects that have a UiRect.
        const UiRect* rect = o->GetComponent<UiRect>();
        const UiCanvas* canvas = rect->Canvas();
        if (!canvas || !CatchesPointer(*o)) continue;
        if (TouchRect(*o, rect->CanvasRect()).Contains(canvas->ScreenToCanvas(screen))) return o;
    }
    return nullptr;
}

SceneObject* Ui::ControlAt(Vec2 screen) const {
    // Climbs from the element hit, so a picture or text inside a button presses that button. The
    // nearest control decides: a disabled one ends the search rather than passing the press
    // outward.
    for (SceneObject* o = HitTest(screen); o; o = o->Parent()) {
        if (auto* b = o->GetComponent<UiButton>()) return b->interactable ? o : nullptr;
        if (auto* s = o->GetComponent<UiScrollBar>()) return s->interactable ? o : nullptr;
        // Stops at the canvas so that a nested canvas's elements do not press a control around it.
        if (o->GetComponent<UiCanvas>()) break;
    }
    return nullptr;
}

SceneObject* Ui::PressedControl() const {
    SceneObject* o = engine_.Resolve(pressed_);
    // A hidden control counts as not pressed, but the handle stays, so one shown again before the
    // release is still held.
    return o && o->ActiveInHierarchy() ? o : nullptr;
}

bool IsUiElement(const Component& component) {
    // Only the placement and canvas components count; a UiText, UiImage or UiButton gives false.
    return dynamic_cast<const UiRect*>(&component) || dynamic_cast<const UiCanvas*>(&component);
}

bool PopsIn(const SceneObject& object) {
    const UiRect* rect = object.GetComponent<UiRect>();
    return rect && rect->popIn;
}

void Ui::Dispatch(const Input& input) {
    TrackPopIns();
    // Events are handled in order, one by one, so a press and release within the same frame still
    // click.
    for (const PointerEvent& e : input.FrameEvents()) {
        switch (e.kind) {
            case PointerEventKind::Press:
                Press(e.position);
                break;
            case PointerEventKind::Move:
                Drag(e.position);
                break;
            case PointerEventKind::Release:
                Release(e.position);
                break;
        }
    }
}

bool Ui::AnswerBack() {
    std::vector<UiCanvas*> sorted = SortedCanvases();
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        SceneObject& canvas = (*it)->Object();
        if (!canvas.ActiveInHierarchy()) continue;
        bool held = false;
        UiButton* top = nullptr;
        FindBackControls(canvas, true, held, top);
        if (!held) continue;
        // The click may open or destroy canvases, so the walk returns right after it and does not
        // touch `sorted` again.
        if (top) top->Click();
        return true;
    }
    return false;
}

void Ui::Press(Vec2 screen) {
    SceneObject* control = ControlAt(screen);
    // A press on nothing clears the handle, so the release that follows clicks nothing.
    pressed_ = control ? control->Handle() : ObjectHandle{};
    // Treats the press as a first move: a scroll bar jumps to the point at once and pressedOver_
    // is set.
    Drag(screen);
}

void Ui::Drag(Vec2 screen) {
    SceneObject* o = PressedControl();
    // Recomputed on each move, so sliding off a button and back makes it held again.
    pressedOver_ = o && ControlAt(screen) == o;
    UiScrollBar* bar = o ? o->GetComponent<UiScrollBar>() : nullptr;
    const UiRect* rect = bar ? o->GetComponent<UiRect>() : nullptr;
    const UiCanvas* canvas = rect ? rect->Canvas() : nullptr;
    if (!canvas) return;
    // Does not depend on pressedOver_, so a bar keeps following a pointer that has left it,
    // clamped at its ends.
    bar->SetValue(bar->ValueAt(canvas->ScreenToCanvas(screen)));
}

void Ui::Release(Vec2 screen) {
    SceneObject* o = PressedControl();
    // Cleared before the click, so the bound operation already finds no control held.
    pressed_ = {};
    pressedOver_ = false;
    if (!o || ControlAt(screen) != o) return;
    if (UiButton* button = o->GetComponent<UiButton>()) button->Click();
}

const SceneObject* Ui::HeldButton() const {
    const SceneObject* o = PressedControl();
    if (!o || !pressedOver_) return nullptr;
    const UiButton* button = o->GetComponent<UiButton>();
    return button && button->interactable ? o : nullptr;
}

double Ui::PopInAge(const SceneObject& element) const {
    for (const PopIn& p : popIns_) {
        if (p.element == &element && p.id == element.Id()) {
            return engine_.time().RealTime() - p.since;
        }
    }
    // Large enough that an element never tracked reads as long settled.
    return 1e9;
}

// An element that was inactive in the last pass (or is new) starts its pop-in now; entries of
// elements no longer active are dropped, so the next activation starts again.
void Ui::TrackPopIns() {
    // Nothing became active or inactive since the last pass: it would find what it found.
    if (engine_.UiVersion() == popInsTrackedAt_) return;
    popInsTrackedAt_ = engine_.UiVersion();
    const double now = engine_.time().RealTime();
    ++popInPass_;
    // Each canvas is walked as its own root and nested ones are skipped inside it, so no element
    // is visited twice.
    for (const UiCanvas* canvas : canvases_) TrackPopIns(canvas->Object(), true, now);
    // Entries not stamped in this pass belong to elements now hidden or destroyed.
    std::erase_if(popIns_, [this](const PopIn& p) { return p.seen != popInPass_; });
}

void Ui::TrackPopIns(const SceneObject& o, bool root, double now) {
    if (!o.ActiveInHierarchy() || (!root && o.GetComponent<UiCanvas>())) return;
    const UiRect* rect = o.GetComponent<UiRect>();
    const UiText* text = o.GetComponent<UiText>();
    if ((rect && rect->popIn) || (text && text->countUpSeconds > 0.0f)) {
        auto it = std::find_if(popIns_.begin(), popIns_.end(),
                               [&o](const PopIn& p) { return p.element == &o && p.id == o.Id(); });
        if (it == popIns_.end()) {
            popIns_.push_back({&o, o.Id(), now, popInPass_});
        } else {
            // Only the stamp changes; `since` keeps the time of activation, so an element that
            // stays open does not start over.
            it->seen = popInPass_;
        }
    }
    for (const SceneObject* child : o.Children()) TrackPopIns(*child, false, now);
}

}  // namespace engine
