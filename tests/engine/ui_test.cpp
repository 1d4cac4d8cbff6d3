// The UI model: canvas scaling, rectangle layout, hit testing, button clicks and scroll bars.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/ui.h"

using engine::Engine;
using engine::HeadlessBackend;
using engine::HeadlessOptions;
using engine::Rect;
using engine::SceneObject;
using engine::UiButton;
using engine::UiCanvas;
using engine::UiImage;
using engine::UiRect;
using engine::UiScrollBar;
using engine::UiText;
using engine::Vec2;
using enginetest::EngineTest;

namespace {

// Puts the canvas on a root object of its own. The engine owns it; the reference is good for as
// long as that object lives.
UiCanvas& MakeCanvas(Engine& e, const std::string& name, int sortOrder = 0) {
    UiCanvas& canvas = e.CreateObject(name).AddComponent<UiCanvas>();
    canvas.sortOrder = sortOrder;
    return canvas;
}

// An element anchored at the canvas's bottom-left corner, placed by its bottom-left corner.
UiRect& Place(SceneObject& parent, const std::string& name, Rect r) {
    UiRect& rect = parent.CreateChild(name).AddComponent<UiRect>();
    // With both anchors on one point, sizeDelta is the whole size, not a difference from the
    // parent's. A pivot of (0, 0) then makes anchoredPosition the bottom-left corner, so `r` is
    // used as it stands, relative to the parent.
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.pivot = {0, 0};
    rect.anchoredPosition = {r.x, r.y};
    rect.sizeDelta = {r.width, r.height};
    return rect;
}

// A button that counts its clicks.
struct CountedButton {
    // Borrowed from the scene, like `button` below; valid only until the object is destroyed.
    SceneObject* object = nullptr;
    UiButton* button = nullptr;
    int clicks = 0;
};

// Fills `out` in place and does not return a value, because the click callback keeps a reference
// to it. The counter must therefore stay at its address while the button can be clicked. The name
// also becomes the operation text: "A" gives "Menu.A()".
void MakeButton(SceneObject& parent, const std::string& name, Rect r, CountedButton& out) {
    UiRect& rect = Place(parent, name, r);
    out.object = &rect.Object();
    out.button = &out.object->AddComponent<UiButton>();
    out.button->Bind("Menu." + name + "()", [&out] { ++out.clicks; });
}

void ExpectRect(Rect actual, Rect want) {
    EXPECT_FLOAT_EQ(actual.x, want.x);
    EXPECT_FLOAT_EQ(actual.y, want.y);
    EXPECT_FLOAT_EQ(actual.width, want.width);
    EXPECT_FLOAT_EQ(actual.height, want.height);
}

// The scale is the width over 720, and the canvas size is the screen divided by that scale: 1440 x
// 3120 gives 2 and 720 x 1560. The canvas width is thus the same everywhere, and only its height
// follows the screen's shape.
struct ScreenCase {
    int width;
    int height;
    float scale;
    Vec2 canvasSize;
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.width << "x" << c.height; }

// Not built on EngineTest: each case needs a backend with its own screen size.
class CanvasScaleTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(CanvasScaleTest, CanvasIsScaledByTheScreenWidth) {
    const ScreenCase& c = GetParam();
    HeadlessOptions options;
    options.screen = {c.width, c.height, 1.0f};
    HeadlessBackend backend(options);
    UiCanvas& canvas = MakeCanvas(backend.engine(), "canvas");
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), c.scale);
    EXPECT_FLOAT_EQ(canvas.Size().x, c.canvasSize.x);
    EXPECT_FLOAT_EQ(canvas.Size().y, c.canvasSize.y);
    // The right edge of the screen maps to the reference width, whatever the number of pixels.
    Vec2 corner = canvas.ScreenToCanvas({static_cast<float>(c.width), 0});
    EXPECT_FLOAT_EQ(corner.x, engine::kReferenceWidth);
    Vec2 back = canvas.CanvasToScreen({360, 640});
    EXPECT_FLOAT_EQ(back.x, 360 * c.scale);
    EXPECT_FLOAT_EQ(back.y, 640 * c.scale);

    // An element pinned to the top-right corner follows the canvas's height.
    UiRect& badge = canvas.Object().CreateChild("badge").AddComponent<UiRect>();
    // Anchors and pivot all at (1, 1) measure from the top-right corner to the element's own
    // top-right corner. So x is 720 - 10 - 100 = 610 and y is the height - 20 - 50.
    badge.anchorMin = badge.anchorMax = badge.pivot = {1, 1};
    badge.anchoredPosition = {-10, -20};
    badge.sizeDelta = {100, 50};
    ExpectRect(badge.CanvasRect(), {610, c.canvasSize.y - 70, 100, 50});
}

// The first two screens share one shape and so one canvas size at different scales; the last two
// do the same for a taller shape.
INSTANTIATE_TEST_SUITE_P(Screens, CanvasScaleTest,
                         ::testing::Values(ScreenCase{720, 1280, 1.0f, {720, 1280}},
                                           ScreenCase{1080, 1920, 1.5f, {720, 1280}},
                                           ScreenCase{720, 1560, 1.0f, {720, 1560}},
                                           ScreenCase{1440, 3120, 2.0f, {720, 1560}}));

// The size is the parent's size times the gap between the anchors, plus sizeDelta. The pivot point
// lies between the anchors in the pivot's proportion, moved by anchoredPosition, and the corner is
// that point less pivot times size. TopBar in the panel: the width is 400 - 40 = 360, the pivot
// point (300, 780), and the corner (300 - 180, 780 - 100) = (120, 680).
struct LayoutCase {
    const char* name;
    Vec2 anchorMin;
    Vec2 anchorMax;
    Vec2 pivot;
    Vec2 anchoredPosition;
    Vec2 sizeDelta;
    Rect inCanvas;  // when placed directly on a 720 x 1280 canvas
    Rect inPanel;   // when placed in a panel at (100, 200), 400 x 600
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class RectLayoutTest : public EngineTest, public ::testing::WithParamInterface<LayoutCase> {};

// Lays out the same settings twice, directly on the canvas and inside a panel, so that only the
// parent's rectangle differs. No frame runs between setting the fields and reading CanvasRect, so
// the result must follow the fields at once.
TEST_P(RectLayoutTest, AnchorsPivotPositionAndSizePlaceTheRect) {
    const LayoutCase& c = GetParam();
    UiCanvas& canvas = MakeCanvas(E(), "canvas");
    UiRect& panel = Place(canvas.Object(), "panel", {100, 200, 400, 600});
    auto apply = [&c](UiRect& r) {
        r.anchorMin = c.anchorMin;
        r.anchorMax = c.anchorMax;
        r.pivot = c.pivot;
        r.anchoredPosition = c.anchoredPosition;
        r.sizeDelta = c.sizeDelta;
    };
    UiRect& direct = canvas.Object().CreateChild("direct").AddComponent<UiRect>();
    apply(direct);
    ExpectRect(direct.CanvasRect(), c.inCanvas);
    EXPECT_EQ(direct.Canvas(), &canvas);
    // Through an object without a rectangle, so the nearest rectangle up the tree counts.
    SceneObject& group = panel.Object().CreateChild("group");
    // The group has no UiRect, so both the layout and the search for the canvas have to pass
    // through it.
    UiRect& nested = group.CreateChild("nested").AddComponent<UiRect>();
    apply(nested);
    ExpectRect(nested.CanvasRect(), c.inPanel);
    EXPECT_EQ(nested.Canvas(), &canvas);
}

// PivotOffCentre uses uneven fractions to expose swapped axes: on the canvas the pivot point is
// (360, 100), less (0.25 x 80, 0.75 x 40) gives (340, 70). The last argument turns each name into
// part of the test's name, so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Layouts, RectLayoutTest,
                         ::testing::Values(LayoutCase{"Centred",
                                                      {0.5f, 0.5f},
                                                      {0.5f, 0.5f},
                                                      {0.5f, 0.5f},
                                                      {0, 0},
                                                      {100, 100},
                                                      {310, 590, 100, 100},
                                                      {250, 450, 100, 100}},
                                           LayoutCase{"CentredAndMoved",
                                                      {0.5f, 0.5f},
                                                      {0.5f, 0.5f},
                                                      {0.5f, 0.5f},
                                                      {30, -40},
                                                      {200, 80},
                                                      {290, 560, 200, 80},
                                                      {230, 420, 200, 80}},
                                           LayoutCase{"Stretched",
                                                      {0, 0},
                                                      {1, 1},
                                                      {0.5f, 0.5f},
                                                      {0, 0},
                                                      {0, 0},
                                                      {0, 0, 720, 1280},
                                                      {100, 200, 400, 600}},
                                           LayoutCase{"StretchedWithMargins",
                                                      {0, 0},
                                                      {1, 1},
                                                      {0.5f, 0.5f},
                                                      {0, 0},
                                                      {-40, -60},
                                                      {20, 30, 680, 1220},
                                                      {120, 230, 360, 540}},
                                           LayoutCase{"BottomLeft",
                                                      {0, 0},
                                                      {0, 0},
                                                      {0, 0},
                                                      {20, 30},
                                                      {200, 80},
                                                      {20, 30, 200, 80},
                                                      {120, 230, 200, 80}},
                                           LayoutCase{"TopRight",
                                                      {1, 1},
                                                      {1, 1},
                                                      {1, 1},
                                                      {-10, -10},
                                                      {100, 50},
                                                      {610, 1220, 100, 50},
                                                      {390, 740, 100, 50}},
                                           LayoutCase{"TopBar",
                                                      {0, 1},
                                                      {1, 1},
                                                      {0.5f, 1},
                                                      {0, -20},
                                                      {-40, 100},
                                                      {20, 1160, 680, 100},
                                                      {120, 680, 360, 100}},
                                           LayoutCase{"PivotOffCentre",
                                                      {0.5f, 0},
                                                      {0.5f, 0},
                                                      {0.25f, 0.75f},
                                                      {0, 100},
                                                      {80, 40},
                                                      {340, 70, 80, 40},
                                                      {280, 270, 80, 40}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pointer's helpers of EngineTest, in canvas units of a 720 x 1280 screen (one unit per
// pixel).
using UiTest = EngineTest;

// The counts run on through the whole test, so each check includes the clicks before it. The
// buttons are 100 units apart, which leaves a gap to tap in.
TEST_F(UiTest, ClickIsAPressAndReleaseOverTheSameButton) {
    CountedButton a, b;
    LoadScene([&](Engine& e) {
        UiCanvas& canvas = MakeCanvas(e, "canvas");
        MakeButton(canvas.Object(), "A", {0, 0, 100, 100}, a);
        MakeButton(canvas.Object(), "B", {200, 0, 100, 100}, b);
    });
    Tap({50, 50});
    EXPECT_EQ(a.clicks, 1);

    PressAt({50, 50});  // held over several frames, then released on the same button
    backend.RunFrames(3);
    // Neither the press nor holding it counts; the click comes with the release.
    EXPECT_EQ(a.clicks, 1);
    // Another point than the press, but on the same button: what has to match is the button, not
    // the position.
    ReleaseAt({60, 60});
    EXPECT_EQ(a.clicks, 2);

    PressAt({50, 50});  // press on A, release on B: neither
    ReleaseAt({250, 50});
    PressAt({250, 50});  // and the other way round
    ReleaseAt({50, 50});
    EXPECT_EQ(a.clicks, 2);
    EXPECT_EQ(b.clicks, 0);

    PressAt({50, 50});  // dragged off and back before release still clicks
    backend.Move({500, 500});
    backend.RunFrame();
    ReleaseAt({40, 40});
    EXPECT_EQ(a.clicks, 3);

    Tap({150, 50});  // between the buttons
    Tap({500, 500});
    EXPECT_EQ(a.clicks + b.clicks, 3);
}

// At 1080 pixels wide the scale is 1.5, so a button from 100 to 200 in canvas units covers 150 to
// 300 in pixels. The taps lie just inside and just outside those edges.
TEST_F(UiTest, ButtonOnAScaledScreenIsHitInScreenPixels) {
    HeadlessOptions options;
    options.screen = {1080, 1920, 1.0f};
    // A second backend beside the fixture's, which has another screen size. The fixture's Tap
    // would drive the wrong one, hence the local `tap`.
    HeadlessBackend big(options);
    CountedButton a;
    UiCanvas& canvas = MakeCanvas(big.engine(), "canvas");
    MakeButton(canvas.Object(), "A", {100, 100, 100, 100}, a);
    auto tap = [&big](Vec2 screen) {
        // Press and release are both given before a single frame runs, and must still make a
        // click.
        big.Press(screen);
        big.Release();
        big.RunFrame();
    };
    tap({160, 160});  // canvas (106.7, 106.7): inside
    tap({290, 290});  // canvas (193.3, 193.3): inside
    tap({140, 140});  // canvas (93.3, 93.3): outside, though inside in unscaled pixels
    tap({310, 310});  // canvas (206.7, 206.7): outside
    EXPECT_EQ(a.clicks, 2);
}

// Each case has its own strip of the canvas, 200 units above the one before, so one tap tests one
// rule. Only the first pair is tapped twice, on the overlap and beside it.
TEST_F(UiTest, TopmostElementTakesThePointer) {
    // Declared outside the scene's builder because the callbacks refer to these counters when the
    // taps below run.
    CountedButton under, over, lowCanvas, highCanvas, blocked, hiddenOver, belowHidden, labelled,
        withIcon;
    LoadScene([&](Engine& e) {
        // Created first but sorted above: wins over the later, lower canvas.
        UiCanvas& high = MakeCanvas(e, "high", 5);
        UiCanvas& low = MakeCanvas(e, "low", 0);
        SceneObject& l = low.Object();
        // A later sibling covers an earlier one.
        MakeButton(l, "under", {0, 0, 100, 100}, under);
        MakeButton(l, "over", {50, 0, 100, 100}, over);
        // A higher canvas covers a lower one.
        MakeButton(l, "lowCanvas", {0, 200, 100, 100}, lowCanvas);
        MakeButton(high.Object(), "highCanvas", {0, 200, 100, 100}, highCanvas);
        // A blocking image over a button swallows the click.
        MakeButton(l, "blocked", {0, 400, 100, 100}, blocked);
        // Images catch the pointer by default, so the veil needs no setting to block. It is no
        // child of the button, so the click is lost and not passed down.
        Place(l, "veil", {0, 400, 100, 100}).Object().AddComponent<UiImage>().sprite =
            "ui/veil.png";
        // An inactive button is not hit: the one below it is.
        MakeButton(l, "belowHidden", {0, 600, 100, 100}, belowHidden);
        MakeButton(l, "hiddenOver", {0, 600, 100, 100}, hiddenOver);
        hiddenOver.object->SetActive(false);
        // A label over a button does not block it.
        MakeButton(l, "labelled", {0, 800, 100, 100}, labelled);
        // Text does not catch the pointer by default, which lets the tap through to the button
        // beneath.
        Place(l, "caption", {0, 800, 100, 100}).Object().AddComponent<UiText>().text = "Play";
        // A button's own icon (a child image) is part of the button.
        MakeButton(l, "withIcon", {0, 1000, 100, 100}, withIcon);
        // The image is in front and catches the pointer, but being the button's child it must pass
        // the click up to it. The veil differs only in its place in the tree.
        Place(*withIcon.object, "icon", {0, 0, 100, 100}).Object().AddComponent<UiImage>();
    });
    // At x = 75 both buttons lie under the pointer, from 0 to 100 and from 50 to 150; at x = 25
    // only the first does.
    Tap({75, 50});
    Tap({25, 50});
    Tap({50, 250});
    Tap({50, 450});
    Tap({50, 650});
    Tap({50, 850});
    Tap({50, 1050});
    EXPECT_EQ(over.clicks, 1);
    EXPECT_EQ(under.clicks, 1);  // the part not covered
    EXPECT_EQ(highCanvas.clicks, 1);
    EXPECT_EQ(lowCanvas.clicks, 0);
    EXPECT_EQ(blocked.clicks, 0);
    EXPECT_EQ(hiddenOver.clicks, 0);
    EXPECT_EQ(belowHidden.clicks, 1);
    EXPECT_EQ(labelled.clicks, 1);
    EXPECT_EQ(withIcon.clicks, 1);

    // What the hit test reports: the veil itself, and nothing over empty canvas.
    SceneObject* top = E().ui().HitTest({50, 450});
    // Stops here on null, since the next line reads the name.
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Name(), "veil");
    // A canvas is no hit by itself: a point with no element over it gives null.
    EXPECT_EQ(E().ui().HitTest({600, 50}), nullptr);
}

// The disabled button comes later and lies over the other, so it still takes the pointer: the tap
// must not fall through to the one below. Enabling it again works for the next press, with no
// rebuild.
TEST_F(UiTest, NonInteractableButtonBlocksButDoesNotClick) {
    CountedButton below, off;
    LoadScene([&](Engine& e) {
        UiCanvas& canvas = MakeCanvas(e, "canvas");
        MakeButton(canvas.Object(), "below", {0, 0, 100, 100}, below);
        MakeButton(canvas.Object(), "off", {0, 0, 100, 100}, off);
        off.button->interactable = false;
    });
    Tap({50, 50});
    EXPECT_EQ(off.clicks + below.clicks, 0);
    off.button->interactable = true;
    Tap({50, 50});
    EXPECT_EQ(off.clicks, 1);
}

// Takes the button away between press and release in four ways, directly or through something
// above it in the tree. A release at the very same point must then not click, so the press may not
// be remembered by position alone.
TEST_F(UiTest, ButtonGoneBeforeReleaseDoesNotClick) {
    enum class Gone { Destroyed, Deactivated, ParentDeactivated, CanvasDestroyed };
    // One engine serves all four rounds; each LoadScene replaces the previous round's scene, and
    // the trace says which round failed.
    for (Gone how :
         {Gone::Destroyed, Gone::Deactivated, Gone::ParentDeactivated, Gone::CanvasDestroyed}) {
        SCOPED_TRACE(static_cast<int>(how));
        CountedButton a;
        SceneObject* panel = nullptr;
        UiCanvas* canvas = nullptr;
        LoadScene([&](Engine& e) {
            canvas = &MakeCanvas(e, "canvas");
            panel = &Place(canvas->Object(), "panel", {0, 0, 720, 1280}).Object();
            MakeButton(*panel, "A", {0, 0, 100, 100}, a);
        });
        PressAt({50, 50});
        switch (how) {
            case Gone::Destroyed:
                a.object->Destroy();
                break;
            case Gone::Deactivated:
                a.object->SetActive(false);
                break;
            case Gone::ParentDeactivated:
                panel->SetActive(false);
                break;
            case Gone::CanvasDestroyed:
                canvas->Object().Destroy();
                break;
        }
        backend.RunFrame();  // destroys are carried out at the end of this frame
        ReleaseAt({50, 50});
        EXPECT_EQ(a.clicks, 0);
        // Brought back, the button clicks again on a fresh press.
        if (how == Gone::Deactivated || how == Gone::ParentDeactivated) {
            // Both are switched on, so the same lines serve whichever of the two was off. The
            // destroyed cases are left out, as their objects no longer exist.
            a.object->SetActive(true);
            // The earlier press must leave nothing behind that would swallow or double this new
            // one.
            panel->SetActive(true);
            Tap({50, 50});
            EXPECT_EQ(a.clicks, 1);
        }
    }
}

// Releasing over a button made in place of the pressed one, after it was destroyed, is no click
// on the newcomer: it was never pressed.
TEST_F(UiTest, ReplacedButtonIsNotClickedByTheOldPress) {
    CountedButton first, second;
    UiCanvas* canvas = nullptr;
    LoadScene([&](Engine& e) {
        canvas = &MakeCanvas(e, "canvas");
        MakeButton(canvas->Object(), "first", {0, 0, 100, 100}, first);
    });
    PressAt({50, 50});
    first.object->Destroy();
    // Destroy takes effect at the end of a frame, so this frame has to run before the second
    // button takes the place.
    backend.RunFrame();
    // Same parent and same rectangle: a test of where the pointer is, with no regard to what was
    // pressed, would count a click here.
    MakeButton(canvas->Object(), "second", {0, 0, 100, 100}, second);
    ReleaseAt({50, 50});
    EXPECT_EQ(first.clicks + second.clicks, 0);
}

// Calls Click directly, without the pointer, so no canvas is needed for the unbound button. One
// with no operation bound does nothing but log a line that names its object.
TEST_F(UiTest, ClickRunsTheBoundOperationAndNamesIt) {
    CountedButton a;
    LoadScene([&](Engine& e) {
        MakeButton(MakeCanvas(e, "canvas").Object(), "Play", {0, 0, 100, 100}, a);
    });
    EXPECT_EQ(a.button->operation, "Menu.Play()");
    a.button->Click();  // as a click would
    EXPECT_EQ(a.clicks, 1);

    UiButton& unbound = E().CreateObject("unbound").AddComponent<UiButton>();
    // Drops whatever was logged before, so that the count covers this one Click.
    log.Clear();
    unbound.Click();
    EXPECT_EQ(log.Count("unbound"), 1u);
}

// Sorted by canvas first: base at 0, top at 1, inner at 2. Within a canvas a parent comes before
// its children and a child before the parent's next sibling, so "title" precedes "footer".
// Inactive elements and the canvas objects themselves are absent.
TEST_F(UiTest, DrawOrderIsCanvasOrderThenTheTree) {
    LoadScene([](Engine& e) {
        // Made first but sorted higher, so going by creation order would put "popup" in front.
        UiCanvas& top = MakeCanvas(e, "top", 1);
        Place(top.Object(), "popup", {0, 0, 10, 10});
        UiCanvas& base = MakeCanvas(e, "base", 0);
        UiRect& panel = Place(base.Object(), "panel", {0, 0, 10, 10});
        Place(panel.Object(), "title", {0, 0, 10, 10}).Object().AddComponent<UiText>().text =
            "Level 1";
        Place(base.Object(), "footer", {0, 0, 10, 10});
        Place(base.Object(), "hidden", {0, 0, 10, 10}).Object().SetActive(false);
        // A nested canvas is drawn once, in its own sort turn.
        UiCanvas& inner = panel.Object().CreateChild("inner").AddComponent<UiCanvas>();
        // Its tree position is inside "panel", yet "badge" comes last; walking into it from the
        // base canvas as well would list it twice.
        inner.sortOrder = 2;
        Place(inner.Object(), "badge", {0, 0, 10, 10});
    });
    std::vector<std::string> names;
    for (SceneObject* o : E().ui().DrawOrder()) names.push_back(o->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"panel", "title", "footer", "popup", "badge"}));
}

// A nested canvas takes its own sort turn: above its outer canvas with a higher order, below
// it with a lower one, though it comes later in the outer tree.
TEST_F(UiTest, NestedCanvasTakesItsOwnSortTurn) {
    // The outer canvas stays at 0, so 3 puts the popup above it and -1 below. The two buttons
    // share one rectangle, so exactly one of them gets the tap in each round.
    for (int order : {3, -1}) {
        SCOPED_TRACE(order);
        CountedButton outer, inner;
        LoadScene([&](Engine& e) {
            UiCanvas& canvas = MakeCanvas(e, "canvas");
            MakeButton(canvas.Object(), "outer", {0, 0, 100, 100}, outer);
            UiCanvas& popup = canvas.Object().CreateChild("popup").AddComponent<UiCanvas>();
            popup.sortOrder = order;
            MakeButton(popup.Object(), "inner", {0, 0, 100, 100}, inner);
        });
        Tap({50, 50});
        EXPECT_EQ(inner.clicks, order > 0 ? 1 : 0);
        EXPECT_EQ(outer.clicks, order > 0 ? 0 : 1);
    }
}

// The two defaults differ, and the hit testing relies on it: text lets the pointer through, images
// catch it.
TEST_F(UiTest, TextAndImageKeepWhatTheRendererReads) {
    SceneObject& o = E().CreateObject("score");
    UiText& text = o.AddComponent<UiText>();
    EXPECT_FALSE(text.raycastTarget);  // labels never steal clicks unless asked
    text.text = "1200";
    text.color = {1, 0.5f, 0, 0.25f};
    text.alignment = engine::TextAlign::Right;
    EXPECT_EQ(text.color.a, 0.25f);
    UiImage& image = E().CreateObject("coin").AddComponent<UiImage>();
    EXPECT_TRUE(image.raycastTarget);
    image.sprite = "ui/coin.png";
    EXPECT_EQ(image.sprite, "ui/coin.png");

    // A label asked to catch the pointer does block a button under it.
    CountedButton a;
    UiCanvas& canvas = MakeCanvas(E(), "canvas");
    MakeButton(canvas.Object(), "A", {0, 0, 100, 100}, a);
    // Made after the button, so it lies on top; with the flag set it blocks as an image would.
    Place(canvas.Object(), "label", {0, 0, 100, 100})
        .Object()
        .AddComponent<UiText>()
        .raycastTarget = true;
    backend.Press({50, 50});
    backend.Release();
    backend.RunFrame();
    EXPECT_EQ(a.clicks, 0);
}

// Building is left to each test and not done in SetUp, because the direction of the bar differs
// between them. `heard` collects the values passed to the first listener, across frames, until a
// test clears it.
class ScrollBarTest : public UiTest {
protected:
    // A bar along the bottom of the canvas, 100 to 500 wide.
    void Build(engine::ScrollDirection direction = engine::ScrollDirection::LeftToRight) {
        LoadScene([this, direction](Engine& e) {
            UiCanvas& canvas = MakeCanvas(e, "canvas");
            // Both shapes start at 100 and are 400 long, so in either direction the value is
            // (position - 100) / 400.
            UiRect& rect = direction == engine::ScrollDirection::LeftToRight
                               ? Place(canvas.Object(), "bar", {100, 0, 400, 40})
                               : Place(canvas.Object(), "bar", {0, 100, 40, 400});
            bar = &rect.Object().AddComponent<UiScrollBar>();
            bar->direction = direction;
            // Added before any listener of a test, so it is the first to be told.
            bar->AddListener([this](float v) { heard.push_back(v); });
        });
    }
    UiScrollBar* bar = nullptr;
    std::vector<float> heard;
};

// Listeners get the clamped value, not the one passed in, and hear nothing when clamping leaves
// the value as it was.
TEST_F(ScrollBarTest, ValueIsClampedAndEveryChangeIsHeard) {
    Build();
    struct Step {
        float set;
        float value;
        bool heard;
    };
    // The order of the rows matters, because the bar keeps its value between them: 7 is silent
    // only since 1.5 has already brought it to 1. NaN comes last, after 1, to show that it is
    // ignored and neither stored nor turned into 0.
    const Step steps[] = {
        {0.25f, 0.25f, true}, {0.25f, 0.25f, false},
        {1.5f, 1.0f, true},   {7.0f, 1.0f, false},
        {-0.5f, 0.0f, true},  {0.0f, 0.0f, false},
        {1.0f, 1.0f, true},   {std::numeric_limits<float>::quiet_NaN(), 1.0f, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.set);
        heard.clear();
        bar->SetValue(s.set);
        EXPECT_EQ(bar->Value(), s.value);
        EXPECT_EQ(heard, s.heard ? std::vector<float>{s.value} : std::vector<float>{});
    }
}

// A listener added while listeners are being called is called in that same round, so "added"
// already follows the first "second". The loop over the listeners must therefore cope with its
// list growing under it.
TEST_F(ScrollBarTest, ListenersRunInOrderAndMayAddListeners) {
    Build();
    std::vector<std::string> order;
    bar->AddListener([&](float) {
        order.push_back("second");
        // True in the first round only, when "second" is the sole entry; later rounds find more
        // and add nothing.
        if (order.size() == 1) bar->AddListener([&](float) { order.push_back("added"); });
    });
    bar->SetValue(0.5f);
    bar->SetValue(0.75f);
    EXPECT_EQ(order, (std::vector<std::string>{"second", "added", "second", "added"}));
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 0.75f}));
}

// Only the place along the bar counts: the heights of 30 and 300 change nothing. The drag belongs
// to the bar from the press to the release, wherever the pointer goes.
TEST_F(ScrollBarTest, DraggingAlongTheBarSetsTheValue) {
    Build();
    PressAt({200, 20});  // a quarter of the way along
    EXPECT_FLOAT_EQ(bar->Value(), 0.25f);
    backend.Move({400, 30});
    backend.RunFrame();
    EXPECT_FLOAT_EQ(bar->Value(), 0.75f);
    backend.Move({700, 300});  // past the end and off the bar: still dragging, clamped
    backend.RunFrame();
    EXPECT_FLOAT_EQ(bar->Value(), 1.0f);
    // 50 lies before the start and works out below zero, so it is clamped to 0. Move and release
    // fall in one frame, and the last position must still be applied.
    backend.Move({50, 300});
    backend.Release();
    backend.RunFrame();
    EXPECT_FLOAT_EQ(bar->Value(), 0.0f);
    EXPECT_EQ(heard, (std::vector<float>{0.25f, 0.75f, 1.0f, 0.0f}));

    heard.clear();  // once released, moving changes nothing
    backend.Move({300, 20});
    backend.RunFrame();
    EXPECT_TRUE(heard.empty());
    // A press that starts off the bar does not drag it.
    PressAt({300, 600});
    // Passes over the bar with the pointer held down; a drag depends on where the press began, not
    // on what lies under the pointer now.
    backend.Move({300, 20});
    backend.RunFrame();
    EXPECT_TRUE(heard.empty());
}

// Here the height counts: (400 - 100) / 400 is 0.75. The later press at 200 would give 0.25, so an
// unchanged value shows that it was ignored.
TEST_F(ScrollBarTest, BottomToTopBarFollowsTheVerticalPosition) {
    Build(engine::ScrollDirection::BottomToTop);
    PressAt({20, 400});
    EXPECT_FLOAT_EQ(bar->Value(), 0.75f);
    // Switched off while the pointer is still down; the release and the new press after it both
    // leave the value alone.
    bar->interactable = false;
    ReleaseAt({20, 400});
    PressAt({20, 200});
    EXPECT_FLOAT_EQ(bar->Value(), 0.75f);  // not interactable: no drag
}

}  // namespace

// A text field takes what is typed only while it has the focus, keeps to its length in
// characters (never half of one), drops control characters, and hands its text on at Enter;
// the input knows where the focused field lies, for a system field laid over it.
TEST_F(UiTest, ATextFieldTakesTypedTextOnlyWhileItHasTheFocus) {
    engine::UiTextField* name = nullptr;
    engine::UiTextField* other = nullptr;
    std::vector<std::string> submitted;
    LoadScene([&](Engine& e) {
        UiCanvas& canvas = MakeCanvas(e, "canvas");
        UiRect& a = Place(canvas.Object(), "Name", {10, 20, 300, 60});
        name = &a.Object().AddComponent<engine::UiTextField>();
        name->label =
            &Place(a.Object(), "NameText", {0, 0, 300, 60}).Object().AddComponent<UiText>();
        name->maxLength = 5;
        name->placeholder = "Your name";
        name->onSubmit = [&](const std::string& text) { submitted.push_back(text); };
        other = &Place(canvas.Object(), "Other", {10, 200, 300, 60})
                     .Object()
                     .AddComponent<engine::UiTextField>();
    });
    engine::Input& input = E().input();
    const auto type = [&](engine::TextEditKind kind, std::string text = {}) {
        input.QueueText({kind, std::move(text)});
        backend.RunFrame();
    };
    type(engine::TextEditKind::Type, "lost");  // nobody has the focus
    EXPECT_EQ(name->text, "");
    EXPECT_EQ(name->label->text, "Your name");
    EXPECT_FALSE(input.FocusedField());

    name->Focus();
    backend.RunFrame();
    ASSERT_TRUE(input.FocusedField());
    EXPECT_FLOAT_EQ(input.FocusedField()->width, 300.0f * E().screen().width / 720.0f);

    const struct {
        engine::TextEditKind kind;
        std::string text;
        std::string want;
    } edits[] = {
        {engine::TextEditKind::Type, "Zo\xC3\xAB", "Zo\xC3\xAB"},  // three characters, four bytes
        {engine::TextEditKind::Type, "\t\n!", "Zo\xC3\xAB!"},      // no controls
        {engine::TextEditKind::Type, "\xC3\xA9xyz", "Zo\xC3\xAB!\xC3\xA9"},  // cut at five
        {engine::TextEditKind::Erase, "", "Zo\xC3\xAB!"},
        {engine::TextEditKind::Erase, "", "Zo\xC3\xAB"},
        {engine::TextEditKind::Erase, "", "Zo"},  // the whole two-byte character
        {engine::TextEditKind::Replace, "Ada Lovelace", "Ada L"},
    };
    for (const auto& e : edits) {
        type(e.kind, e.text);
        EXPECT_EQ(name->text, e.want) << e.text;
    }
    other->Focus();  // one field has the focus at a time
    type(engine::TextEditKind::Type, "q");
    EXPECT_EQ(name->text, "Ada L");
    EXPECT_EQ(other->text, "q");

    name->Focus();
    type(engine::TextEditKind::Submit);
    EXPECT_EQ(submitted, std::vector<std::string>{"Ada L"});
    EXPECT_FALSE(name->Focused());
    EXPECT_FALSE(input.FocusedField());
    name->Focus();
    name->Object().SetActive(false);  // a field that goes lets go
    EXPECT_FALSE(name->Focused());
}
