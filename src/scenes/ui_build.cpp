// Building UI elements for scenes.
#include "scenes/ui_build.h"
#include "platform/type_scale.h"

#include "progress/util.h"

namespace scenes {
namespace {

// Holds a closure as a component, so per-frame upkeep can be written as a lambda beside the
// element it serves instead of as a class of its own. EveryFrame is what fills it.
class LookStep : public engine::Component {
public:
    std::function<void()> step;
    // The step is called without a check, and an empty std::function throws when called, so it
    // must be set before the first frame runs.
    void OnFrame() override { step(); }
};

}  // namespace

engine::SceneObject& MakeCanvas(engine::Engine& engine, const std::string& name, int sortOrder) {
    engine::SceneObject& o = engine.CreateObject(name);
    o.AddComponent<engine::UiCanvas>().sortOrder = sortOrder;
    return o;
}

// The other element builders here get their rectangle from this one, so the meaning of a Place is
// settled in this function.
engine::UiRect& MakeRect(engine::SceneObject& parent, const std::string& name, const Place& at) {
    engine::UiRect& rect = parent.CreateChild(name).AddComponent<engine::UiRect>();
    // A size of exactly zero on both axes, as in kFill, asks for stretching. A size of {0, 50}
    // does not count: it stays a point-anchored element of zero width.
    const bool fill = at.size.x == 0.0f && at.size.y == 0.0f;
    rect.anchorMin = fill ? engine::Vec2{0.0f, 0.0f} : at.anchor;
    rect.anchorMax = fill ? engine::Vec2{1.0f, 1.0f} : at.anchor;
    // The centred pivot makes Place::position refer to the element's centre; the offsets worked
    // out in MakeCloseControl and MakeBalancePill depend on it.
    rect.pivot = {0.5f, 0.5f};
    rect.anchoredPosition = at.position;
    // Between stretched anchors this is the difference from the parent's size, so zero matches the
    // parent exactly; at a single anchor point it is the size itself.
    rect.sizeDelta = at.size;
    return rect;
}

engine::SceneObject& MakePanel(engine::SceneObject& parent, const std::string& name,
                               const Place& at, engine::Color color) {
    engine::SceneObject& o = MakeRect(parent, name, at).Object();
    o.AddComponent<engine::UiImage>().color = color;
    return o;
}

engine::UiText& MakeLabel(engine::SceneObject& parent, const std::string& name,
                          const std::string& text, const Place& at, float fontSize,
                          engine::Color color) {
    engine::UiText& label = MakeRect(parent, name, at).Object().AddComponent<engine::UiText>();
    label.text = text;
    label.fontSize = fontSize;
    label.color = color;
    return label;
}

engine::UiImage& MakeImage(engine::SceneObject& parent, const std::string& name,
                           const std::string& sprite, const Place& at) {
    engine::UiImage& image = MakeRect(parent, name, at).Object().AddComponent<engine::UiImage>();
    image.sprite = sprite;
    return image;
}

// The picture and the control sit on one object, so callers can fetch the UiImage from the
// button's object, as MakeTextField does to colour it.
engine::UiButton& MakeButton(engine::SceneObject& parent, const std::string& name,
                             const std::string& operation, std::function<void()> action,
                             const Place& at, const std::string& sprite) {
    engine::SceneObject& o = MakeImage(parent, name, sprite, at).Object();
    engine::UiButton& button = o.AddComponent<engine::UiButton>();
    button.Bind(operation, std::move(action));
    return button;
}

// Needs a real size in `at`: the label's width is taken from it, and a stretched Place would make
// that width -24.
engine::UiTextField& MakeTextField(engine::SceneObject& parent, const std::string& name,
                                   const std::string& operation, std::function<void()> action,
                                   const Place& at, const std::string& placeholder,
                                   size_t maxLength) {
    engine::UiButton& button = MakeButton(parent, name, operation, std::move(action), at);
    engine::SceneObject& o = button.Object();
    o.GetComponent<engine::UiImage>()->color = {0.97f, 0.96f, 1.0f, 1.0f};
    // The label is 24 units narrower than the field, 12 on each side: a 520 wide field gets a 496
    // wide label.
    engine::UiText& label = MakeLabel(o, name + "Text", placeholder,
                                      {{0.5f, 0.5f}, {0, 2}, {at.size.x - 24, at.size.y}},
                                      engine::type::kBody, {0.16f, 0.13f, 0.3f, 1.0f});
    engine::UiTextField& field = o.AddComponent<engine::UiTextField>();
    field.placeholder = placeholder;
    field.maxLength = maxLength;
    field.label = &label;
    return field;
}

engine::UiText& Bold(engine::UiText& label) {
    label.bold = true;
    return label;
}

engine::UiText& Rimmed(engine::UiText& label) {
    label.outline = kTextRim;
    return label;
}

engine::UiImage& Passive(engine::UiImage& image) {
    image.raycastTarget = false;
    return image;
}

// An element without a UiRect is returned unchanged.
engine::SceneObject& PopIn(engine::SceneObject& element) {
    if (engine::UiRect* rect = element.GetComponent<engine::UiRect>()) rect->popIn = true;
    return element;
}

void ShowAffordable(engine::UiImage& picture, bool affordable) {
    // The colour is replaced, not multiplied, so any other tint given to the picture is lost at
    // the next call.
    picture.color = affordable ? engine::Color{} : kUnaffordableTint;
}

engine::SceneObject& MakeWindow(engine::SceneObject& parent, const std::string& name,
                                const Place& at) {
    engine::SceneObject& window = MakeImage(parent, name, "UI/window", at).Object();
    return PopIn(window);
}

engine::UiButton& MakeCloseControl(engine::SceneObject& window, const std::string& name,
                                   const std::string& operation, std::function<void()> action) {
    constexpr float kSize = 84.0f;
    // Half the control plus a 12 unit gap: 42 + 12 = 54. The control therefore covers 12 to 96
    // units in from the top and right edges.
    constexpr float kInset = kSize * 0.5f + 12.0f;
    engine::UiButton& close =
        MakeButton(window, name, operation, std::move(action),
                   {{1.0f, 1.0f}, {-kInset, -kInset}, {kSize, kSize}}, "Button/close");
    close.answersBack = true;
    return close;
}

// The window must already have a UiRect with a fixed width, since the title's width is derived
// from it: 640 leaves 420, while a stretched window would give -220.
engine::UiText& MakeTitle(engine::SceneObject& window, const std::string& name,
                          const std::string& text, float y, float fontSize) {
    // The close control takes the top-right 96 units: the title keeps the same margin on both
    // sides so it stays centred.
    const float width = window.GetComponent<engine::UiRect>()->sizeDelta.x - 2.0f * 110.0f;
    return Bold(MakeLabel(window, name, text, {{0.5f, 1.0f}, {0, y}, {width, fontSize * 1.4f}},
                          fontSize, kTitleColor));
}

engine::SceneObject& MakeBalancePill(engine::SceneObject& parent, const std::string& prefix,
                                     const Place& at) {
    using Marvolt::Skelda::Util;
    const engine::Color white{};
    engine::SceneObject& row =
        Passive(MakeImage(parent, prefix + "Balance", "UI/balance-pill", at)).Object();
    Passive(
        MakeImage(row, prefix + "DiamondIcon", "UI/diamond", {{0.0f, 0.5f}, {45, 0}, {48, 48}}));
    // Diamonds are laid out from the pill's left edge, this label ending at 195, and keys from its
    // centre, their label ending 200 to the right. A pill narrower than 400 would let the keys run
    // past its end.
    engine::UiText& diamonds =
        Bold(MakeLabel(row, prefix + "DiamondText", "", {{0.0f, 0.5f}, {135, 0}, {120, 56}},
                       engine::type::kBody, white));
    Passive(MakeImage(row, prefix + "KeyIcon", "UI/key", {{0.5f, 0.5f}, {65, 0}, {48, 48}}));
    engine::UiText& keys =
        Bold(MakeLabel(row, prefix + "KeyText", "", {{0.5f, 0.5f}, {145, 0}, {110, 56}},
                       engine::type::kBody, white));
    // The labels start empty and get their numbers from this step, which reads the stored balances
    // anew, so code that changes a balance need not notify the pill. Both captured labels are
    // children of the row that owns the step.
    EveryFrame(row, [&diamonds, &keys] {
        KeepText(diamonds, std::to_string(Util::GetDiamond()));
        KeepText(keys, std::to_string(Util::GetKey()));
    });
    return row;
}

void KeepText(engine::UiText& label, const std::string& text) {
    if (label.text != text) label.text = text;
}

// Adds a new LookStep at each call instead of replacing an earlier one. Whatever the step captures
// by reference must live as long as the owner does.
void EveryFrame(engine::SceneObject& owner, std::function<void()> step) {
    owner.AddComponent<LookStep>().step = std::move(step);
}

}  // namespace scenes
