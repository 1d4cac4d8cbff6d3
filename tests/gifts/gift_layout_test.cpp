// The in-run gift screen's layout through a whole gift: the controls the player can press lie
// on the card, never over one another, and the decline and extra controls that share a place
// are never shown together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gifts/giftmanager_for_level.h"
#include "level_fixture.h"
#include "platform/local_services.h"
#include "platform/ui.h"

namespace {

class GiftLayoutTest : public leveltest::LevelTest {
protected:
    static void ShownControls(engine::SceneObject& o, std::vector<engine::UiButton*>& out) {
        if (!o.ActiveInHierarchy()) return;
        if (auto* button = o.GetComponent<engine::UiButton>()) out.push_back(button);
        for (engine::SceneObject* child : o.Children()) ShownControls(*child, out);
    }
    static engine::Rect RectOf(const engine::Component& c) {
        return c.Object().GetComponent<engine::UiRect>()->CanvasRect();
    }
    static bool Overlap(const engine::Rect& a, const engine::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
               b.y < a.y + a.height;
    }
    static bool Inside(const engine::Rect& in, const engine::Rect& out) {
        return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width &&
               in.y + in.height <= out.y + out.height;
    }

    // What the player sees in this frame breaks none of the rules above.
    void CheckFrame(const std::string& when) {
        std::vector<engine::UiButton*> shown;
        ShownControls(Named("GiftScreenCanvas"), shown);
        const engine::Rect card = Named("GiftCard").GetComponent<engine::UiRect>()->CanvasRect();
        for (size_t i = 0; i < shown.size(); ++i) {
            const std::string name = shown[i]->Object().Name();
            EXPECT_TRUE(Inside(RectOf(*shown[i]), card)) << name << " off the card " << when;
            for (size_t j = i + 1; j < shown.size(); ++j) {
                EXPECT_FALSE(Overlap(RectOf(*shown[i]), RectOf(*shown[j])))
                    << name << " over " << shown[j]->Object().Name() << " " << when;
            }
        }
    }
    void Tap(const std::string& name) {
        ASSERT_TRUE(TapControl(name));
        CheckFrame("after " + name);
    }
    void Frames(int count, const std::string& when) {
        for (int i = 0; i < count; ++i) {
            backend.RunFrame();
            CheckFrame(when);
        }
    }
};

// Closed, opening, counting, counted, the extra reward and the collect, for each gift kind.
TEST_F(GiftLayoutTest, ControlsStayOnTheCardAndApartThroughAWholeGift) {
    for (const int kind : {1, 2, 3}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        Load(1);
        GM().isGameOver = true;
        Named("GiftScreenCanvas").SetActive(true);
        GIftManagerForLevel::giftManagerForLevelRef->ShowGift(kind, 80, 6);
        Frames(1, "closed");
        Tap("OpenBtn");
        Frames(FramesFor(4.0), "opening and counting");
        ASSERT_TRUE(Named("ExtraAdBtn").ActiveInHierarchy());
        Tap("ExtraAdBtn");
        E().services().Local()->CompleteAd();
        Frames(FramesFor(4.0), "extra opening and counting");
        ASSERT_TRUE(Named("OpenBtn").ActiveInHierarchy());
        Tap("OpenBtn");
        Frames(30, "collecting");
    }
}

}  // namespace
