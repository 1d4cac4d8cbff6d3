// Checks of the look that can break silently, on every state the screen scripts reach: no
// control the player can press is drawn without a picture, and every label stands out from what
// is drawn behind it. Each names all its offenders at once. Skipped where no GL context can be
// made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backends/desktop/folder_resources.h"
#include "backends/gles/gles_renderer.h"
#include "backends/gles/offscreen_context.h"
#include "pixels.h"
#include "platform/engine.h"
#include "platform/local_services.h"
#include "platform/ui.h"
#include "scenes/controls.h"
#include "scenes/ui_build.h"
#include "screen_scripts.h"

namespace {

using engine::SceneObject;
using engine::UiImage;

// WCAG's least contrast for large text; the game's labels are all large on a phone's screen.
constexpr double kLeastContrast = 3.0;
// A pixel the label changes by at least this much (of 255, in a channel) is one of its glyphs'.
constexpr int kGlyphStep = 24;
// The share of a label's glyph pixels whose contrast may fall short: antialiased edges, and the
// fill inside an outline, which the outline's edge stands for.
constexpr double kEdgeShare = 0.9;
// An element drawn over a label with at least this opacity covers it (a panel or a shade).
constexpr float kCovering = 0.3f;

// Which resource paths have a picture in the build's assets.
class Pictures {
public:
    bool Has(const std::string& sprite) {
        if (sprite.empty()) return false;
        const auto known = known_.find(sprite);
        if (known != known_.end()) return known->second;
        const bool has = !resources_.LoadPicture(sprite).Empty();
        known_.emplace(sprite, has);
        return has;
    }

private:
    engine::FolderResources resources_{engine::AssetsBesideExecutable()};
    std::map<std::string, bool> known_;
};

bool ShowsPicture(const UiImage* image, Pictures& pictures) {
    return image && image->Object().ActiveInHierarchy() && image->color.a > 0.0f &&
           pictures.Has(image->sprite);
}

bool DescendantShowsPicture(const SceneObject& o, Pictures& pictures) {
    for (const SceneObject* child : o.Children()) {
        if (!child->ActiveInHierarchy()) continue;
        if (ShowsPicture(child->GetComponent<UiImage>(), pictures) ||
            DescendantShowsPicture(*child, pictures)) {
            return true;
        }
    }
    return false;
}

// A plain rectangle that stands in for a missing picture: white or grey, and mostly opaque (a
// faint tint is a shade over what is behind it, not a stand-in).
bool StandIn(const UiImage& image) {
    const engine::Color c = image.color;
    const float spread = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
    return c.a >= 0.5f && spread <= 0.1f;
}

// Why a control looks unfinished, or "" when it is drawn with its picture: its own image drawn
// plain in a picture's place (even under an icon of its own), or no picture anywhere on it.
std::string ControlFault(const engine::UiButton& button, Pictures& pictures) {
    const UiImage* own = button.Object().GetComponent<UiImage>();
    if (own && own->color.a > 0.0f && !own->sprite.empty() && !pictures.Has(own->sprite)) {
        return "drawn plain: no picture for \"" + own->sprite + "\"";
    }
    if (own && own->sprite.empty() && StandIn(*own)) return "a plain white or grey rectangle";
    if (ShowsPicture(own, pictures) || DescendantShowsPicture(button.Object(), pictures)) return "";
    return "no picture of its own or in its children";
}

// The player can press it: the topmost control under its centre is this one.
bool Pressable(const engine::Engine& engine, const engine::UiButton& button) {
    if (!button.interactable) return false;
    const std::optional<engine::Vec2> centre = ivorela::ControlCentre(button);
    if (!centre) return false;
    for (const SceneObject* o = engine.ui().HitTest(*centre); o; o = o->Parent()) {
        if (const engine::UiButton* hit = o->GetComponent<engine::UiButton>())
            return hit == &button;
    }
    return false;
}

// An alert or an advertisement covers the whole game and takes the pointer.
bool CoveredByServices(engine::Engine& engine) {
    const engine::LocalServices* services = engine.services().Local();
    return services && (services->CurrentAlert() || services->CurrentAd());
}

// Offenders by what they are, with the states they are found in.
class Offenders {
public:
    void Add(const std::string& what, const std::string& state) {
        auto found = std::find_if(list_.begin(), list_.end(),
                                  [&](const auto& entry) { return entry.first == what; });
        if (found == list_.end()) {
            list_.emplace_back(what, state);
        } else {
            found->second += ", " + state;
        }
    }
    bool Empty() const { return list_.empty(); }
    std::vector<std::string> What() const {
        std::vector<std::string> what;
        for (const auto& entry : list_) what.push_back(entry.first);
        return what;
    }
    size_t Size() const { return list_.size(); }
    std::string Lines() const {
        std::string all;
        for (const auto& [what, states] : list_) all += "\n  " + what + " in " + states;
        return all;
    }

private:
    std::vector<std::pair<std::string, std::string>> list_;
};

void CheckControls(engine::Engine& engine, const std::string& state, Pictures& pictures,
                   Offenders& offenders) {
    if (CoveredByServices(engine)) return;
    for (SceneObject* o : engine.ui().DrawOrder()) {
        const engine::UiButton* button = o->GetComponent<engine::UiButton>();
        if (!button || !Pressable(engine, *button)) continue;
        const std::string fault = ControlFault(*button, pictures);
        if (!fault.empty()) offenders.Add(o->Name() + " (" + fault + ")", state);
    }
}

double Luminance(pixeltest::Pixel p) {
    auto linear = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}

double Contrast(pixeltest::Pixel a, pixeltest::Pixel b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A label's rectangle in the picture's pixels (rows from the top), clipped to it.
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive

    bool Inside(const Box& outer) const {
        return left >= outer.left && right <= outer.right && top >= outer.top &&
               bottom <= outer.bottom;
    }
};

Box ScreenBox(const SceneObject& o, const engine::Picture& picture) {
    const engine::UiRect* rect = o.GetComponent<engine::UiRect>();
    const engine::UiCanvas* canvas = rect ? rect->Canvas() : nullptr;
    if (!canvas) return {};
    const engine::Rect r = rect->CanvasRect();
    const float s = canvas->ScaleFactor();
    const int h = picture.height;
    Box box{static_cast<int>(std::floor(r.x * s)),
            h - static_cast<int>(std::ceil((r.y + r.height) * s)),
            static_cast<int>(std::ceil((r.x + r.width) * s)),
            h - static_cast<int>(std::floor(r.y * s))};
    box.left = std::clamp(box.left, 0, picture.width);
    box.right = std::clamp(box.right, 0, picture.width);
    box.top = std::clamp(box.top, 0, h);
    box.bottom = std::clamp(box.bottom, 0, h);
    return box;
}

bool IsAncestor(const SceneObject& maybe, const SceneObject& o) {
    for (const SceneObject* p = o.Parent(); p; p = p->Parent()) {
        if (p == &maybe) return true;
    }
    return false;
}

// A label under a panel or shade drawn after it is not meant to be read.
bool Covered(const std::vector<SceneObject*>& order, size_t at, const engine::Picture& picture) {
    const Box label = ScreenBox(*order[at], picture);
    for (size_t i = at + 1; i < order.size(); ++i) {
        const UiImage* image = order[i]->GetComponent<UiImage>();
        if (!image || image->color.a < kCovering || IsAncestor(*order[i], *order[at])) continue;
        if (label.Inside(ScreenBox(*order[i], picture))) return true;
    }
    return false;
}

// The contrast of a label's edge with what is behind it: over the pixels its glyphs change, the
// contrast most of them reach (the drawn text, its outline when it has one, against the same
// pixel drawn without any text); 0 when nothing of it shows.
double EdgeContrast(const Box& box, const engine::Picture& with, const engine::Picture& without) {
    std::vector<double> contrasts;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const pixeltest::Pixel a = pixeltest::At(with, x, y);
            const pixeltest::Pixel b = pixeltest::At(without, x, y);
            const int step =
                std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            if (step >= kGlyphStep) contrasts.push_back(Contrast(a, b));
        }
    }
    if (contrasts.empty()) return 0.0;
    const auto at = contrasts.begin() + static_cast<long>((contrasts.size() - 1) * kEdgeShare);
    std::nth_element(contrasts.begin(), at, contrasts.end());
    return *at;
}

struct Drawing {
    engine::OffscreenGlContext context;
    engine::FolderResources resources{engine::AssetsBesideExecutable()};
    std::unique_ptr<engine::GlesRenderer> renderer;
    std::string error;

    bool Open() {
        if (!context.Open(720, 1280, error) || !context.MakeCurrent()) return false;
        renderer = std::make_unique<engine::GlesRenderer>(resources);
        return true;
    }
    engine::Picture Draw(engine::Engine& engine) {
        if (!context.MakeCurrent()) return {};
        renderer->DrawFrame(engine);
        return renderer->ReadFrame();
    }
};

// One context for every test, made at the first that draws; nullptr where none can be made.
Drawing* SharedDrawing(std::string& why) {
    static Drawing drawing;
    static const bool opened = drawing.Open();
    why = drawing.error;
    return opened ? &drawing : nullptr;
}

void CheckLabels(engine::Engine& engine, const std::string& state, Drawing& drawing,
                 Offenders& offenders) {
    if (CoveredByServices(engine)) return;
    const std::vector<SceneObject*> order = engine.ui().DrawOrder();
    std::vector<engine::UiText*> labels;
    for (SceneObject* o : order) {
        engine::UiText* text = o->GetComponent<engine::UiText>();
        if (text && text->text.find_first_not_of(" \n") != std::string::npos)
            labels.push_back(text);
    }
    const engine::Picture with = drawing.Draw(engine);
    std::vector<std::string> kept;
    for (engine::UiText* text : labels) {  // the same state with every label blank
        kept.push_back(std::move(text->text));
        text->text.clear();
    }
    const engine::Picture without = drawing.Draw(engine);
    for (size_t i = 0; i < labels.size(); ++i) labels[i]->text = std::move(kept[i]);
    ASSERT_FALSE(with.Empty() || without.Empty()) << state << ": the frame could not be drawn";
    for (size_t i = 0; i < order.size(); ++i) {
        engine::UiText* text = order[i]->GetComponent<engine::UiText>();
        if (!text || std::find(labels.begin(), labels.end(), text) == labels.end()) continue;
        if (Covered(order, i, with)) continue;
        const double contrast = EdgeContrast(ScreenBox(*order[i], with), with, without);
        if (contrast == 0.0 || contrast >= kLeastContrast) continue;
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, "%.2f", contrast);
        offenders.Add(order[i]->Name(),
                      state + " (\"" + text->text.substr(0, 24) + "\" " + ratio + ":1)");
    }
}

// Small scenes that show what each check catches and what it lets be.
class LookCheckFixture : public ::testing::Test {
protected:
    engine::Engine& E() { return backend_.engine(); }
    SceneObject& Canvas(const std::string& name, int sortOrder = 0) {
        return scenes::MakeCanvas(E(), name, sortOrder);
    }
    engine::UiButton& Control(SceneObject& canvas, const std::string& name, engine::Vec2 at,
                              const std::string& sprite, engine::Color color = {1, 1, 1, 1}) {
        engine::UiButton& button = scenes::MakeButton(
            canvas, name, "Fixture." + name + "()", [] {}, {{0.5f, 0.5f}, at, {120, 120}}, sprite);
        button.Object().GetComponent<UiImage>()->color = color;
        return button;
    }
    void Built() { backend_.RunFrame(); }

    engine::HeadlessBackend backend_;
};

TEST_F(LookCheckFixture, ControlsShowTheirPicturesNotPlainStandIns) {
    SceneObject& canvas = Canvas("Canvas");
    Control(canvas, "PlainControl", {-200, 400}, "");
    Control(canvas, "MissingPicture", {0, 400}, "UI/no-such-picture");
    Control(canvas, "PictureControl", {200, 400}, "UI/red-dot");
    engine::UiButton& tinted = Control(canvas, "TintedWithIcon", {-200, 200}, "", {0, 0, 0, 0.2f});
    scenes::MakeImage(tinted.Object(), "Icon", "UI/red-dot", {{0.5f, 0.5f}, {0, 0}, {60, 60}});
    engine::UiButton& bare = Control(canvas, "BareText", {0, 200}, "", {1, 1, 1, 0});
    scenes::MakeLabel(bare.Object(), "BareTextLabel", "No, thanks", scenes::kFill, 30);
    Control(canvas, "Disabled", {200, 200}, "").interactable = false;
    // Under a panel that takes the pointer, a control cannot be pressed.
    SceneObject& over = Canvas("Over", 1);
    Control(canvas, "Hidden", {0, -300}, "");
    scenes::MakePanel(over, "Panel", {{0.5f, 0.5f}, {0, -300}, {400, 400}}, {0.2f, 0.2f, 0.3f, 1});
    Built();
    Pictures pictures;
    Offenders offenders;
    CheckControls(E(), "fixture", pictures, offenders);
    EXPECT_THAT(offenders.What(),
                ::testing::ElementsAre(
                    "PlainControl (a plain white or grey rectangle)",
                    "MissingPicture (drawn plain: no picture for \"UI/no-such-picture\")",
                    "BareText (no picture of its own or in its children)"));
}

// White on a light card falls short; dark text on it, or the same white under a shade that
// covers the card, does not count against it.
TEST_F(LookCheckFixture, LabelsAreMeasuredAgainstWhatIsDrawnBehindThem) {
    std::string why;
    Drawing* drawing = SharedDrawing(why);
    if (!drawing) GTEST_SKIP() << "no GL context: " << why;
    SceneObject& canvas = Canvas("Canvas");
    SceneObject& card = scenes::MakePanel(canvas, "LightCard", {{0.5f, 0.5f}, {0, 200}, {600, 300}},
                                          {0.85f, 0.87f, 0.9f, 1});
    scenes::MakeLabel(card, "WhiteName", "The Ice", {{0.5f, 0.5f}, {0, 60}, {500, 80}}, 48,
                      {1, 1, 1, 1});
    scenes::MakeLabel(card, "DarkName", "The Ice", {{0.5f, 0.5f}, {0, -60}, {500, 80}}, 48,
                      {0.1f, 0.1f, 0.2f, 1});
    SceneObject& shaded = scenes::MakePanel(
        canvas, "ShadedCard", {{0.5f, 0.5f}, {0, -300}, {600, 200}}, {0.85f, 0.87f, 0.9f, 1});
    scenes::MakeLabel(shaded, "UnderShade", "The Ice", scenes::kFill, 48, {1, 1, 1, 1});
    scenes::MakePanel(canvas, "Shade", {{0.5f, 0.5f}, {0, -300}, {640, 240}}, {0, 0, 0, 0.6f});
    Built();
    Offenders offenders;
    CheckLabels(E(), "fixture", *drawing, offenders);
    EXPECT_THAT(offenders.What(), ::testing::ElementsAre("WhiteName")) << offenders.Lines();
}

// The drawn edge decides: a dark rim around white glyphs on a light ground meets the ratio that
// the white fill alone misses.
TEST(EdgeContrast, AnOutlineCountsAsTheTextsEdge) {
    auto flat = [](int w, int h, uint8_t v) {
        engine::Picture p;
        p.width = w;
        p.height = h;
        p.rgba.assign(static_cast<size_t>(w * h * 4), v);
        return p;
    };
    const engine::Picture ground = flat(20, 10, 215);  // a light card
    engine::Picture fill = ground;
    engine::Picture rimmed = ground;
    for (int y = 3; y < 7; ++y) {
        for (int x = 2; x < 18; ++x) {
            const bool rim = y == 3 || y == 6 || x < 4 || x > 15;
            const size_t i = static_cast<size_t>((y * 20 + x) * 4);
            for (size_t c = 0; c < 3; ++c) {
                fill.rgba[i + c] = 255;
                rimmed.rgba[i + c] = rim ? 20 : 255;
            }
        }
    }
    const Box box{0, 0, 20, 10};
    EXPECT_LT(EdgeContrast(box, fill, ground), 1.5);
    EXPECT_GT(EdgeContrast(box, rimmed, ground), kLeastContrast);
    EXPECT_EQ(EdgeContrast(box, ground, ground), 0.0) << "nothing drawn, nothing measured";
}

TEST(LookChecks, NoControlThePlayerCanPressIsDrawnWithoutAPicture) {
    Pictures pictures;
    Offenders offenders;
    for (const auto& script : screenscripts::Scripts()) {
        const screenscripts::Played played = screenscripts::Play(
            script, [&](engine::Engine& engine, const std::string& state, std::string&) {
                CheckControls(engine, state, pictures, offenders);
                return true;
            });
        ASSERT_EQ(played.status, 0) << played.err;
    }
    EXPECT_TRUE(offenders.Empty())
        << offenders.Size() << " controls drawn without a picture:" << offenders.Lines();
}

TEST(LookChecks, EveryLabelStandsOutFromWhatIsBehindIt) {
    std::string why;
    Drawing* drawing = SharedDrawing(why);
    if (!drawing) GTEST_SKIP() << "no GL context: " << why;
    Offenders offenders;
    for (const auto& script : screenscripts::Scripts()) {
        const screenscripts::Played played = screenscripts::Play(
            script, [&](engine::Engine& engine, const std::string& state, std::string&) {
                CheckLabels(engine, state, *drawing, offenders);
                return true;
            });
        ASSERT_EQ(played.status, 0) << played.err;
    }
    EXPECT_TRUE(offenders.Empty()) << offenders.Size() << " labels below " << kLeastContrast
                                   << ":1 against what is behind them:" << offenders.Lines();
}

}  // namespace
