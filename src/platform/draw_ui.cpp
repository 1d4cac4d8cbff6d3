// The UI's part of the draw list: the canvases' elements in drawing order, a layer a canvas,
// with the looks that only drawing has (pop-ins, the held button, counting texts, sliders).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/draw_build.h"
#include "platform/engine.h"

namespace engine {
namespace {

Color Shade(Color c, float k, float alpha) { return {c.r * k, c.g * k, c.b * k, c.a * alpha}; }

Rect ToPixels(Rect r, float scale) {
    return {r.x * scale, r.y * scale, r.width * scale, r.height * scale};
}

constexpr double kPopInSeconds = 0.18;
constexpr float kHeldScale = 0.94f;  // a held button, drawn a little smaller
constexpr float kHeldShade = 0.82f;  // and a little darker

// Drawing-only changes to an element: p' = scale * p + shift in canvas units, its colours'
// alpha times `fade`, their colour times `shade`.
struct Look {
    float scale = 1.0f;
    Vec2 shift;
    float fade = 1.0f, shade = 1.0f;

    Rect Apply(Rect r) const {
        return {r.x * scale + shift.x, r.y * scale + shift.y, r.width * scale, r.height * scale};
    }
    Color Apply(Color c) const { return {c.r * shade, c.g * shade, c.b * shade, c.a * fade}; }
};

// How far a pop-in has grown: from far smaller, the growth overshoots a little before it
// settles. 1 once it is over.
float PopInGrowth(const UiRect& rect, double age, float& fade) {
    const double seconds = kPopInSeconds * (rect.popInFrom < 0.6f ? 2.0 : 1.0);
    if (age >= seconds) return 1.0f;
    const float t = static_cast<float>(std::max(0.0, age) / seconds);
    const float ease = 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
    const float overshoot = rect.popInFrom < 0.6f ? 0.25f * std::sin(kPi * t) : 0.0f;
    fade *= ease;
    return rect.popInFrom + (1.0f - rect.popInFrom) * ease + overshoot;
}

// What the held button and the pop-ins of an element's own rectangle and its ancestors' do to
// it, outermost last. Every one scales about its own centre. A settled look has every pop-in
// at its end.
Look LookOf(const SceneObject& element, const Ui& ui, const SceneObject* held, bool settled) {
    Look look;
    for (const SceneObject* o = &element; o; o = o->Parent()) {
        if (o->GetComponent<UiCanvas>()) break;
        const UiRect* rect = o->GetComponent<UiRect>();
        if (!rect) continue;
        float k = 1.0f;
        if (rect->popIn && !settled)
            k = PopInGrowth(*rect, ui.PopInAge(*o) - static_cast<double>(rect->popInDelay),
                            look.fade);
        if (o == held) {
            k *= kHeldScale;
            look.shade *= kHeldShade;
        }
        if (k == 1.0f) continue;
        // Outer transforms come after inner ones: T_outer(T_inner(p)).
        const Vec2 c = rect->CanvasRect().Center();
        look.shift = look.shift * k + c * (1.0f - k);
        look.scale *= k;
    }
    return look;
}

// A counting text's number on its way up, easing out as it nears its value; the text itself
// once the count is over, or when it is not a whole number.
std::string CountedText(const UiText& text, const Ui& ui) {
    if (!(text.countUpSeconds > 0.0f)) return text.text;
    const double age = ui.PopInAge(text.Object());
    if (age >= static_cast<double>(text.countUpSeconds)) return text.text;
    long long value = 0;
    const char* end = text.text.data() + text.text.size();
    const auto [stop, error] = std::from_chars(text.text.data(), end, value);
    if (error != std::errc{} || stop != end || value <= 0) return text.text;
    const double t = std::max(0.0, age) / static_cast<double>(text.countUpSeconds);
    const double ease = 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
    return std::to_string(static_cast<long long>(static_cast<double>(value) * ease));
}

float Luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// A dark rim on light text; around dark text a dark rim would only smear it, so it gets a soft
// light one instead.
TextStyle StyleOf(const UiText& text, const Look& look) {
    Color rim = text.outline;
    if (rim.a > 0.0f && Luminance(text.color) < 0.35f && Luminance(rim) < 0.35f)
        rim = {1.0f, 1.0f, 1.0f, rim.a * 0.55f};
    return {text.bold, look.Apply(rim), text.wrap};
}

// A slider from the bar's value: a rounded track, a fill up to the value and a round handle.
void Slider(const UiScrollBar& bar, Rect r, float fade, DrawList& list) {
    const bool across = bar.direction == ScrollDirection::LeftToRight;
    const float thick = across ? r.height : r.width;
    const float length = across ? r.width : r.height;
    const float knob = thick * 0.5f;
    const float track = thick * 0.36f;
    const float at = knob + (length - 2.0f * knob) * Clamp01(bar.Value());
    auto span = [&](float from, float to, float half) {
        return across ? Rect{r.x + from, r.y + r.height * 0.5f - half, to - from, 2.0f * half}
                      : Rect{r.x + r.width * 0.5f - half, r.y + from, 2.0f * half, to - from};
    };
    const Vec2 centre =
        across ? Vec2{r.x + at, r.y + r.height * 0.5f} : Vec2{r.x + r.width * 0.5f, r.y + at};
    const float dim = bar.interactable ? 1.0f : 0.5f;
    list.Rounded(span(0, length, track * 0.5f + 1.0f), track * 0.5f + 1.0f,
                 {0.0f, 0.0f, 0.0f, 0.45f * fade});
    list.Rounded(span(1.0f, length - 1.0f, track * 0.5f), track * 0.5f,
                 {0.22f, 0.24f, 0.36f, fade});
    list.Rounded(span(1.0f, std::max(at, track + 1.0f), track * 0.5f), track * 0.5f,
                 Shade({0.20f, 0.62f, 1.0f, 1.0f}, dim, fade),
                 Shade({0.45f, 0.85f, 1.0f, 1.0f}, dim, fade));
    list.Disc({centre.x, centre.y - knob * 0.12f}, knob, {0.0f, 0.0f, 0.0f, 0.35f * fade});
    list.Disc(centre, knob * 0.92f, {1.0f, 1.0f, 1.0f, fade});
    list.Disc(centre, knob * 0.42f, Shade({0.25f, 0.65f, 1.0f, 1.0f}, dim, fade));
}

// A picture tinted by the image's colour; a sprite image in white whose picture cannot be
// shown is drawn as a grey control.
void Image(const UiImage& image, Color c, Rect r, float scale, DrawList& list) {
    DrawShape picture;
    picture.rect = r;
    picture.color = c;
    picture.size = scale;
    picture.crop = image.crop;
    picture.chars = list.Keep(image.sprite);
    picture.plainControl = !image.sprite.empty() && image.color.r >= 1.0f &&
                           image.color.g >= 1.0f && image.color.b >= 1.0f;
    list.Picture(picture);
}

void Element(const SceneObject& object, const UiRect& rect, const UiCanvas& canvas,
             const Look& look, bool settled, const Ui& ui, DrawList& list) {
    const float scale = canvas.ScaleFactor() * look.scale;
    const Rect r = ToPixels(look.Apply(rect.CanvasRect()), canvas.ScaleFactor());
    if (const UiScrollBar* bar = object.GetComponent<UiScrollBar>()) {
        Slider(*bar, r, look.fade, list);
    } else if (const UiImage* image = object.GetComponent<UiImage>()) {
        Image(*image, look.Apply(image->color), r, scale, list);
    }
    if (const UiText* text = object.GetComponent<UiText>()) {
        list.Text(settled ? text->text : CountedText(*text, ui), text->fontSize * scale, r,
                  text->alignment, look.Apply(text->color), StyleOf(*text, look));
    }
}

}  // namespace

void BuildUiDraw(const Engine& engine, bool settled, DrawList& list) {
    const Ui& ui = engine.ui();
    const SceneObject* held = ui.HeldButton();
    const UiCanvas* current = nullptr;
    for (SceneObject* object : ui.DrawOrder()) {
        const UiRect* rect = object->GetComponent<UiRect>();
        const UiCanvas* canvas = rect ? rect->Canvas() : nullptr;
        if (!canvas) continue;
        if (canvas != current) {
            list.BeginLayer();
            current = canvas;
        }
        const Look look = LookOf(*object, ui, held, settled);
        if (!(look.fade > 0.0f)) continue;
        Element(*object, *rect, *canvas, look, settled, ui, list);
    }
}

}  // namespace engine
