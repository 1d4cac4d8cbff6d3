// Scenario tests of the run's end screens as the player sees them: the key price on the relive
// control, the decline control under it, the countdown bar that drains with the countdown, and
// the gold stars laid exactly over the grey slots of the result screen's picture.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "level_fixture.h"
#include "platform/local_services.h"
#include "platform/ui.h"

namespace {

using Marvolt::Skelda::Util;

class EndScreensLookTest : public leveltest::LevelTest {
protected:
    void Begin(int keys) {
        Prefs().SetInt("_KEY", keys);
        Load(1);
        backend.RunSeconds(1.0);
    }
    engine::Rect RectOf(const std::string& name) {
        return Named(name).GetComponent<engine::UiRect>()->CanvasRect();
    }
    // The countdown bar's fill as a share of its full width.
    // As a drawn frame shows it: a renderer lets the drawings be placed before it draws.
    float BarLeft() {
        E().PrepareDraw();
        const engine::Rect bar = RectOf("CountDownBar");
        return RectOf("CountDownBarFill").width / (bar.width - 12.0f);
    }
    // The decline control lies wholly below the relive control, apart from it.
    void ExpectDeclineBelowRelive(const std::string& decline) {
        const engine::Rect relive = RectOf("ReliveBtn");
        const engine::Rect no = RectOf(decline);
        EXPECT_LT(no.y + no.height, relive.y) << decline;
    }
};

// Each key offer shows the price it asks on the relive control, with a key, and its decline
// control under the relive control.
TEST_F(EndScreensLookTest, KeyOfferShowsItsPriceOnTheReliveControl) {
    Begin(20);
    for (const int price : {2, 4, 8}) {
        SCOPED_TRACE("price " + std::to_string(price));
        FallToCheck();
        ASSERT_TRUE(Active("MinusKeyPanel"));
        backend.RunFrame();
        EXPECT_TRUE(Active("RelivePriceTag"));
        EXPECT_TRUE(Active("RelivePriceKey"));
        EXPECT_EQ(Named("RelivePriceText").GetComponent<engine::UiText>()->text,
                  std::to_string(price));
        const engine::Rect relive = RectOf("ReliveBtn");
        const engine::Rect tag = RectOf("RelivePriceTag");
        EXPECT_TRUE(relive.Contains(tag.Center()));
        ExpectDeclineBelowRelive("KeyNoThanksBtn");
        TapControl("ReliveBtn");
        backend.RunSeconds(1.1);
    }
}

// The bar is full when the countdown appears, drains with its seconds, stands still while the
// countdown is stopped by a relive press with no advertisement ready, and never shows a price.
TEST_F(EndScreensLookTest, CountdownBarDrainsWithTheCountdownAndStopsWithIt) {
    Begin(0);
    FallToCheck();
    ASSERT_TRUE(Active("AdCOuntDownPanel"));
    backend.RunFrame();
    EXPECT_FALSE(Active("RelivePriceTag"));
    ExpectDeclineBelowRelive("AdNoThanksBtn");
    EXPECT_NEAR(BarLeft(), 1.0f, 0.01f);
    backend.RunSeconds(2.5);
    EXPECT_NEAR(BarLeft(), 0.75f, 0.02f);
    backend.RunSeconds(2.5);
    EXPECT_NEAR(BarLeft(), 0.5f, 0.02f);

    E().services().Local()->SetAdReadiness({false, false});
    TapControl("ReliveBtn");
    const float stopped = BarLeft();
    backend.RunSeconds(3.0);
    EXPECT_FLOAT_EQ(BarLeft(), stopped);
    EXPECT_GT(stopped, 0.4f);
}

// One star slot of the grey picture: its centre and width in the picture's own pixels.
struct Slot {
    float x, y, width;
};

// The slots as the picture draws them: each the gold star's 128-pixel square, moved and scaled.
std::vector<Slot> SlotsOf(const std::string& svg) {
    std::vector<Slot> slots;
    const std::regex group(R"(translate\(([\d.]+) ([\d.]+)\) scale\(([\d.]+)\))");
    for (std::sregex_iterator it(svg.begin(), svg.end(), group), end; it != end; ++it) {
        const float scale = std::stof((*it)[3]);
        slots.push_back({std::stof((*it)[1]) + 64.0f * scale, std::stof((*it)[2]) + 64.0f * scale,
                         128.0f * scale});
    }
    return slots;
}

// A gold star that is smaller than its grey slot, or beside it, shows grey around it.
TEST_F(EndScreensLookTest, GoldStarsLieExactlyOverTheirGreySlots) {
    std::ifstream file(IVORELA_SPRITES_DIR "/0star.svg");
    ASSERT_TRUE(file) << "no 0star picture";
    std::stringstream svg;
    svg << file.rdbuf();
    const std::vector<Slot> slots = SlotsOf(svg.str());
    ASSERT_EQ(slots.size(), 3u);
    std::smatch size;
    const std::string text = svg.str();
    ASSERT_TRUE(std::regex_search(text, size, std::regex(R"re(width="(\d+)" height="(\d+)")re")));
    const float width = std::stof(size[1]);
    const float height = std::stof(size[2]);

    Load(1);
    const engine::Rect base = RectOf("BaseImage");
    const float scale = base.width / width;
    EXPECT_NEAR(base.height / height, scale, 1e-4f) << "the picture is stretched";
    const char* stars[] = {"BaseImage1", "BaseImage2", "BaseImage3"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(stars[i]);
        const engine::Rect star = RectOf(stars[i]);
        EXPECT_NEAR(star.width, slots[i].width * scale, 0.01f);
        EXPECT_NEAR(star.height, slots[i].width * scale, 0.01f);
        EXPECT_NEAR(star.Center().x, base.x + slots[i].x * scale, 0.01f);
        EXPECT_NEAR(star.Center().y, base.y + base.height - slots[i].y * scale, 0.01f);
    }
}

}  // namespace
