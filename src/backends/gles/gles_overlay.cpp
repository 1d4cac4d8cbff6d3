// Drawing the local services' screens. Their geometry follows LocalServices::InCloseControl
// and AlertButtonAt, so what a player taps is where it is drawn.
#include "backends/gles/gles_overlay.h"

#include <cmath>
#include <string>

#include "platform/local_services.h"

namespace engine::gles {
namespace {

// Turns the current state of the local services into quads in screen pixels, with y growing
// upwards from the bottom edge. BuildServiceScreens works out the scale once and hands it to one
// helper per screen; the helpers keep no state and only append to the batch. The order of those
// calls is the layering: a full screen first, the alert over it, the toasts on top.
constexpr Color kPanel{0.08f, 0.09f, 0.12f, 1.0f};
// At this alpha 45% of what lies beneath still shows through, while the opaque kPanel hides it
// all.
constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.55f};
constexpr Color kBox{0.95f, 0.95f, 0.97f, 1.0f};
constexpr Color kButton{0.25f, 0.45f, 0.85f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color kDark{0.1f, 0.1f, 0.12f, 1.0f};

// The unit comes from the width alone, so text keeps its share of the width on any screen, while
// most heights are fractions of h.
struct Layout {
    float w, h, unit;  // screen size and pixels per reference unit
};

// The control takes a square of 12% of the width in the top right corner, and the visible plate is
// inset by 15% of that on each side: at a width of 1000 the square is 120 and the plate 84.
void CloseControl(const Layout& s, const Font& font, QuadBatch& batch) {
    const float size = 0.12f * s.w;
    const Rect area{s.w - size, s.h - size, size, size};
    const float pad = size * 0.15f;
    batch.Rounded({area.x + pad, area.y + pad, size - 2 * pad, size - 2 * pad}, pad,
                  {0.3f, 0.3f, 0.35f, 1.0f});
    batch.Text(font, "X", size * 0.45f, area, TextAlign::Center, kWhite);
}

void Advertisement(const ShownAd& ad, const Layout& s, const Font& font, QuadBatch& batch) {
    batch.Rectangle({0, 0, s.w, s.h}, kPanel, {0.2f, 0.22f, 0.3f, 1.0f});
    const float line = 60.0f * s.unit;
    batch.Text(font, "Test advertisement", 52.0f * s.unit, {0, s.h * 0.55f, s.w, line},
               TextAlign::Center, kWhite);
    batch.Text(font, ad.network, 36.0f * s.unit, {0, s.h * 0.55f - line, s.w, line},
               TextAlign::Center, {0.8f, 0.85f, 1.0f, 1.0f});
    // Rounded up, so 0.8 s still reads 1 and 0 appears only once the time is up; an overrun is
    // held at 0.
    const int left = static_cast<int>(std::ceil(std::max(0.0, ad.length - ad.elapsed)));
    batch.Text(font, std::to_string(left) + " s left", 32.0f * s.unit,
               {0, s.h * 0.55f - 2 * line, s.w, line}, TextAlign::Center, kWhite);
    CloseControl(s, font, batch);
}

void AlertBox(const Alert& alert, const Layout& s, const Font& font, QuadBatch& batch) {
    batch.Rectangle({0, 0, s.w, s.h}, kDim);
    // As shares of the height the box runs from 0.40 to 0.62: buttons up to 0.46, message up to
    // 0.56, title up to 0.61.
    const Rect box{0.1f * s.w, 0.40f * s.h, 0.8f * s.w, 0.22f * s.h};
    batch.Rounded(box, 12.0f * s.unit, kBox);
    const float top = box.y + box.height;
    batch.Text(font, alert.title, 38.0f * s.unit,
               {box.x, top - 0.06f * s.h, box.width, 0.05f * s.h}, TextAlign::Center, kDark);
    batch.Text(font, alert.message, 28.0f * s.unit,
               {box.x, box.y + 0.06f * s.h, box.width, 0.10f * s.h}, TextAlign::Center, kDark);
    const float gap = 6.0f * s.unit;
    for (int i = 0; i < 2; ++i) {
        // The halves meet at mid-screen, 0.1 to 0.5 and 0.5 to 0.9 of the width; the inset on
        // every side leaves two gaps between the buttons.
        const Rect button{(i == 0 ? 0.1f : 0.5f) * s.w + gap, 0.40f * s.h + gap,
                          0.4f * s.w - 2 * gap, 0.06f * s.h - 2 * gap};
        batch.Rounded(button, 8.0f * s.unit, kButton);
        batch.Text(font, alert.buttons[i], 30.0f * s.unit, button, TextAlign::Center, kWhite);
    }
}

std::string RecordLine(const LocalServices& services, bool leaderboards,
                       const GameServiceEntry& entry) {
    if (!leaderboards) return (services.IsUnlocked(entry.name) ? "[x] " : "[  ] ") + entry.name;
    // No score yet gives a dash, which keeps it apart from a best score of 0.
    const auto best = services.BestScore(entry.name);
    return entry.name + ":  " + (best ? std::to_string(*best) : std::string("-"));
}

void RecordScreen(const LocalServices& services, const Settings& settings, const Layout& s,
                  const Font& font, QuadBatch& batch) {
    // Anything but Leaderboards is drawn as achievements, so the caller must rule out None first.
    const bool boards = services.OpenScreen() == ServiceScreen::Leaderboards;
    batch.Rectangle({0, 0, s.w, s.h}, kPanel);
    const float line = 48.0f * s.unit;
    // The heading starts below the close control's square, whose 0.12 of the width is repeated
    // here and must change with it.
    float y = s.h - 0.12f * s.w - line;
    batch.Text(font, boards ? "Leaderboards" : "Achievements", 44.0f * s.unit, {0, y, s.w, line},
               TextAlign::Center, kWhite);
    const auto& entries = boards ? settings.leaderboards : settings.achievements;
    for (const GameServiceEntry& entry : entries) {
        y -= line;
        // The list does not scroll: the first row that would cross the bottom edge ends it.
        if (y < 0.0f) break;
        batch.Text(font, RecordLine(services, boards, entry), 30.0f * s.unit,
                   {40.0f * s.unit, y, s.w - 80.0f * s.unit, line}, TextAlign::Left, kWhite);
    }
    CloseControl(s, font, batch);
}

void Toasts(const std::vector<Toast>& toasts, const Layout& s, const Font& font, QuadBatch& batch) {
    const float size = 28.0f * s.unit;
    const float height = font.LineHeight(size) * 1.6f;
    // The first toast sits lowest and later ones stack upwards, a quarter of a pill's height
    // apart.
    float y = 0.08f * s.h;
    for (const Toast& toast : toasts) {
        const float width = std::min(s.w * 0.9f, font.LineWidth(toast.text, size) + 2.0f * height);
        const Rect pill{(s.w - width) * 0.5f, y, width, height};
        batch.Rounded(pill, height * 0.3f, {0.12f, 0.12f, 0.12f, 0.88f});
        batch.Text(font, toast.text, size, pill, TextAlign::Center, kWhite);
        y += height * 1.25f;
    }
}

}  // namespace

void BuildServiceScreens(const Engine& engine, const Font& font, QuadBatch& batch) {
    const Screen& screen = engine.screen();
    if (screen.width <= 0 || screen.height <= 0) return;
    const Layout s{static_cast<float>(screen.width), static_cast<float>(screen.height),
                   static_cast<float>(screen.width) / kReferenceWidth};
    // Another provider draws its own screens.
    const LocalServices* services = engine.services().Local();
    if (!services) return;
    // An advertisement takes precedence: a record screen open at the same time is not drawn.
    if (const ShownAd* ad = services->CurrentAd()) {
        Advertisement(*ad, s, font, batch);
    } else if (services->OpenScreen() != ServiceScreen::None) {
        RecordScreen(*services, engine.settings(), s, font, batch);
    }
    // Not part of the choice above, so an alert also appears over an advertisement, a record
    // screen or the bare game.
    if (const Alert* alert = services->CurrentAlert()) AlertBox(*alert, s, font, batch);
    Toasts(services->VisibleToasts(), s, font, batch);
}

}  // namespace engine::gles
